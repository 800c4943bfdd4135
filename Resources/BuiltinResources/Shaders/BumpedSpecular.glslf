#version 120
// Standard forward material, lighting pass: diffuse and Blinn-Phong specular light of the one light of this
// iteration, with the light's range, attenuation and spot cone. The light's values come from the engine
// (lightType 0 directional, 1 spot, 2 point; lightEnabled 0 for a light that lights nothing). With
// RECEIVE_SHADOWS a shadowed spot light darkens what its shadow map hides.

uniform vec3 cameraPosition;
uniform vec4 diffuseColor;
uniform float shininess;
uniform float cutoutValue;
#ifdef HAS_DIFFUSE
uniform sampler2D diffuseMap;
#endif
#ifdef HAS_NORMAL
uniform sampler2D normalMap;
#endif

uniform int lightEnabled;
uniform int lightType;
uniform vec4 lightPosition;
uniform vec3 lightDirection;
uniform vec4 lightDiffuse;
uniform vec4 lightSpecular;
uniform float lightPower;
uniform vec4 lightAttenuation;
uniform vec4 spotlightParams;

#ifdef RECEIVE_SHADOWS
uniform int castShadows;
uniform float shadowBias;
uniform mat4 shadowViewProj;
uniform sampler2D shadowMap0;
#endif

varying vec3 vWorldPosition;
varying vec3 vWorldNormal;
varying vec2 vUv0;
#ifdef HAS_NORMAL
varying vec3 vWorldTangent;
varying vec3 vWorldBinormal;
#endif

float shadowFactor()
{
#ifdef RECEIVE_SHADOWS
    if (castShadows == 0 || lightType != 1)
        return 1.0;
    vec4 at = shadowViewProj * vec4(vWorldPosition, 1.0);
    if (at.w <= 0.0)
        return 1.0;
    vec3 coordinates = at.xyz / at.w;
    if (coordinates.x < 0.0 || coordinates.x > 1.0 || coordinates.y < 0.0 || coordinates.y > 1.0)
        return 1.0;
    float stored = texture2D(shadowMap0, coordinates.xy).r;
    return coordinates.z - shadowBias > stored ? 0.0 : 1.0;
#else
    return 1.0;
#endif
}

void main()
{
    vec4 surface = diffuseColor;
#ifdef HAS_DIFFUSE
    surface *= texture2D(diffuseMap, vUv0);
#endif
#ifdef CUTOUT
    if (surface.a < cutoutValue)
        discard;
#endif
    if (lightEnabled == 0)
    {
        gl_FragColor = vec4(0.0, 0.0, 0.0, surface.a);
        return;
    }

    vec3 n = normalize(vWorldNormal);
#ifdef HAS_NORMAL
    vec3 tangentNormal = texture2D(normalMap, vUv0).xyz * 2.0 - 1.0;
    n = normalize(mat3(normalize(vWorldTangent), normalize(vWorldBinormal), n) * tangentNormal);
#endif

    // A directional light's position is its reversed direction with w 0.
    vec3 toLight = lightPosition.xyz - vWorldPosition * lightPosition.w;
    float distance = length(toLight);
    vec3 l = toLight / max(distance, 0.0001);
    float attenuation = 1.0;
    if (lightType != 0)
    {
        if (distance > lightAttenuation.x)
            attenuation = 0.0;
        else
            attenuation = 1.0 / max(lightAttenuation.y + lightAttenuation.z * distance +
                                    lightAttenuation.w * distance * distance, 0.0001);
    }
    if (lightType == 1)
    {
        float cosine = dot(-l, normalize(lightDirection));
        float cone = clamp((cosine - spotlightParams.y) / max(spotlightParams.x - spotlightParams.y, 0.0001), 0.0, 1.0);
        attenuation *= pow(cone, max(spotlightParams.z, 0.0001));
    }
    attenuation *= lightPower * shadowFactor();

    float diffuseTerm = max(dot(n, l), 0.0);
    vec3 v = normalize(cameraPosition - vWorldPosition);
    vec3 h = normalize(l + v);
    float specularTerm = diffuseTerm > 0.0 ? pow(max(dot(n, h), 0.0), shininess) : 0.0;
    vec3 colour = surface.rgb * lightDiffuse.rgb * diffuseTerm + lightSpecular.rgb * specularTerm;
    gl_FragColor = vec4(colour * attenuation, surface.a);
}
