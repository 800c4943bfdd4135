#pragma once

#include <OgreVector.h>

#include <vector>

// Smoothed normals of an imported mesh: per triangle corner, the average of the face normals of the triangles
// that share the corner's control point and lie within 60 degrees of the corner's own triangle.

// normalise((p1 - p0) x (p2 - p0)); a degenerate triangle (no area) has no direction and gives zero, which
// smoothNormals neither compares with nor adds to its neighbours.
Ogre::Vector3 faceNormal(const Ogre::Vector3& p0, const Ogre::Vector3& p1, const Ogre::Vector3& p2);

// corners: three control point indices (0 or more) per triangle; faceNormals: one per triangle. Returns one smoothed
// unit normal per triangle corner, in the order of `corners`. The triangles are split into workerCount ranges on the
// shared worker pool; 0 means one range per pool thread for a large mesh and one range for a small one; any count
// is capped at 64. The result is the same bytes for any worker count. A corner whose sum cancels
// takes its face normal, and a degenerate triangle's corners that have no neighbour take (0, 1, 0).
std::vector<Ogre::Vector3> smoothNormals(const std::vector<int>& corners, const std::vector<Ogre::Vector3>& faceNormals,
                                         unsigned workerCount = 0);
