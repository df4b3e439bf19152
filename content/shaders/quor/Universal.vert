#version 330 core
// The battle sprite program. The mesh only numbers corners (position x = v); each instance's
// corners come from texels "_offset".x + v of "_dataTex" as (x, y, u, v). Corners at or past the
// instance's corner count "_offset".y collapse onto one point outside the view, so their triangles
// draw nothing. "_param" bends the sprite plane: x' = x + p.x * y, y' = p.y + p.z * y (the shadow
// pass flattens and mirrors the sprite onto the ground; (0, 0, 1) leaves it as it is).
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
