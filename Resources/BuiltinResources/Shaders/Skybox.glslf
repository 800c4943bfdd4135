#version 120
// Standard forward sky box: the cubemap seen along the direction of each fragment.

uniform samplerCube skyMap;

varying vec3 vDirection;

void main()
{
    gl_FragColor = textureCube(skyMap, vDirection);
}
