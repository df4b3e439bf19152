#include "host/ShaderLibrary.h"

#include "ContentShaders.h"

#include <map>
#include <mutex>

namespace Host {
namespace {

// Vertex inputs 0 to 2 are the mesh layout; per-instance inputs are named after their property.
constexpr const char* kUnlitVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUV;
in mat4 _instanceMatrix;
in vec4 _color;
uniform mat4 _ViewProj;
out vec2 uv;
out vec4 tint;
void main() {
    gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition, 1.0);
    uv = inUV;
    tint = _color;
}
)";

constexpr const char* kUnlitFragment = R"(#version 330 core
in vec2 uv;
in vec4 tint;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _UseTexture;
out vec4 fragColor;
void main() {
    vec4 texel = _UseTexture > 0.5 ? texture(_MainTex, uv) : vec4(1.0);
    fragColor = texel * tint * _Color;
}
)";

constexpr const char* kVertexColorVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUV;
in mat4 _instanceMatrix;
uniform mat4 _ViewProj;
out vec4 color;
void main() {
    gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition, 1.0);
    color = inColor;
}
)";

constexpr const char* kVertexColorFragment = R"(#version 330 core
in vec4 color;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = color * _Color; }
)";

// The battle sprite programs are game content (content/shaders/, packaged with the assets) built
// in from the same files: "quor/Universal" and the ground shadow "common/commonshadow".
constexpr const char* kUniversalVertex = ContentShaders::quor_Universal_vert;
constexpr const char* kUniversalFragment = ContentShaders::quor_Universal_frag;
constexpr const char* kShadowVertex = ContentShaders::common_commonshadow_vert;
constexpr const char* kShadowFragment = ContentShaders::common_commonshadow_frag;

struct Library {
    std::mutex mutex;
    std::map<std::string, ShaderSource, std::less<>> byName;
    Library() {
        byName["Host/Unlit"] = {"Host/Unlit", kUnlitVertex, kUnlitFragment};
        byName["Host/VertexColor"] = {"Host/VertexColor", kVertexColorVertex, kVertexColorFragment};
        byName["quor/Universal"] = {"quor/Universal", kUniversalVertex, kUniversalFragment};
        byName["common/commonshadow"] = {"common/commonshadow", kShadowVertex, kShadowFragment};
    }
};

Library& library() {
    static Library instance;
    return instance;
}

}  // namespace

std::optional<ShaderSource> ShaderLibrary::Find(std::string_view name) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    auto it = l.byName.find(name);
    if (it == l.byName.end()) return std::nullopt;
    return it->second;
}

bool ShaderLibrary::Exists(std::string_view name) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.byName.find(name) != l.byName.end();
}

void ShaderLibrary::Register(ShaderSource source) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    std::string key = source.name;
    l.byName[key] = std::move(source);
}

std::vector<std::string> ShaderLibrary::Names() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    std::vector<std::string> names;
    for (auto& [name, source] : l.byName) names.push_back(name);
    return names;
}

}  // namespace Host
