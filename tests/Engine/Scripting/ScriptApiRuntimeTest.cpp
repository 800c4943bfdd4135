/*
 * Runs scripts in the engine's runtime mode and checks what they did through the notes they log
 * and through the scene left behind. A test builds nodes, bodies and scripts, then frame() sends a
 * method name to every script in the scene. Physics moves only when a test calls step(), so a
 * script sees a push take effect in the frame after the step. The notes pile up over a test:
 * reading them does not clear them, so a later expectation repeats the earlier text.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Components/BoxCollider.h"
#include "Engine/Components/PhysicsManager.h"
#include "Engine/Components/RigidBody.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ManagedCalls.h"

#include <btBulletDynamicsCommon.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

// Scripts that use the calls the way games do: from "Start" and "Update", sent by the host to the whole scene in
// the game's run mode, while the test steps the physics world between frames.
namespace
{
class ScriptApiRuntime : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // Set after the base SetUp has loaded the scripts; the base TearDown puts EditorMode back.
        engine.runMode = Engine::RuntimeMode;
    }
    std::string notes() { return text(callStatic("CoreApi.Notes", "Log")); }
    void frame(const char* method = "Update") { runtime->callMethodInAllScripts(method, nullptr, ""); }
    RigidBody* boxBody(GameObject* object, float halfSize)
    {
        auto* collider = new BoxCollider(object);
        object->addComponent(collider);
        // The value acts as a half extent: 0.5 on a box at x = 5 puts its near face at 4.5, where
        // the ray test expects the hit.
        collider->setSize(Ogre::Vector3(halfSize));
        auto* body = new RigidBody(object);
        object->addComponent(body);
        // Zero gravity of its own keeps the body from falling during a step, so its velocity comes
        // from the script alone.
        body->useOwnGravity = true;
        body->gravity = Ogre::Vector3::ZERO;
        body->initialize(true);
        return body;
    }
    // With 0 substeps Bullet advances by exactly the time given, with no accumulator or
    // interpolation, so one call is one step.
    void step() { engine.physicsManager->getWorld()->stepSimulation(1.0f / 60.0f, 0); }
};
}

TEST_F(ScriptApiRuntime, aScriptMovesAndReparentsItsObject)
{
    GameObject* holder = node("Holder");
    holder->setPosition(10, 0, 0);
    holder->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    script(node("Mover"), "MoverScript");
    frame();
    frame();
    frame();
    // In Holder's space (1, 2, 3) is first (-9, 2, 3) from its origin at x = 10, then turned back
    // 90 degrees about Y, which gives (-3, 2, -9).
    EXPECT_EQ(notes(), "1:(1.00 2.00 3.00) local (1.00 2.00 3.00) in scene;"
                       "2:(1.00 2.00 3.00) local (-3.00 2.00 -9.00) in Holder;"
                       "3:(1.00 2.00 3.00) local (-3.00 2.00 -9.00) in Holder;");
    EXPECT_EQ(engine.sceneManager->getSceneNode("Mover")->getParent(), holder);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ScriptApiRuntime, aScriptPushesItsBodyAndReadsTheVelocityAfterAStep)
{
    GameObject* crate = node("Crate");
    boxBody(crate, 0.5f);
    script(crate, "PusherScript");
    frame("Start");
    frame();
    step();
    frame();
    EXPECT_EQ(notes(), "v(0.00 0.00 0.00);v(1.00 0.00 0.00);");
}

TEST_F(ScriptApiRuntime, aScriptCastsARayAndOverlapsASphere)
{
    GameObject* near = node("NearBox");
    near->setPosition(5, 0, 0);
    boxBody(near, 0.5f);
    GameObject* far = node("FarBox");
    far->setPosition(9, 0, 0);
    boxBody(far, 0.5f);
    script(node("Prober"), "ProberScript");
    frame();
    EXPECT_EQ(notes(), "ray NearBox at (4.50 0.00 0.00);sphere NearBox;");
}

TEST_F(ScriptApiRuntime, aScriptDestroysAnotherObjectAndItsOwnInsideUpdate)
{
    script(node("First"), "WitnessScript");
    GameObject* destroyer = node("Destroyer");
    ScriptInstance* instance = script(destroyer, "DestroyerScript");
    MonoClassField* victim = mono_class_get_field_from_name(instance->scriptClass, "victim");
    // A string is a reference, so Mono takes the object pointer itself here, not the address of a
    // variable holding it.
    mono_field_set_value(instance->managedObject, victim, API::toManagedText("Victim"));
    script(node("Below", destroyer), "WitnessScript");
    GameObject* victimNode = node("Victim");
    script(victimNode, "WitnessScript");
    script(node("VictimChild", victimNode), "WitnessScript");
    script(node("Last"), "WitnessScript");
    frame();
    // Below, Victim and VictimChild log nothing: they are gone before their turn, while Last,
    // after them, is still reached.
    EXPECT_EQ(notes(), "First.Update;Destroyer.Update True;Destroyer.OnDestroy;Last.Update;");
    for (const char* gone : {"Destroyer", "Below", "Victim", "VictimChild"})
        EXPECT_FALSE(engine.sceneManager->hasSceneNode(gone)) << gone;
    EXPECT_TRUE(runtime->pendingDestroyNodes.empty());
    EXPECT_EQ(text(callStatic("CoreApi.DestroyerScript", "AfterwardsView")), "True True 0 True (0.00 0.00 0.00)");
    collectGarbage();
    frame();
    EXPECT_EQ(notes(), "First.Update;Destroyer.Update True;Destroyer.OnDestroy;Last.Update;First.Update;Last.Update;");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}
