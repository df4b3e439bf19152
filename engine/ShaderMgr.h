#pragma once
// The shaders found by name, cached: those of the shader bundle (loaded once, at the start-up's
// common loading, and kept), then the engine's own. Main thread only.
#include "host/ShaderLibrary.h"
#include "util/TSingleton.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class AssetBundleInfo;

class ShaderMgr : public Util::TSingleton<ShaderMgr> {
public:
    static constexpr std::string_view abPath = "shader/shader.bin";

    // Queues the shader bundle as a common, prioritised load when it is not loaded yet; common
    // loading ends when it is in (or at once when it was already).
    void Precache();
    // Lets go of the shader bundle (loaded flag off, do-not-release mark removed).
    void Forget();
    bool loaded() const { return loaded_; }

    // The shader of that name on the process's manager; none (logged) when there is none.
    static std::optional<Host::ShaderSource> Find(std::string_view name);

    // The cached shader; otherwise the engine's shader of that name, cached under its own name;
    // otherwise the error "Shader Not Find,Name:{name}" and none.
    std::optional<Host::ShaderSource> GetShader(std::string_view name);

private:
    std::shared_ptr<AssetBundleInfo> bundle_;
    bool loaded_ = false;
    std::map<std::string, Host::ShaderSource, std::less<>> shaders_;
};

}  // namespace Engine
