#include "engine/ShaderMgr.h"

#include "engine/EngineLogger.h"
#include "util/MainThread.h"

namespace Engine {

std::optional<Host::ShaderSource> ShaderMgr::Find(std::string_view name) { return Instance()->GetShader(name); }

std::optional<Host::ShaderSource> ShaderMgr::GetShader(std::string_view name) {
    QUOR_ASSERT_MAIN_THREAD("ShaderMgr::GetShader");
    if (auto it = shaders_.find(name); it != shaders_.end()) return it->second;
    std::optional<Host::ShaderSource> found = Host::ShaderLibrary::Find(name);
    if (!found) {
        EngineLogger::LogErrorFormat("Shader Not Find,Name:{0}", name);
        return std::nullopt;
    }
    shaders_.insert_or_assign(found->name, *found);
    return found;
}

}  // namespace Engine
