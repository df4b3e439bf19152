#include "host/ShaderLibrary.h"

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

// The battle sprite program. The mesh only numbers corners (position x = v); each instance's
// corners come from texels "_offset".x + v of "_dataTex" as (x, y, u, v). Corners at or past the
// instance's corner count "_offset".y collapse onto one point outside the view, so their triangles
// draw nothing. "_param" bends the sprite plane: x' = x + p.x * y, y' = p.y + p.z * y (the shadow
// pass flattens and mirrors the sprite onto the ground; (0, 0, 1) leaves it as it is).
constexpr const char* kUniversalVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
in mat4 _instanceMatrix;
in vec4 _offset;
in vec4 _color;
in float _texIndex;
uniform mat4 _ViewProj;
uniform sampler2D _dataTex;
uniform vec4 _param;
out vec3 uvw;
out vec4 tint;
void main() {
    int v = int(inPosition.x + 0.5);
    tint = _color;
    if (float(v) >= _offset.y - 0.5) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        uvw = vec3(0.0);
        return;
    }
    int t = int(_offset.x + 0.5) + v;
    vec4 corner = texelFetch(_dataTex, ivec2(t % 256, t / 256), 0);
    vec2 p = vec2(corner.x + _param.x * corner.y, _param.y + _param.z * corner.y);
    gl_Position = _ViewProj * _instanceMatrix * vec4(p, 0.0, 1.0);
    uvw = vec3(corner.zw, _texIndex);
}
)";

// The instance colour's alpha is its mode: 0 adds the colour, 1 multiplies by it; "_Color"
// multiplies the result (black at 0.3 for a shadow, white otherwise).
constexpr const char* kUniversalFragment = R"(#version 330 core
in vec3 uvw;
in vec4 tint;
uniform sampler2DArray _TexArr;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    vec4 texel = texture(_TexArr, uvw);
    vec3 added = min(texel.rgb + tint.rgb, vec3(1.0));
    vec3 rgb = mix(added, texel.rgb * tint.rgb, clamp(tint.a, 0.0, 1.0));
    fragColor = vec4(rgb, texel.a) * _Color;
}
)";

// The ground shadow: a soft disc over the quad's texture coordinates in "_Color".
constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 2) in vec2 inUV;
in mat4 _instanceMatrix;
uniform mat4 _ViewProj;
out vec2 uv;
void main() {
    gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition, 1.0);
    uv = inUV;
}
)";

constexpr const char* kShadowFragment = R"(#version 330 core
in vec2 uv;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    float d = length(uv * 2.0 - 1.0);
    fragColor = vec4(_Color.rgb, _Color.a * (1.0 - smoothstep(0.55, 1.0, d)));
}
)";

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
