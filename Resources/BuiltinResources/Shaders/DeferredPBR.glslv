#version 120
// Deferred standard material: hands the view-space position, normal and texture coordinates to the G-buffer
// writer. The engine binds worldViewProj and worldView itself.

attribute vec4 vertex;
attribute vec3 normal;
attribute vec2 uv0;
attribute vec2 uv1;
attribute vec4 tangent;

uniform mat4 worldViewProj;
uniform mat4 worldView;

varying vec3 vViewPosition;
varying vec3 vViewNormal;
varying vec3 vViewTangent;
varying vec3 vViewBinormal;
varying vec2 vUv0;
varying vec2 vUv1;

void main()
{
    gl_Position = worldViewProj * vertex;
    vViewPosition = (worldView * vertex).xyz;
    vViewNormal = normalize((worldView * vec4(normal, 0.0)).xyz);
    vViewTangent = normalize((worldView * vec4(tangent.xyz, 0.0)).xyz);
    vViewBinormal = cross(vViewNormal, vViewTangent) * (tangent.w < 0.0 ? -1.0 : 1.0);
    vUv0 = uv0;
    vUv1 = uv1;
}
