#version 120
// Standard forward material, first pass: diffuse colour times the diffuse map under the ambient light. With
// CUTOUT, texels whose alpha is below cutoutValue are not drawn. The engine binds ambientColor itself.

uniform vec4 ambientColor;
uniform vec4 diffuseColor;
uniform float cutoutValue;
#ifdef HAS_DIFFUSE
uniform sampler2D diffuseMap;
#endif

varying vec2 vUv0;

void main()
{
    vec4 colour = diffuseColor;
#ifdef HAS_DIFFUSE
    colour *= texture2D(diffuseMap, vUv0);
#endif
#ifdef CUTOUT
    if (colour.a < cutoutValue)
        discard;
#endif
    gl_FragColor = vec4(colour.rgb * ambientColor.rgb, colour.a);
}
