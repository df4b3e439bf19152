#version 330 core
// HUD sprites: per-instance placement and colour over the package atlas.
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
    tint = inColor * _color;
}
