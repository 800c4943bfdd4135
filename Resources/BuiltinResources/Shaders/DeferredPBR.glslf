#version 120
// Deferred standard material: writes the eight G-buffer targets that the light programs read.
//   0 base colour (sRGB) and specular strength     1 view-space normal and eye distance / far clip
//   2 metallic-roughness factor in alpha          3 occlusion and its strength
//   4 diffuse environment light and its weight    5 emissive colour and its strength
//   6 view-space position                          7 lightmap light (alpha 1 marks a lightmapped texel)

uniform float farClipDistance;
uniform vec3 cDiffuseColor;
uniform float cSpecularity;
uniform float cOcclusionFactor;
uniform float cIBLFactor;
uniform float cEmissionFactor;
uniform float cMetalness;
uniform float cReflectance;

#ifdef HAS_DIFFUSE
uniform sampler2D sDiffuseMap;
#endif
#ifdef HAS_NORMAL
uniform sampler2D sNormalMap;
#endif
#ifdef HAS_METALLIC
uniform sampler2D sMetallicMap;
#endif
#ifdef HAS_OCCLUSION
uniform sampler2D sOcclusionMap;
#endif
#ifdef USE_IBL
uniform samplerCube sEnvMap;
#endif
#ifdef HAS_EMISSION
uniform sampler2D sEmissionMap;
#endif

varying vec3 vViewPosition;
varying vec3 vViewNormal;
varying vec3 vViewTangent;
varying vec3 vViewBinormal;
varying vec2 vUv0;
varying vec2 vUv1;

void main()
{
    vec3 baseColour = cDiffuseColor;
#ifdef HAS_DIFFUSE
    vec4 diffuse = texture2D(sDiffuseMap, vUv0);
    baseColour *= pow(diffuse.rgb, vec3(2.2));
#endif

    vec3 n = normalize(vViewNormal);
#ifdef HAS_NORMAL
    vec3 tangentNormal = texture2D(sNormalMap, vUv0).xyz * 2.0 - 1.0;
    n = normalize(mat3(normalize(vViewTangent), normalize(vViewBinormal), n) * tangentNormal);
#endif

    float metallicRoughness = 1.0;
#ifdef HAS_METALLIC
    metallicRoughness = texture2D(sMetallicMap, vUv0).a;
#endif

    vec2 occlusion = vec2(1.0, 0.0);
#ifdef HAS_OCCLUSION
    occlusion = vec2(texture2D(sOcclusionMap, vUv0).r, cOcclusionFactor);
#endif

    vec4 environment = vec4(0.0);
#ifdef USE_IBL
    environment = vec4(textureCube(sEnvMap, n).rgb, cIBLFactor);
#endif

    vec4 emission = vec4(0.0);
#ifdef HAS_EMISSION
    emission = vec4(texture2D(sEmissionMap, vUv0).rgb, cEmissionFactor);
#endif

    gl_FragData[0] = vec4(pow(baseColour, vec3(1.0 / 2.2)), cSpecularity);
    gl_FragData[1] = vec4(n, length(vViewPosition) / farClipDistance);
    gl_FragData[2] = vec4(cMetalness, 1.0 - cReflectance, 0.0, metallicRoughness);
    gl_FragData[3] = vec4(occlusion.x, 0.0, 0.0, occlusion.y);
    gl_FragData[4] = environment;
    gl_FragData[5] = emission;
    gl_FragData[6] = vec4(vViewPosition, 1.0);
    gl_FragData[7] = vec4(0.0);
}
