using System;
using OrvikEngine;

namespace CoreApi
{
    // Values that OGRE, Bullet or ImGui cannot take, handed over as a user's script would, and wrappers kept past the
    // life of what they wrap.
    public static class Boundary
    {
        public static void SetLocalPosition(Transform t, Vector3 v) { t.localPosition = v; }
        public static void SetTimeScale(float scale) { Time.timeScale = scale; }
        public static float TimeScale() { return Time.timeScale; }
        public static GameObject ByUniqueName(string name) { return GameObject.FindByUniqueName(name); }
        public static Rigidbody BodyOf(GameObject g) { return g.GetComponent<Rigidbody>(); }
        public static SphereCollider SphereOf(GameObject g) { return g.GetComponent<SphereCollider>(); }
        public static void SetBodyPosition(Rigidbody b, Vector3 v) { b.position = v; }
        public static void SetBodyRotation(Rigidbody b, Quaternion q) { b.rotation = q; }
        public static void SetVelocity(Rigidbody b, Vector3 v) { b.velocity = v; }
        public static void SetAngularVelocity(Rigidbody b, Vector3 v) { b.angularVelocity = v; }
        public static void Push(Rigidbody b, Vector3 v) { b.AddForce(v); }
        public static void Twist(Rigidbody b, Vector3 v) { b.AddTorque(v); }
        public static void SetMass(Rigidbody b, float mass) { b.mass = mass; }
        public static Vector3 BodyPosition(Rigidbody b) { return b.position; }
        public static Quaternion BodyRotation(Rigidbody b) { return b.rotation; }
        public static Vector3 AngularVelocity(Rigidbody b) { return b.angularVelocity; }

        public static void CrossFade(GameObject g, string clip, float time) { g.animation.CrossFade(clip, time); }
        // A vehicle twin of no component: the refusal comes before the component is looked for.
        public static void Drive(float force, float brake, float degrees)
        {
            Vehicle v = new Vehicle();
            v.ApplyEngineForce(force, 0);
            v.SetBrake(brake, 0);
            v.SetSteering(degrees, 0);
        }
        public static void SetColliderRotation(Collider c, Quaternion q) { c.rotation = q; }
        public static void SetColliderOffset(Collider c, Vector3 v) { c.offset = v; }
        public static void SetSphereRadius(SphereCollider c, float r) { c.radius = r; }
        public static void SetCapsule(CapsuleCollider c, float radius, float height)
        {
            c.radius = radius;
            c.height = height;
        }
        public static void SetBoxSize(BoxCollider c, Vector3 size) { c.size = size; }

        public static Vector3 ToScreen(string camera, Vector3 world)
        {
            return ((Camera)GameObject.Find(camera).attachedObject).WorldToScreenPoint(world);
        }
        public static Vector3 ToWorld(string camera, Vector3 screen)
        {
            return ((Camera)GameObject.Find(camera).attachedObject).ScreenToWorldPoint(screen);
        }

        public static string Clip(string camera, float near, float far)
        {
            Camera c = (Camera)GameObject.Find(camera).attachedObject;
            c.nearClipDistance = near;
            c.farClipDistance = far;
            return c.nearClipDistance + " " + c.farClipDistance;
        }

        // Kept as scripts keep them: in a static, past the life of what they wrap.
        public static Material keptMaterial;
        public static Pass keptPass;
        public static Shader keptShader;

        public static void KeepMaterialOf(string entity)
        {
            keptMaterial = ((Entity)GameObject.Find(entity).attachedObject).GetSubEntity(0).material;
        }
        public static void KeepShader(string name) { keptShader = Shader.Find(name); }
        public static void KeepPass(Material m, int index) { keptPass = m.GetPass(index); }

        // Every call on the kept wrappers, with what each gave back.
        public static string UseKeptMaterial()
        {
            Material m = keptMaterial;
            m.SetFloat("strength", 1.0f);
            m.renderingType = 1;
            m.RemovePass(0);
            return (m.name == null ? "null" : m.name) + " " + m.passCount + " " + m.GetFloat("strength") + " " +
                   (m.GetPass(0) == null ? "null" : "pass") + " " + (m.AddPass() == null ? "null" : "pass") + " " +
                   m.renderingType;
        }
        public static string UseKeptPass()
        {
            Pass p = keptPass;
            p.blendingMode = 2;
            p.iterationType = 1;
            p.vertexShader = null;
            return p.blendingMode + " " + p.iterationType + " " + (p.vertexShader == null ? "null" : "shader") + " " +
                   (p.fragmentShader == null ? "null" : "shader");
        }
        public static string UseKeptShader()
        {
            return (keptShader.name == null ? "null" : keptShader.name) + " " + keptShader.type;
        }
        public static void SetKeptMaterial(string entity)
        {
            ((Entity)GameObject.Find(entity).attachedObject).GetSubEntity(0).material = keptMaterial;
        }
    }

    // The calls a user's constructor may make while the editor creates the script, with values none of the engine's
    // libraries can take: each must be refused and leave the editor running.
    public class BoundaryInConstructor : MonoBehaviour
    {
        public static int ran;

        public static int Ran() { return ran; }

        public BoundaryInConstructor()
        {
            GameObject target = GameObject.Find("Target");
            GameObject eye = GameObject.Find("Eye");
            if (target == null || eye == null)
                return;
            Transform t = target.transform;
            t.position = new Vector3(float.NaN, 0, 0);
            t.localPosition = new Vector3(0, float.PositiveInfinity, 0);
            t.scale = new Vector3(1, 1, float.NegativeInfinity);
            t.rotation = new Quaternion(0, 0, 0, 0);
            Prefab.Instantiate("Crate.prefab", new Vector3(float.NaN, 0, 0), Quaternion.identity);
            Prefab.Instantiate("Crate.prefab", new Vector3(0, 0, 0), new Quaternion(0, 0, 0, 0));
            Camera c = (Camera)eye.attachedObject;
            c.farClipDistance = -5;
            c.farClipDistance = float.NaN;
            c.farClipDistance = float.PositiveInfinity;
            c.nearClipDistance = float.PositiveInfinity;
            c.nearClipDistance = float.NaN;
            Time.timeScale = float.NaN;
            Time.timeScale = float.PositiveInfinity;
            GameObject.FindByUniqueName(null);
            GameObject.FindByUniqueName("");
            GUI.BeginWindow("Flags", new Vector2(0, 0), new Vector2(50, 50), 1.0f, true, (1 << 24) | (1 << 26));
            GUI.Button("", new Vector2(0, 0), new Vector2(10, 10));
            GUI.EndWindow();
            ++ran;
        }
    }

    // A post effect whose constructor hands OGRE's compositor a texture unit and render queues it has not got.
    public class BoundaryEffect : PostEffect
    {
        public static string seen = "";

        public BoundaryEffect()
        {
            Create("Boundary.Effect");
            PostEffectTechnique technique = CreateTechnique();
            if (technique == null)
                return;
            PostEffectPass pass = technique.finalPass.CreatePass();
            pass.SetInput(16, "rt0");
            pass.SetInput(-1, "rt0");
            pass.SetInput(15, "rt0", -1);
            pass.SetInput(15, "rt0");
            pass.SetFirstRenderQueue(256);
            pass.SetLastRenderQueue(-1);
            pass.SetFirstRenderQueue(10);
            pass.SetLastRenderQueue(90);
            PostEffectTexture texture = technique.CreateTexture("rt0");
            texture.targetHeightScaled = float.NaN;
            texture.targetHeightScaled = -1.0f;
            texture.targetHeightScaled = 0.25f;
            texture.targetWidthScaled = float.PositiveInfinity;
            keptTechnique = technique;
            keptPass = pass;
            keptTexture = texture;
            keptTarget = technique.finalPass;
            seen = "made";
        }

        public static PostEffectTechnique keptTechnique;
        public static PostEffectPass keptPass;
        public static PostEffectTexture keptTexture;
        public static PostEffectTargetPass keptTarget;

        // Every kept part, used after the effect is gone.
        public static string UseKeptParts()
        {
            keptPass.SetInput(0, "rt0");
            keptPass.SetFirstRenderQueue(5);
            keptTexture.width = 8;
            keptTarget.output = "x";
            return (keptTechnique.CreateTargetPass() == null ? "null" : "target") + " " +
                   (keptTechnique.CreateTexture("t") == null ? "null" : "texture") + " " +
                   (keptTarget.CreatePass() == null ? "null" : "pass") + " " + keptTexture.width + " " +
                   keptTexture.targetHeightScaled + " " + (keptPass.materialName == null ? "null" : "name") + " " +
                   (int)keptPass.passType + " '" + keptTarget.output + "'";
        }
    }
}

namespace CoreApi
{
    // In one frame's Update: the first destroys the object that the second placed the frame before, and the second
    // places a new one from a prefab.
    public class VictimDestroyer : MonoBehaviour
    {
        void Update()
        {
            GameObject victim = GameObject.Find("Victim");
            if (victim != null)
                Destroy(victim);
        }
    }

    public class VictimSpawner : MonoBehaviour
    {
        public static int made, nulls;
        public static GameObject last;

        public static int Made() { return made; }
        public static int Nulls() { return nulls; }
        public static GameObject Last() { return last; }

        void Update()
        {
            last = Prefab.Instantiate("Victim.prefab", new Vector3(0, 0, 0), Quaternion.identity);
            if (last == null)
                ++nulls;
            else
                ++made;
        }
    }

    // The prefab's script.
    public class VictimStart : MonoBehaviour
    {
        public static int starts;

        public static int Starts() { return starts; }

        void Start() { ++starts; }
    }
}
