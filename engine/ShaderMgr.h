#pragma once
// The shaders found by name, cached. The shader bundle comes with the asset-bundle work; until then
// the lookup goes to the engine's shader library. Main thread only.
#include "host/ShaderLibrary.h"
#include "util/TSingleton.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class ShaderMgr : public Util::TSingleton<ShaderMgr> {
public:
    // The shader of that name on the process's manager; none (logged) when there is none.
    static std::optional<Host::ShaderSource> Find(std::string_view name);

    // The cached shader; otherwise the engine's shader of that name, cached under its own name;
    // otherwise the error "Shader Not Find,Name:{name}" and none.
    std::optional<Host::ShaderSource> GetShader(std::string_view name);

private:
    std::map<std::string, Host::ShaderSource, std::less<>> shaders_;
};

}  // namespace Engine
