#version 330 core
// Texture times vertex colour times "_TintColor", doubled, alpha blended.
in vec2 uv;
in vec4 tint;
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
out vec4 fragColor;
void main() {
    fragColor = 2.0 * tint * _TintColor * texture(_MainTex, uv);
}
