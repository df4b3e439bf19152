#pragma once
// The GLSL 330 programs, found by name. The built-in ones are embedded; callers may register more.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

struct ShaderSource {
    std::string name;
    std::string vertex;
    std::string fragment;
    // Properties the program reads as zero (or no texture) when a draw gives no value.
    std::vector<std::string> optional = {};
};

// The properties of a program, by Shader::PropertyToID, read from its source: every uniform, and
// every vertex input without a layout location (an instance input). A draw gives each needed one
// through its material or property block; "_ViewProj" and "_instanceMatrix" come from the device.
struct ShaderProperties {
    std::vector<int> declared;  // sorted
    std::vector<int> needed;    // sorted; the declared ones but the optional and the device's own
    bool Declares(int id) const;
};

class ShaderLibrary {
public:
    // Built-ins: "Host/Unlit" (per-instance "_instanceMatrix" and "_color", times "_Color", and
    // texture "_MainTex" when "_UseTexture" is 1; both optional) and "Host/VertexColor" (vertex
    // colour times "_Color"); the battle sprite program "quor/Universal" (corners from the float
    // texture "_dataTex", slices of "_TexArr", per-instance "_offset", "_color", "_texIndex"; "_Color"
    // and "_param" per draw), the ground shadow "common/commonshadow" (a soft disc in "_Color") and
    // the HUD program "MyParticles/Alpha Blended" (texture times vertex colour, per-instance "_color"
    // and "_TintColor", doubled).
    // All take "_ViewProj".
    static std::optional<ShaderSource> Find(std::string_view name);
    // Null for a name no program has. The table stays valid after the program is replaced.
    static std::shared_ptr<const ShaderProperties> Properties(std::string_view name);
    static bool Exists(std::string_view name);
    // Adds or replaces a program, unless a build check refuses it: then the error is logged, the
    // program of that name (if any) stays, and the answer is false. Thread-safe.
    static bool Register(ShaderSource source);
    static std::vector<std::string> Names();

    // A check every registered program must pass (a GL device compiles and links it in its context);
    // false with the reason in `error` refuses it. The handle removes it.
    using BuildCheck = std::function<bool(const ShaderSource& source, std::string& error)>;
    static int AddBuildCheck(BuildCheck check);
    static void RemoveBuildCheck(int handle);

    // Counts registrations of any program, so a cache of built programs sees a change cheaply;
    // Revision is the count at the last registration of that name (0 for no such program).
    static std::uint64_t Generation();
    static std::uint64_t Revision(std::string_view name);
};

}  // namespace Host
