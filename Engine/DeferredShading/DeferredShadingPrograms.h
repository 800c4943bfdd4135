#pragma once

// The GLSL texts of the deferred renderer's programs; each starts with its `#version` line.
extern const char* const DeferredAmbientVertexSource;
extern const char* const DeferredAmbientFragmentSource;
extern const char* const DeferredLightVertexSource;
extern const char* const DeferredLightFragmentSource;
extern const char* const ShadowCasterVertexSource;
extern const char* const ShadowCasterFragmentSource;
