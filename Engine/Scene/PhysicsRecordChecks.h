#pragma once

#include "Engine/Scene/ComponentRecords.h"
#include "Engine/Scene/NodeRecords.h"

#include <functional>
#include <string>

// One value that Bullet cannot take (not a finite number, far outside what a world holds, a zero axis) spreads to
// every body of the world once it is stepped, and a vehicle axis index outside 0-2 indexes past Bullet's matrices.
// These checks replace such values when a record is read; `warn` gets one line per replaced field, naming the
// object and the field.
using PhysicsRecordWarning = std::function<void(const std::string&)>;

void checkPhysicsRecord(SRigidBody& record, const std::string& object, const PhysicsRecordWarning& warn);
void checkPhysicsRecord(SBoxCollider& record, const std::string& object, const PhysicsRecordWarning& warn);
void checkPhysicsRecord(SCapsuleCollider& record, const std::string& object, const PhysicsRecordWarning& warn);
void checkPhysicsRecord(SSphereCollider& record, const std::string& object, const PhysicsRecordWarning& warn);
void checkPhysicsRecord(SHingeJoint& record, const std::string& object, const PhysicsRecordWarning& warn);
void checkPhysicsRecord(SFixedJoint& record, const std::string& object, const PhysicsRecordWarning& warn);
void checkPhysicsRecord(SCharacterJoint& record, const std::string& object, const PhysicsRecordWarning& warn);
void checkPhysicsRecord(SVehicle& record, const std::string& object, const PhysicsRecordWarning& warn);

// Every physics record of the node.
void checkPhysicsRecords(SSceneNode& record, const PhysicsRecordWarning& warn);
