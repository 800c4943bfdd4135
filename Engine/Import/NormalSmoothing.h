#pragma once

#include <OgreVector.h>

#include <vector>

// The unit normal of a triangle's plane, by the right-hand rule over p0, p1, p2.
Ogre::Vector3 faceNormal(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2);

// One smoothed unit normal per triangle corner, in the order of `corners` (three control points per triangle):
// the average of the face normals of the triangles around the corner's control point that face within 60
// degrees of the corner's own. `workerCount` 0 means one worker per logical processor, at most 64.
std::vector<Ogre::Vector3> smoothNormals(const std::vector<int>& corners, const std::vector<Ogre::Vector3>& faceNormals,
                                         unsigned workerCount = 0);
