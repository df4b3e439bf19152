#version 330 core
// "_Color" over the screen, fading towards the centre by "_Edge" (0: flat).
in vec2 uv;
uniform vec4 _Color;
uniform float _Edge;
out vec4 fragColor;
void main() {
    float d = length(uv * 2.0 - 1.0);
    fragColor = vec4(_Color.rgb, _Color.a * mix(1.0, smoothstep(0.3, 1.4, d), clamp(_Edge, 0.0, 1.0)));
}
