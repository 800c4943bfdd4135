#version 120
// Standard forward material, first pass: the surface's colour under the scene's ambient light. The engine binds
// worldViewProj itself.

attribute vec4 vertex;
attribute vec2 uv0;

uniform mat4 worldViewProj;

varying vec2 vUv0;

void main()
{
    gl_Position = worldViewProj * vertex;
    vUv0 = uv0;
}
