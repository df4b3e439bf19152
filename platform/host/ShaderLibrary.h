#pragma once
// The GLSL 330 programs, found by name. The built-in ones are embedded; callers may register more.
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
    // and "_param" per draw) and the ground shadow "common/commonshadow" (a soft disc in "_Color").
    // All take "_ViewProj".
    static std::optional<ShaderSource> Find(std::string_view name);
    // Null for a name no program has. The table stays valid after the program is replaced.
    static std::shared_ptr<const ShaderProperties> Properties(std::string_view name);
    static bool Exists(std::string_view name);
    // Adds or replaces a program. Thread-safe.
    static void Register(ShaderSource source);
    static std::vector<std::string> Names();
};

}  // namespace Host
