#version 120
// Standard forward sky box: the cube's own vertex positions are the directions at which the cubemap is read. The
// engine binds worldViewProj itself.

attribute vec4 vertex;

uniform mat4 worldViewProj;

varying vec3 vDirection;

void main()
{
    gl_Position = worldViewProj * vertex;
    vDirection = vertex.xyz;
}
