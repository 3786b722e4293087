/*
 * Holds the GLSL text that the Renderer constructor compiles into four programs: meshes, sky,
 * shadow depth and UI. Attribute locations here must agree with the vertex layouts set up in the
 * renderer, and uniform names with the strings it passes to Set. The mesh fragment shader reads
 * the depth that the shadow program wrote, using the same light matrix, so the two have to place
 * vertices alike.
 */
#pragma once
// GLSL 3.30 sources of the renderer's programs.

namespace engine::shaders {

// World position is passed on because patterns, fog, lava and the shadow lookup all work in world
// space. The normal is turned by the model matrix without being rescaled, so the fragment shader
// normalises it.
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

// Shades by uShading, then adds emission and fog. Back faces flip their normal, which relies on
// the front-face winding DrawMeshes sets. sunShadow averages nine lookups spaced 1.5 texels apart,
// after moving the point 0.05 along its normal and the depth by 0.002 against self-shadowing;
// points outside the map count as lit. Fog is squared so it starts gently: with a range of 60 to
// 160, distance 110 gives 0.5 and so a quarter fog colour. Patterns use world coordinates, so they
// run on across neighbouring meshes but slide over a moving one.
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
uniform int uPattern;      // 0 plain, 1 floor tiles, 2 bricks, 3 planks, 4 metal plates
uniform int uShadows;      // 1 when the sun's shadow map is bound
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
// World-space coordinates on the face's own plane.
vec2 faceUv(vec3 p, vec3 n) {
    vec3 a = abs(n);
    if (a.y >= a.x && a.y >= a.z) return p.xz;
    return a.x > a.z ? p.zy : p.xy;
}
float frameLine(vec2 f, float width) { return smoothstep(0.0, width, min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y))); }
vec3 pattern(vec3 base, vec3 p, vec3 n) {
    vec2 uv = faceUv(p, n);
    float grit = 0.9 + 0.1 * noise(uv * 7.0) + 0.06 * noise(uv * 23.0);
    if (uPattern == 1) {
        vec2 t = uv * 0.5;
        float tint = 0.9 + 0.16 * hash(floor(t));
        return base * tint * mix(0.6, 1.0, frameLine(fract(t), 0.03)) * grit;
    }
    if (uPattern == 2) {
        vec2 t = vec2(uv.x, uv.y * 2.5);
        t.x += mod(floor(t.y), 2.0) * 0.5;
        float tint = 0.86 + 0.22 * hash(floor(t));
        float mortar = frameLine(fract(t), 0.05);
        return mix(vec3(0.62, 0.6, 0.56), base * tint, mortar) * grit;
    }
    if (uPattern == 3) {
        float board = fract(uv.y * 3.0);
        float grain = 0.85 + 0.25 * noise(vec2(uv.x * 1.5, uv.y * 40.0));
        float frame = frameLine(fract(uv * 0.5), 0.08);
        return base * mix(0.7, 1.0, smoothstep(0.0, 0.05, min(board, 1.0 - board))) * grain * mix(0.72, 1.0, frame);
    }
    if (uPattern == 4) {
        vec2 t = uv * vec2(0.5, 1.0);
        float rivet = smoothstep(0.06, 0.03, length(fract(uv * 2.0) - 0.5));
        return base * mix(0.7, 1.0, frameLine(fract(t), 0.02)) * (1.0 - 0.2 * rivet) * grit;
    }
    return base;
}
float sunShadow(vec3 n) {
    if (uShadows == 0) return 1.0;
    vec4 s = uShadowMatrix * vec4(vWorld + n * 0.05, 1.0);
    vec3 c = s.xyz / s.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y) sum += texture(uShadowMap, vec3(c.xy + vec2(x, y) * texel * 1.5, c.z - 0.002));
    return sum / 9.0;
}
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 base = uColor * vColor;
    if (uPattern != 0) base.rgb = pattern(base.rgb, vWorld, n);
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
        float lit = sunShadow(n);
        float diff = max(dot(n, uSunDir), 0.0) * lit;
        vec3 v = normalize(uCamPos - vWorld);
        float spec = pow(max(dot(reflect(-uSunDir, n), v), 0.0), 24.0) * 0.18 * lit;
        float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.12;
        color = base.rgb * (ambient * mix(0.8, 1.0, lit) + uSunColor * diff) + vec3(spec + rim);
    }
    color += uEmission.rgb;
    float fog = clamp((length(uCamPos - vWorld) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    color = mix(color, uFogColor, fog * fog);
    fragColor = vec4(color, base.a);
}
)";

// Builds one oversized triangle from gl_VertexID, so no vertex buffer is needed. Its long edge
// runs from 3, -1 to -1, 3 and passes through the corner 1, 1, so it covers the whole screen
// without the diagonal seam of two triangles. Interpolated vNdc therefore stays within -1..1 on
// visible pixels, which the gradient and the ray reconstruction use.
inline constexpr const char* kSkyVertex = R"(#version 330 core
const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out vec2 vNdc;
void main() {
    vNdc = corners[gl_VertexID];
    gl_Position = vec4(vNdc, 0.999, 1.0);
}
)";

// A sky by view direction: zenith to horizon, a soft sun with its halo, thin drifting clouds.
// Without a camera (uDirectional 0) a plain screen gradient.
inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform vec4 uTop;
uniform vec4 uBottom;
uniform int uDirectional;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform float uTime;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
void main() {
    if (uDirectional == 0) {
        fragColor = mix(uBottom, uTop, clamp(vNdc.y * 0.5 + 0.5, 0.0, 1.0));
        return;
    }
    vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(w.xyz / w.w - uCamPos);
    float up = clamp(dir.y, -1.0, 1.0);
    vec3 color = mix(uBottom.rgb, uTop.rgb, smoothstep(-0.02, 0.55, up));
    float sun = max(dot(dir, normalize(uSunDir)), 0.0);
    color += vec3(1.0, 0.92, 0.75) * (pow(sun, 900.0) * 2.0 + pow(sun, 24.0) * 0.25);
    if (up > 0.02) {
        vec2 p = dir.xz / (up + 0.15) * 1.4 + vec2(uTime * 0.01, 0.0);
        float c = noise(p) * 0.6 + noise(p * 2.3) * 0.3 + noise(p * 5.1) * 0.1;
        color = mix(color, vec3(1.0), smoothstep(0.55, 0.85, c) * 0.55 * smoothstep(0.02, 0.25, up));
    }
    fragColor = vec4(color, 1.0);
}
)";

// Depth of the sun's view, for shadows.
inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

// Empty because the target has no colour attachment; the rasteriser writes the depth by itself.
inline constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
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

// Picks one of three looks by vFill: 0 a rounded box, 1 a tinted sprite, anything else text whose
// outline lies at distance value 0.5. roundedBox is negative inside and zero on the edge: for half
// size 50, 20 and radius 8, the point 50, 0 gives q = 8, -12 and 8 + 0 - 8 = 0, so half the alpha
// remains. The radius is capped at the shorter half side, as a larger one would break the shape.
// fwidth keeps the edge about a pixel soft at any scale, and vShape.w can widen it. Nearly
// invisible pixels are discarded.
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
