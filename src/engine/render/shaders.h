#pragma once
// GLSL 3.30 sources of the renderer's programs.

namespace engine::shaders {

inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uModel) * aNormal;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec4 uColor;
uniform vec4 uEmission;
uniform int uShading;      // 0 lit, 1 unlit, 2 lava, 3 transparent
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;         // start, end
uniform float uTime;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 base = uColor * vColor;
    vec3 color;
    if (uShading == 1) {
        color = base.rgb;
    } else if (uShading == 2) {
        float w = sin(vWorld.x * 1.7 + uTime * 1.3) + sin(vWorld.z * 2.1 - uTime * 1.1) +
                  sin((vWorld.x + vWorld.z) * 0.9 + uTime * 0.7);
        float glow = 0.5 + 0.5 * sin(w * 1.6);
        color = mix(vec3(0.85, 0.18, 0.05), vec3(1.0, 0.72, 0.18), glow) * base.rgb;
        color += vec3(1.0, 0.45, 0.1) * pow(glow, 6.0) * 0.6;
    } else {
        float hemi = n.y * 0.5 + 0.5;
        vec3 ambient = mix(uGround, uSky, hemi);
        float diff = max(dot(n, uSunDir), 0.0);
        vec3 v = normalize(uCamPos - vWorld);
        float spec = pow(max(dot(reflect(-uSunDir, n), v), 0.0), 24.0) * 0.18;
        float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.12;
        color = base.rgb * (ambient + uSunColor * diff) + vec3(spec + rim);
    }
    color += uEmission.rgb;
    float fog = clamp((length(uCamPos - vWorld) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    color = mix(color, uFogColor, fog * fog);
    fragColor = vec4(color, base.a);
}
)";

inline constexpr const char* kSkyVertex = R"(#version 330 core
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out float vY;
void main() {
    vec2 p = corners[gl_VertexID];
    vY = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in float vY;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 fragColor;
void main() { fragColor = mix(uBottom, uTop, clamp(vY, 0.0, 1.0)); }
)";

// UI and particles: rounded rectangles from a distance function, sprites and distance-field text.
inline constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aColor;
layout(location = 5) in float aFill;
uniform mat4 uViewProj;
out vec2 vUv;
out vec2 vLocal;
out vec4 vShape;
out vec4 vColor;
flat out int vFill;
void main() {
    vUv = aUv;
    vLocal = aLocal;
    vShape = aShape;
    vColor = aColor;
    vFill = int(aFill + 0.5);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec2 vLocal;
in vec4 vShape;
in vec4 vColor;
flat in int vFill;
uniform sampler2D uSprites;
uniform sampler2D uFont;
out vec4 fragColor;
float roundedBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    vec4 c = vColor;
    if (vFill == 0) {
        float d = roundedBox(vLocal, vShape.xy, min(vShape.z, min(vShape.x, vShape.y)));
        float soft = max(vShape.w, fwidth(d) * 0.75);
        c.a *= 1.0 - smoothstep(-soft, soft, d);
    } else if (vFill == 1) {
        c *= texture(uSprites, vUv);
    } else {
        float d = texture(uFont, vUv).r;
        float w = max(fwidth(d) * 0.75, 0.01);
        c.a *= smoothstep(0.5 - w, 0.5 + w, d);
    }
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

}  // namespace engine::shaders
