#pragma once

#include <OgrePrerequisites.h>

// The shapes of the deferred light volumes, written into static write-only buffers with positions only
// (plus optional normals and texture coordinates for the sphere).

// Four clip-space corners at z = -1, in triangle-strip order, covering the whole screen.
void createQuad(Ogre::VertexData* vertexData);
// Apex at the origin, base circle of `radius` (world units) at y = `height`; `verticesInBase` + 1 vertices.
void createCone(Ogre::VertexData* vertexData, Ogre::IndexData* indexData, float radius, float height,
                int verticesInBase);
// A UV sphere of (rings + 1) x (segments + 1) vertices around the origin.
void createSphere(Ogre::VertexData* vertexData, Ogre::IndexData* indexData, float radius, int rings, int segments,
                  bool normals, bool textureCoordinates);

// The camera's far top-right frustum corner in its own view space: scales the eye rays of the light programs.
Ogre::Vector3 viewSpaceFarCorner(Ogre::Camera* camera);
