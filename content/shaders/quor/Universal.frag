#version 330 core
// The atlas slice "_texIndex" of "_TexArr". The instance colour's alpha is its mode: 0 adds the
// colour, 1 multiplies by it; "_Color" multiplies the result (black at 0.3 for the shadow pass).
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
