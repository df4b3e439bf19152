#version 330 core
// A full-screen quad: the mesh's positions are already in clip space.
layout(location = 0) in vec3 inPosition;
layout(location = 2) in vec2 inUV;
out vec2 uv;
void main() {
    gl_Position = vec4(inPosition.xy, 0.0, 1.0);
    uv = inUV;
}
