#pragma once
// The GLSL 330 programs, found by name. The built-in ones are embedded; callers may register more.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Host {

struct ShaderSource {
    std::string name;
    std::string vertex;
    std::string fragment;
};

class ShaderLibrary {
public:
    // Built-ins: "Host/Unlit" (per-instance "_instanceMatrix" and "_color", texture "_MainTex" times
    // "_Color") and "Host/VertexColor" (vertex colour times "_Color"); the battle sprite program
    // "quor/Universal" (corners from the float texture "_dataTex", slices of "_TexArr", per-instance
    // "_offset", "_color", "_texIndex"; "_Color" and "_param" per draw) and the ground shadow
    // "common/commonshadow" (a soft disc in "_Color"). All take "_ViewProj".
    static std::optional<ShaderSource> Find(std::string_view name);
    static bool Exists(std::string_view name);
    // Adds or replaces a program. Thread-safe.
    static void Register(ShaderSource source);
    static std::vector<std::string> Names();
};

}  // namespace Host
