#version 120
// Standard forward material, lighting pass (once per light, added to the first pass): hands the world-space
// position, normal and tangent frame to the fragment program. The engine binds worldViewProj and world itself.

attribute vec4 vertex;
attribute vec3 normal;
attribute vec2 uv0;
#ifdef HAS_NORMAL
attribute vec4 tangent;
#endif

uniform mat4 worldViewProj;
uniform mat4 world;

varying vec3 vWorldPosition;
varying vec3 vWorldNormal;
varying vec2 vUv0;
#ifdef HAS_NORMAL
varying vec3 vWorldTangent;
varying vec3 vWorldBinormal;
#endif

void main()
{
    gl_Position = worldViewProj * vertex;
    vWorldPosition = (world * vertex).xyz;
    vWorldNormal = normalize((world * vec4(normal, 0.0)).xyz);
#ifdef HAS_NORMAL
    vWorldTangent = normalize((world * vec4(tangent.xyz, 0.0)).xyz);
    vWorldBinormal = cross(vWorldNormal, vWorldTangent) * (tangent.w < 0.0 ? -1.0 : 1.0);
#endif
    vUv0 = uv0;
}
