/*
 * Appends text dumps of vertex data to one file per render layer. LogCurrentLayerInfo must run
 * first for a layer, because WriteVertexInfo returns without a message when that layer has no
 * stream. The streams sit in one static array that is allocated on first use.
 */
#include "engine/battleworld/BattleLogger.h"

#include "engine/EngineLogger.h"
#include "engine/battleworld/CmdLogger.h"
#include "util/StringFormat.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace Engine {

void BattleLogger::LogCurrentLayerInfo(int layer) {
    if (layer < 0 || layer >= RenderLayerCount) {
        EngineLogger::LogErrorFormat("BattleLogger: no render layer {0}", layer);
        return;
    }
    if (!_stream) _stream = std::make_unique<std::array<std::unique_ptr<std::ofstream>, RenderLayerCount>>();
    auto& stream = (*_stream)[static_cast<std::size_t>(layer)];
    // The slot stays filled even if opening failed, so the warning appears once per layer and the
    // open is not retried.
    if (stream) return;
    const std::string path = CmdLogger::GetLogPath(RenderLayerName(layer));
    stream = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::app);
    if (!*stream) EngineLogger::LogWarningFormat("BattleLogger: cannot open {0}", path);
}

bool BattleLogger::IsLayerOpen(int layer) {
    return _stream && layer >= 0 && layer < RenderLayerCount && (*_stream)[static_cast<std::size_t>(layer)];
}

void BattleLogger::WriteVertexInfo(const VertexInfo& content) {
    if (!IsLayerOpen(content.layer)) return;
    const std::vector<float>& d = content.data;
    // Cursor into the flat floats: a unit count, then per unit an entity count, a vertex count and
    // six floats per vertex. One unit of 2 entities with 3 vertices each takes 1 + 2 + 2*3*6 = 39
    // floats.
    std::size_t i = 0;
    // A record shorter than its counts say ends the dump where the data ends.
    auto next = [&](float& out) {
        if (i >= d.size()) return false;
        out = d[i++];
        return true;
    };
    const std::time_t now = std::time(nullptr);
    char when[32];
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y/%m/%d %H:%M:%S", &local);
    std::string text = Util::Format("======================{0}====================\n", std::string(when));
    float v = 0;
    if (next(v)) {
        const int units = static_cast<int>(v);
        text += Util::Format("Unit Count:{0}\n", units);
        for (int u = 0; u < units; ++u) {
            float entities = 0, vertices = 0;
            if (!next(entities)) break;
            text += Util::Format("Entity Count:{0}\n", static_cast<int>(entities));
            if (!next(vertices)) break;
            for (int e = 0; e < static_cast<int>(entities); ++e) {
                for (int k = 0; k < static_cast<int>(vertices); ++k) {
                    // Six floats must remain before any is read; d[i + 3] is skipped over and not
                    // printed.
                    if (i + 6 > d.size()) break;
                    text += Util::Format("pos:{0},{1},{2};uv:{3},{4}\n", d[i], d[i + 1], d[i + 2], d[i + 4], d[i + 5]);
                    i += 6;
                }
                text += "\n";
            }
            text += "\n";
        }
    }
    // IsLayerOpen above guarantees that both pointers are set.
    auto& stream = *(*_stream)[static_cast<std::size_t>(content.layer)];
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
}

std::string BattleLogger::GetTimeStamp() { return CmdLogger::GetTimeStamp(); }

}  // namespace Engine
