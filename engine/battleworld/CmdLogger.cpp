/*
 * Collects a battle's command lines in memory and writes them out as one file in the background.
 * The first Push opens the file and later ones only append to the string. Dispose moves stream and
 * text into an async task, so a new log can begin while the old one is still being written.
 * WaitForWrites blocks until the tasks handed over so far are done.
 */
#include "engine/battleworld/CmdLogger.h"

#include "app/LuaManager.h"
#include "battle/data/BattleDataMgr.h"
#include "engine/EngineLogger.h"
#include "host/Application.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>
#include <vector>

namespace Engine {
namespace {

std::mutex g_writesMutex;
std::vector<std::future<void>> g_writes;  // guarded by g_writesMutex

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

const std::string& CmdLogger::outputDir() {
    static const std::string dir = Host::Application::persistentDataPath() + "/BattleLogs";
    return dir;
}

std::string CmdLogger::GetTimeStamp() {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Keeps the fraction for nearbyint: 1234500 microseconds become 1234.5 and, in the default
    // rounding mode, 1234.
    const double millis = static_cast<double>(micros) / 1000.0;
    return std::to_string(static_cast<long long>(std::nearbyint(millis)));
}

std::string CmdLogger::GetLogPath(const std::string& name) {
    std::error_code ec;
    // The error_code overload reports failure without throwing; a missing folder then shows up as
    // a failed open in the caller.
    std::filesystem::create_directories(outputDir(), ec);
    return outputDir() + "/" + name + ".txt";
}

std::string CmdLogger::RoomIdForFileName() {
    std::string room = "0";
    if (UI::LuaManager::HasInstance())
        if (const LuaBind::LuaState* lua = UI::LuaManager::Instance()->lua())
            if (const auto table = lua->GetTable("RoomDataMgr")) room = table->Get("curRoomId").ToText();
    if (room == "0" || !AllDigits(room)) return GetTimeStamp();
    return room;
}

void CmdLogger::Push(const std::string& content) {
    if (!isBegin) {
        isBegin = true;
        // Must precede the append below, since CreateFile clears logs.
        CreateFile();
    }
    logs += content;
    logs += '\n';
}

void CmdLogger::CreateFile() {
    isBegin = true;
    const std::string name = std::to_string(BattleDataMgr::Instance()->BattleType()) + "_" + RoomIdForFileName();
    const std::string path = GetLogPath(name);
    fs = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*fs) EngineLogger::LogWarningFormat("CmdLogger: cannot open {0}", path);
    logs.clear();
}

void CmdLogger::Dispose() {
    if (!isBegin) return;
    isBegin = false;
    StartWrite(std::move(fs), std::move(logs));
    // A moved-from string has unspecified content, so it is emptied explicitly.
    logs.clear();
}

void CmdLogger::WriteToFile(std::unique_ptr<std::ofstream> stream, std::string content) {
    if (!stream || !*stream) return;
    stream->write(content.data(), static_cast<std::streamsize>(content.size()));
    stream->flush();
    stream->close();
}

void CmdLogger::StartWrite(std::unique_ptr<std::ofstream> stream, std::string content) {
    auto task = std::async(std::launch::async, [s = std::move(stream), text = std::move(content)]() mutable {
        WriteToFile(std::move(s), std::move(text));
    });
    // The future has to be kept: destroying one from std::async waits for its task, which would
    // make this call block on the write.
    std::lock_guard<std::mutex> lock(g_writesMutex);
    g_writes.push_back(std::move(task));
}

void CmdLogger::WaitForWrites() {
    std::vector<std::future<void>> writes;
    {
        std::lock_guard<std::mutex> lock(g_writesMutex);
        // Swapping the list out lets the waiting happen without the lock, so StartWrite is not
        // held up meanwhile.
        writes.swap(g_writes);
    }
    for (auto& w : writes) w.wait();
}

}  // namespace Engine
