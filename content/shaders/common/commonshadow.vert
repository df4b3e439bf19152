#version 330 core
// The ground shadow: a quad per instance.
layout(location = 0) in vec3 inPosition;
layout(location = 2) in vec2 inUV;
in mat4 _instanceMatrix;
uniform mat4 _ViewProj;
out vec2 uv;
void main() {
    gl_Position = _ViewProj * _instanceMatrix * vec4(inPosition, 1.0);
    uv = inUV;
}
