#version 330 core
// A soft disc over the quad's texture coordinates, in "_Color".
in vec2 uv;
uniform vec4 _Color;
out vec4 fragColor;
void main() {
    float d = length(uv * 2.0 - 1.0);
    fragColor = vec4(_Color.rgb, _Color.a * (1.0 - smoothstep(0.55, 1.0, d)));
}
