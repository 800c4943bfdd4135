/*
 * Holds the GLSL sources that light a G-buffer and fill its shadow maps. The ambient quad puts
 * down ambient, lightmap and emissive light and rebuilds depth; the light program then shades the
 * stored surfaces once per light, and the caster pair writes the depths it compares with, so a
 * light's maps must be drawn before its volume. In the light program the reflected light is
 * gamma-encoded first, and falloff, power, spot cone and shadow scale the encoded colour, so
 * moving one of them ahead of the encoding changes the picture. Both light stages must agree on
 * input names and the flip convention.
 */
#include "Engine/DeferredShading/DeferredShadingPrograms.h"

// G-buffer layout read here: 0 base colour (sRGB) and specular strength; 1 view-space normal and distance / far
// clip (0 where nothing was drawn); 2 metallic-roughness factor in a; 3 occlusion in r, its strength in a;
// 4 diffuse environment light (sRGB) and its weight; 5 emissive colour and strength; 6 view-space position;
// 7 lightmap light, a = 1 on lightmapped texels.

const char* const DeferredAmbientVertexSource = R"(#version 150
in vec4 vertex;

uniform vec3 farCorner;
uniform float flip;

out vec2 oUv0;
out vec3 oRay;

void main()
{
    // The quad's corners may be anywhere on the unit square's edges; snap them to the screen's corners.
    vec2 Pos = sign(vertex.xy);
    oUv0 = (vec2(Pos.x, -Pos.y) + 1.0) * 0.5;
    oRay = farCorner * vec3(Pos, 1.0);
    gl_Position = vec4(Pos.x, Pos.y * flip, 0.0, 1.0);
}
)";

// Target 1 stores distance along the view ray, not view-space z, so the interpolated ray is
// normalised before scaling: with a far clip of 1000 and a stored 0.25, the surface lies 250 units
// along it. Projecting that point gives a depth from -1 to 1, which is mapped to the 0 to 1 of the
// depth buffer, so 0.5 becomes 0.75. The projection must be the one the G-buffer was drawn with,
// or later passes test against shifted geometry. Discarded pixels keep their old depth as well as
// their colour. The output's alpha is 0 for every shaded pixel.
const char* const DeferredAmbientFragmentSource = R"(#version 150
in vec2 oUv0;
in vec3 oRay;

uniform sampler2D Tex0; // base colour
uniform sampler2D Tex1; // normal and depth
uniform sampler2D Tex2; // lightmap
uniform sampler2D Tex3; // emissive
uniform sampler2D Tex4; // view-space position
uniform vec4 ambientColor;
uniform mat4 proj;
uniform float farClipDistance;

out vec4 fragColour;

void main()
{
    vec4 a0 = texture(Tex0, oUv0);
    vec4 a1 = texture(Tex1, oUv0);
    vec4 a2 = texture(Tex2, oUv0);
    vec4 a3 = texture(Tex3, oUv0);
    vec4 a4 = texture(Tex4, oUv0);
    // Nothing was drawn here: keep the background (sky, clear colour).
    if (a1.w == 0.0)
        discard;

    fragColour = (ambientColor + a2) * vec4(a0.rgb, 0.0) + vec4(a3.rgb * a3.a, 0.0);

    // The scene's depth, so that the forward passes after the lights depth-test against the deferred geometry.
    vec3 viewPos = normalize(oRay) * farClipDistance * a1.w;
    vec4 clipPos = proj * vec4(viewPos, 1.0);
    gl_FragDepth = (clipPos.z / clipPos.w) * 0.5 + 0.5;
}
)";

// Serves the lights drawn as volumes. The clip position is passed on undivided, and the fragment
// program divides by w per pixel; dividing here would interpolate wrongly across a triangle seen
// in perspective. With flip at 1, a pixel at (0.5, 0.5) after the division reads the G-buffer at
// (0.75, 0.25). oUv0 holds raw clip coordinates here, whereas the directional permutation expects
// a finished texture coordinate from 0 to 1 under that name, as the ambient quad's vertex program
// writes it; the two vertex programs are not interchangeable.
const char* const DeferredLightVertexSource = R"(#version 150
in vec4 vertex;

uniform mat4 worldViewProj;
uniform mat4 world;

out vec4 oPos;
out vec2 oUv0;

void main()
{
    gl_Position = worldViewProj * vertex;
    oPos = gl_Position;
    oUv0 = gl_Position.xy;
}
)";

// Compiled once per light permutation with the defines LIGHT_TYPE, IS_SPECULAR, IS_ATTENUATED, IS_SHADOW_CASTER,
// CASCADE_BLENDING, MANUAL_SRGB, SRGB_FAST_APPROXIMATION, HAS_METALROUGHNESSMAP, HAS_OCCLUSIONMAP, HAS_EMISSIVEMAP
// and USE_IBL; without any it still compiles (as a light of no kind).
//
// Point shadows: the caster stores pointShadowDepth(distance to the light, range) and the lookup compares with the same
// function, so both sides always agree; keep the two copies of that function identical.
const char* const DeferredLightFragmentSource = R"(#version 150
#define LIGHT_POINT 1
#define LIGHT_SPOT 2
#define LIGHT_DIRECTIONAL 3

#ifndef LIGHT_TYPE
#define LIGHT_TYPE 0
#endif

#ifdef IS_SHADOW_CASTER
#if IS_SHADOW_CASTER
#define SHADOWED 1
#endif
#endif

#ifdef IS_ATTENUATED
#if IS_ATTENUATED
#define ATTENUATED 1
#endif
#endif

// A light without a specular colour has no Fresnel term (it is exactly 0), so its permutation leaves the
// specular lobe out.
#ifdef IS_SPECULAR
#if IS_SPECULAR
#define SPECULAR 1
#endif
#endif

#if LIGHT_TYPE == LIGHT_DIRECTIONAL
in vec2 oUv0;
in vec3 oRay;
#else
in vec4 oPos;
uniform float vpWidth;
uniform float vpHeight;
uniform vec3 farCorner;
uniform float flip;
#endif

uniform sampler2D Tex0;
uniform sampler2D Tex1;
uniform sampler2D u_MetallicRoughnessSampler;
uniform sampler2D u_ViewPos;
uniform sampler2D u_LightMap;
#ifdef HAS_OCCLUSIONMAP
uniform sampler2D u_OcclusionSampler;
#endif
#ifdef USE_IBL
uniform sampler2D u_DiffuseEnvSampler;
#endif
#ifdef HAS_EMISSIVEMAP
uniform sampler2D u_EmissiveSampler;
#endif

uniform int lightMode;
uniform float shadowBias;
uniform vec2 u_MetallicRoughnessValues;
uniform vec4 u_BaseColorFactor;
uniform vec3 u_Camera;
uniform float shadowAASamples;
uniform int shadowCascadesCount;

#if LIGHT_TYPE != LIGHT_POINT
uniform vec3 lightDir;
#endif
#if LIGHT_TYPE == LIGHT_SPOT
uniform vec4 spotParams;
#endif

#ifdef SHADOWED
uniform mat4 invView;
uniform mat4 shadowViewProjMat;
#if LIGHT_TYPE == LIGHT_POINT
uniform samplerCube ShadowTex;
#elif LIGHT_TYPE == LIGHT_DIRECTIONAL
uniform sampler2D ShadowTex0;
uniform sampler2D ShadowTex1;
uniform sampler2D ShadowTex2;
uniform sampler2D ShadowTex3;
uniform vec4 texMatrixScaleBias1;
uniform vec4 texMatrixScaleBias2;
uniform vec4 texMatrixScaleBias3;
#else
uniform sampler2D ShadowTex;
#endif
uniform vec3 shadowCamPos;
uniform float shadowFarClip;
#endif

uniform float farClipDistance;
uniform float nearClipDistance;
uniform vec4 lightDiffuseColor;
uniform vec4 lightSpecularColor;
uniform vec4 lightFalloff;
uniform vec4 lightPos;
uniform vec4 lightPosWorld;
uniform float lightPower;

out vec4 fragColour;

const float M_PI = 3.141592653589793;

vec3 toLinear(vec3 srgb)
{
#ifdef MANUAL_SRGB
#ifdef SRGB_FAST_APPROXIMATION
    return pow(srgb, vec3(2.2));
#else
    vec3 high = step(vec3(0.04045), srgb);
    return mix(srgb / vec3(12.92), pow((srgb + vec3(0.055)) / vec3(1.055), vec3(2.4)), high);
#endif
#else
    return srgb;
#endif
}

#ifdef SHADOWED
// Filter samples per axis; a whole number of at least 1, so that the offsets and the divisor always match.
int shadowSamples()
{
    return max(int(shadowAASamples + 0.5), 1);
}

// Offsets run from -0.1 in steps of 0.2 / samples; counted in whole steps, so float rounding never adds a sample.
float shadowOffset(int i, int samples)
{
    return -0.1 + float(i) * (0.1 / (float(samples) * 0.5));
}

#if LIGHT_TYPE == LIGHT_POINT
// Same function as in the shadow caster: distance to the light as a share of the light's range, at most 1.
float pointShadowDepth(float distanceToLight, float range)
{
    return clamp(distanceToLight / max(range, 0.0001), 0.0, 1.0);
}

float pointShadow(vec3 worldPos, float bias)
{
    vec3 dir = worldPos - shadowCamPos;
    float depth = pointShadowDepth(distance(worldPos, lightPosWorld.xyz), lightFalloff.x);
    int samples = shadowSamples();
    float lit = 0.0;
    for (int i = 0; i < samples; ++i)
        for (int j = 0; j < samples; ++j)
            for (int k = 0; k < samples; ++k)
            {
                vec3 offset = vec3(shadowOffset(i, samples), shadowOffset(j, samples), shadowOffset(k, samples));
                float stored = textureLod(ShadowTex, vec3(-dir.x, dir.y, dir.z) + offset, 0.0).r;
                if (stored + bias > depth)
                    lit += 1.0;
            }
    return lit / float(samples * samples * samples);
}
#else
float filteredShadow(sampler2D map, vec3 pos, float bias, float spread)
{
    int samples = shadowSamples();
    float lit = 0.0;
    for (int i = 0; i < samples; ++i)
        for (int j = 0; j < samples; ++j)
        {
            vec2 offset = vec2(shadowOffset(i, samples), shadowOffset(j, samples)) * spread;
            if (textureLod(map, pos.xy + offset, 0.0).r + bias > pos.z)
                lit += 1.0;
        }
    return lit / float(samples * samples);
}
#endif

#if LIGHT_TYPE == LIGHT_DIRECTIONAL
const float cascadeMapSize = 0.001;
const float cascadeInvMapSize = 0.0009765625;
const vec4 cascadeFixedBias = vec4(0.0002, 0.0005, 0.00075, 0.001);
const vec4 cascadeGradientBias = vec4(0.0);

vec3 cascadePosition(vec3 pos0, vec4 scaleBias)
{
    return vec3((pos0.xy + scaleBias.xy) * scaleBias.w, pos0.z + scaleBias.z);
}

bool insideCascade(vec3 pos)
{
    return pos.x > 0.01 && pos.x < 0.99 && pos.y > 0.01 && pos.y < 0.99;
}

float cascadeShadow(int cascade, vec3 pos, float NdotL)
{
    float bias = cascadeFixedBias[cascade] + shadowBias + (1.0 - abs(NdotL)) * cascadeGradientBias[cascade];
    vec3 lowered = vec3(pos.xy, pos.z - bias + 0.001 * (0.001 * cascadeMapSize + cascadeInvMapSize));
    if (cascade == 0)
        return filteredShadow(ShadowTex0, lowered, 0.0, 0.0075);
    if (cascade == 1)
        return filteredShadow(ShadowTex1, lowered, 0.0, 0.0075);
    if (cascade == 2)
        return filteredShadow(ShadowTex2, lowered, 0.0, 0.0075);
    return filteredShadow(ShadowTex3, lowered, 0.0, 0.0075);
}

// How far a position lies towards its cascade's border, as a blend weight.
float edgeWeight(vec3 pos, float start, float scale)
{
    float edge = max(abs(pos.x - 0.5), abs(pos.y - 0.5));
    return clamp((edge - start) * scale, 0.0, 1.0);
}

float directionalShadow(vec3 pos0, float NdotL)
{
    int count = clamp(shadowCascadesCount, 2, 4);
    vec3 positions[4];
    positions[0] = pos0;
    positions[1] = cascadePosition(pos0, texMatrixScaleBias1);
    positions[2] = cascadePosition(pos0, texMatrixScaleBias2);
    positions[3] = cascadePosition(pos0, texMatrixScaleBias3);

    // The first cascade that holds the position, else the last one in use (the later slots are not bound).
    int cascade = count - 1;
    for (int c = count - 2; c >= 0; --c)
        if (insideCascade(positions[c]))
            cascade = c;

    vec3 pos = positions[cascade];
    float shadow = cascadeShadow(cascade, pos, NdotL);
    if (cascade == count - 1)
        return mix(shadow, 1.0, edgeWeight(pos, 0.375, 8.0));
#ifdef CASCADE_BLENDING
    float weight = cascade == 1 ? edgeWeight(pos, 0.4375, 16.0) : edgeWeight(pos, 0.375, 8.0);
    bool blends = cascade == 0 || (cascade == 1 && count > 2) || (cascade == 2 && count > 3);
    if (blends && weight > 0.0)
        shadow = mix(shadow, cascadeShadow(cascade + 1, positions[cascade + 1], NdotL), weight);
#endif
    return shadow;
}
#endif
#endif

void main()
{
#if LIGHT_TYPE == LIGHT_DIRECTIONAL
    vec2 uv = oUv0;
#else
    vec4 p = oPos / oPos.w;
    vec2 uv = vec2(p.x, -p.y * flip) * 0.5 + 0.5;
#endif

    vec4 a0 = texture(Tex0, uv);
    vec4 a1 = texture(Tex1, uv);
    if (a1.w == 0.0)
        discard;
    vec3 position = texture(u_ViewPos, uv).xyz;
    vec4 lightmap = texture(u_LightMap, uv);
    bool lightmapped = lightMode == 1 || (lightMode == 2 && lightmap.a == 1.0);

#if LIGHT_TYPE == LIGHT_DIRECTIONAL
    vec3 L = -normalize(lightDir);
#else
    vec3 toLight = lightPos.xyz - position;
    float d = length(toLight);
    vec3 L = toLight / max(d, 0.0001);
#endif

    vec3 n = normalize(a1.xyz);
    float NdotLRaw = dot(n, L);

    float shadow = 1.0;
#ifdef SHADOWED
    vec4 worldPos = invView * vec4(position, 1.0);
#if LIGHT_TYPE == LIGHT_POINT
    shadow = pointShadow(worldPos.xyz, shadowBias);
#else
    vec4 shadowPos = shadowViewProjMat * worldPos;
    shadowPos /= shadowPos.w;
#if LIGHT_TYPE == LIGHT_DIRECTIONAL
    shadow = directionalShadow(shadowPos.xyz, NdotLRaw);
#else
    shadow = filteredShadow(ShadowTex, shadowPos.xyz, shadowBias, 0.02);
#endif
#endif
#endif

    float metallic = u_MetallicRoughnessValues.x;
    float perceptualRoughness = u_MetallicRoughnessValues.y;
#ifdef HAS_METALROUGHNESSMAP
    // The G-buffer's target 2 holds the material's metalness (r) and roughness (g) and its map's factor (a);
    // without the metalness every surface would be a mirror that only the light's specular colour reaches.
    vec4 metalRoughness = texture(u_MetallicRoughnessSampler, uv);
    metallic *= metalRoughness.r * metalRoughness.a;
    perceptualRoughness *= metalRoughness.g * metalRoughness.a;
#endif
    perceptualRoughness = clamp(perceptualRoughness, 0.04, 1.0);
    metallic = clamp(metallic, 0.0, 1.0);
    float alphaRoughness = perceptualRoughness * perceptualRoughness;

    vec3 baseColor = lightmapped ? vec3(0.0) : toLinear(a0.rgb) * u_BaseColorFactor.rgb;
    vec3 diffuseColor = baseColor * (1.0 - 0.04) * (1.0 - metallic);
    float NdotL = clamp(NdotLRaw, 0.001, 1.0);
#ifdef SPECULAR
    vec3 specularColor = mix(vec3(0.04), baseColor, metallic) * lightSpecularColor.rgb;
    float reflectance = max(max(specularColor.r, specularColor.g), specularColor.b);
    vec3 R0 = specularColor;
    vec3 R90 = vec3(clamp(reflectance * 25.0, 0.0, 1.0));

    vec3 v = -normalize(position);
    vec3 h = normalize(L + v);
    float NdotV = abs(dot(n, v)) + 0.001;
    float NdotH = clamp(dot(n, h), 0.0, 1.0);
    float VdotH = clamp(dot(v, h), 0.0, 1.0);

    // (1 - V.H) to the fifth by multiplying: the software renderer's pow is many times dearer.
    float grazing = 1.0 - VdotH;
    float grazing2 = grazing * grazing;
    vec3 F = R0 + (R90 - R0) * (grazing2 * grazing2 * grazing);
    float r2 = alphaRoughness * alphaRoughness;
    float G = (2.0 * NdotL / (NdotL + sqrt(r2 + (1.0 - r2) * NdotL * NdotL))) *
              (2.0 * NdotV / (NdotV + sqrt(r2 + (1.0 - r2) * NdotV * NdotV)));
    float f = (NdotH * r2 - NdotH) * NdotH + 1.0;
    float D = r2 / (M_PI * f * f);

    vec3 diffuseContrib = (1.0 - F) * diffuseColor / M_PI;
    vec3 specContrib = F * G * D / (4.0 * NdotL * NdotV);
    vec3 color = NdotL * lightDiffuseColor.rgb * (diffuseContrib + specContrib * a0.a);
#else
    vec3 color = NdotL * lightDiffuseColor.rgb * (diffuseColor / M_PI);
#endif

#ifdef USE_IBL
    vec4 environment = texture(u_DiffuseEnvSampler, uv);
    color += toLinear(environment.rgb) * diffuseColor * environment.a;
#endif
#ifdef HAS_OCCLUSIONMAP
    vec4 occlusion = texture(u_OcclusionSampler, uv);
    color = mix(color, color * occlusion.r, occlusion.a);
#endif
    color = pow(color, vec3(1.0 / 2.2));

#ifdef ATTENUATED
#if LIGHT_TYPE != LIGHT_DIRECTIONAL
    // Full light at the light's position, fading smoothly to none at its range (lightFalloff.x).
    if (lightPos.w > 0.0)
        color *= (1.0 - smoothstep(0.0, max(lightFalloff.x, 0.0001), d)) * lightPower;
    else
        color *= lightPower;
#else
    color *= lightPower;
#endif
#endif

#if LIGHT_TYPE == LIGHT_SPOT
    float cosAngle = clamp(dot(normalize(lightDir), -L), 0.0, 1.0);
    // spotParams: cosines of half the inner and half the outer angle; equal angles give a hard edge.
    float coneWidth = min(spotParams.y - spotParams.x, -0.00001);
    color *= 1.0 - clamp((cosAngle - spotParams.x) / coneWidth, 0.0, 1.0);
#endif

    fragColour = vec4(color * shadow, 0.0);
}
)";

// The texel offset is multiplied by w so that the later perspective division cancels it: at w = 10
// an offset of 0.001 adds 0.01, which divides back to 0.001, the same shift on the map at any
// distance. z and w go to the fragment program separately for a division per pixel, and the shift
// leaves both untouched. The view-space position has the shadow camera at its origin, so its
// length is the distance to the camera, which the point light branch needs. Both caster stages use
// version 120 syntax and must be moved to another version together.
const char* const ShadowCasterVertexSource = R"(#version 120
attribute vec4 vertex;
attribute vec4 uv0;

uniform vec4 texelOffsets;
uniform mat4 cWorldViewProj;
uniform mat4 cWorldView;

varying vec2 oUv0;
varying vec3 oViewPos;
varying vec2 oDepth;

void main()
{
    vec4 clipPos = cWorldViewProj * vertex;
    clipPos.xy += texelOffsets.zw * clipPos.w;
    gl_Position = clipPos;
    oViewPos = (cWorldView * vertex).xyz;
    oUv0 = uv0.xy;
    oDepth = clipPos.zw;
}
)";

// An alpha of 0.2 is cut out, while exactly 0.25 still casts. Spot and directional maps store z /
// w as it comes out of the projection, without remapping, so shadowViewProjMat in the light
// program has to yield depth in that same range. Point maps store the straight distance instead:
// it does not depend on the cube face, so the lookup needs a direction and a distance but no
// matrix per face. lightType must be set to the light being drawn before its maps are rendered,
// since a wrong code stores the other kind of depth.
const char* const ShadowCasterFragmentSource = R"(#version 120
uniform sampler2D diffuseTexture;
uniform float cFarDistance;
uniform int lightType; // directional 0, spot 1, point 2

varying vec2 oUv0;
varying vec3 oViewPos;
varying vec2 oDepth;

// Same function as in the light program's point-shadow lookup: distance to the light as a share of the light's
// range, at most 1.
float pointShadowDepth(float distanceToLight, float range)
{
    return clamp(distanceToLight / max(range, 0.0001), 0.0, 1.0);
}

void main()
{
    // Cut-out texels (foliage) cast cut-out shadows.
    if (texture2D(diffuseTexture, oUv0).a < 0.25)
        discard;
    if (lightType == 2)
        // A point light's shadow camera reaches as far as the light.
        gl_FragColor = vec4(vec3(pointShadowDepth(length(oViewPos), cFarDistance)), 1.0);
    else
        gl_FragColor = vec4(vec3(oDepth.x / oDepth.y), 1.0);
}
)";
