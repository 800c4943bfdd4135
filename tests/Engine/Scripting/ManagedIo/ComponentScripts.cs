using System;
using System.Collections.Generic;
using OrvikEngine;

// Scripts and probes of the animation, audio, navigation-agent, collider and vehicle calls.
namespace Io
{
    // The component twins that a test hands to its scripts by name.
    public static class Twins
    {
        static Dictionary<string, Component> all = new Dictionary<string, Component>();

        public static void Put(string name, Component twin)
        {
            all[name] = twin;
        }

        public static T Get<T>(string name) where T : Component
        {
            Component twin;
            return all.TryGetValue(name, out twin) ? twin as T : null;
        }
    }

    public static class ComponentText
    {
        public static string Of(string value)
        {
            return value == null ? "<null>" : value;
        }

        public static string Of(Vector3 v)
        {
            return "(" + Text.Of(v.x) + ", " + Text.Of(v.y) + ", " + Text.Of(v.z) + ")";
        }

        public static string Of(Quaternion q)
        {
            return "(" + Text.Of(q.x) + ", " + Text.Of(q.y) + ", " + Text.Of(q.z) + ", " + Text.Of(q.w) + ")";
        }

        public static Vector3 Vector(string text)
        {
            string[] parts = text.Split(' ');
            return new Vector3(Text.Float(parts[0]), Text.Float(parts[1]), Text.Float(parts[2]));
        }
    }

    // Every getter of each component class, and each setter and action once, as text.
    public static class ComponentProbes
    {
        public static string Animation(Animation a)
        {
            a.Play("Walk");
            a.SetLoop("Walk", true);
            string text = a.isPlaying + " " + a.IsPlaying("Walk") + " " + a.GetLoop("Walk");
            a.Stop();
            return text + " " + a.isPlaying;
        }

        public static string AudioSource(AudioSource s)
        {
            return ComponentText.Of(s.fileName) + " " + s.loop + " " + s.is2D + " " + Text.Of(s.volume) + " " +
                   Text.Of(s.minDistance) + " " + Text.Of(s.maxDistance) + " " + s.isPlaying + " " + s.isPaused;
        }

        public static string ChangeAudioSource(AudioSource s, string fileName)
        {
            s.fileName = fileName == "<null>" ? null : fileName;
            s.loop = true;
            s.is2D = true;
            s.volume = 0.5f;
            s.minDistance = 2.7f;
            s.maxDistance = 40.5f;
            s.Play();
            s.Pause();
            s.Resume();
            s.Stop();
            return AudioSource(s);
        }

        public static string NavMeshAgent(NavMeshAgent a)
        {
            return Text.Of(a.radius) + " " + Text.Of(a.height) + " " + Text.Of(a.speed) + " " +
                   Text.Of(a.acceleration) + " " + ComponentText.Of(a.targetPosition);
        }

        public static string ChangeNavMeshAgent(NavMeshAgent a)
        {
            a.radius = 0.25f;
            a.height = 1.5f;
            a.speed = 7;
            a.acceleration = 12;
            a.targetPosition = new Vector3(4, 0, -2);
            return NavMeshAgent(a);
        }

        public static string AudioListener(AudioListener l)
        {
            l.volume = 0.25f;
            l.paused = true;
            return Text.Of(l.volume) + " " + l.paused;
        }

        public static string Collider(Collider c)
        {
            return ComponentText.Of(c.offset) + " " + ComponentText.Of(c.rotation);
        }

        public static string ChangeCollider(Collider c, string offset, string rotation)
        {
            c.offset = ComponentText.Vector(offset);
            string[] q = rotation.Split(' ');
            c.rotation = new Quaternion(Text.Float(q[0]), Text.Float(q[1]), Text.Float(q[2]), Text.Float(q[3]));
            return Collider(c);
        }

        public static string Box(BoxCollider b, string size)
        {
            if (size != "")
                b.size = ComponentText.Vector(size);
            return ComponentText.Of(b.size);
        }

        public static string Sphere(SphereCollider s, string radius)
        {
            if (radius != "")
                s.radius = Text.Float(radius);
            return Text.Of(s.radius);
        }

        public static string Capsule(CapsuleCollider c, string radius, string height)
        {
            if (radius != "")
                c.radius = Text.Float(radius);
            if (height != "")
                c.height = Text.Float(height);
            return Text.Of(c.radius) + " " + Text.Of(c.height);
        }

        public static string Mesh(MeshCollider m, string convex)
        {
            if (convex != "")
                m.convex = convex == "True";
            return m.convex.ToString();
        }

        public static string Vehicle(Vehicle v, string wheel, string degrees)
        {
            int index = Text.Int(wheel);
            v.SetSteering(Text.Float(degrees), index);
            v.ApplyEngineForce(100, index);
            v.SetBrake(1, index);
            return v.numWheels + " " + Text.Of(v.GetSteering(index));
        }

        // Components made by a script: twins of nothing.
        public static string Orphans()
        {
            Animation orphan = new Animation();
            orphan.CrossFade("Run", 0.5f);
            return Animation(orphan) + " | " + ChangeAudioSource(new AudioSource(), "Sounds/a.wav") + " | " +
                   ChangeNavMeshAgent(new NavMeshAgent()) + " | " + AudioListener(new AudioListener()) + " | " +
                   ChangeCollider(new BoxCollider(), "1 2 3", "0 1 0 0") + " | " + Box(new BoxCollider(), "1 1 1") +
                   " | " + Sphere(new SphereCollider(), "2") + " | " + Capsule(new CapsuleCollider(), "2", "3") +
                   " | " + Mesh(new MeshCollider(), "True") + " | " + Vehicle(new Vehicle(), "0", "30");
        }

        public static Component NewOrphan(string kind)
        {
            switch (kind)
            {
                case "NavMeshAgent": return new NavMeshAgent();
                case "BoxCollider": return new BoxCollider();
                default: return null;
            }
        }
    }

    // Walks, makes the walk a loop, fades to a run, then stands.
    public class Walker : MonoBehaviour
    {
        int frame;

        void Update()
        {
            Animation animation = Twins.Get<Animation>("walker");
            ++frame;
            if (frame == 1)
                animation.Play("Walk");
            else if (frame == 2)
                animation.SetLoop("Walk", true);
            else if (frame == 3)
                animation.CrossFade("Run", 2);
            else if (frame == 4)
                animation.Stop();
            Record.text += frame + ": " + animation.isPlaying + " " + animation.IsPlaying("Walk") + " " +
                           animation.IsPlaying("Run") + " " + animation.GetLoop("Walk") + "\n";
        }
    }

    // Plays a sound, pauses, resumes and stops it, one step per frame.
    public class Jukebox : MonoBehaviour
    {
        public string clip = "";
        int frame;

        void Update()
        {
            AudioSource source = Twins.Get<AudioSource>("jukebox");
            ++frame;
            if (frame == 1)
            {
                source.fileName = clip;
                source.minDistance = 2.7f;
                source.volume = 0.5f;
                source.loop = true;
                source.Play();
            }
            else if (frame == 2)
                source.Pause();
            else if (frame == 3)
                source.Resume();
            else if (frame == 4)
                source.Stop();
            Record.text += frame + ": " + source.fileName + " " + source.isPlaying + " " + source.isPaused + " " +
                           Text.Of(source.minDistance) + "\n";
        }
    }

    // Turns the sound down and pauses the whole game's sound.
    public class QuietRoom : MonoBehaviour
    {
        void Update()
        {
            AudioListener listener = Twins.Get<AudioListener>("ears");
            listener.paused = !listener.paused;
            listener.volume = 0.25f;
            Record.text += Text.Of(listener.volume) + " " + listener.paused + "\n";
        }
    }

    // Sends its agent to the goal once.
    public class Follower : MonoBehaviour
    {
        public string goal = "";
        bool sent;

        void Update()
        {
            NavMeshAgent agent = Twins.Get<NavMeshAgent>("agent");
            if (!sent)
            {
                agent.speed = 5;
                agent.targetPosition = ComponentText.Vector(goal);
                sent = true;
                Record.text += Text.Of(agent.speed) + " " + ComponentText.Of(agent.targetPosition) + "\n";
            }
        }
    }

    // Steers the front wheels 30 degrees and drives the rear ones.
    public class Driver : MonoBehaviour
    {
        void Update()
        {
            Vehicle car = Twins.Get<Vehicle>("car");
            car.SetSteering(30, 0);
            car.SetSteering(30, 1);
            car.ApplyEngineForce(1500, 2);
            car.ApplyEngineForce(1500, 3);
            car.SetBrake(0, 2);
            car.SetBrake(0, 3);
            car.SetSteering(45, -1);
            car.SetSteering(45, car.numWheels);
            if (Record.text == "")
                Record.text = car.numWheels + " " + (Math.Abs(car.GetSteering(0) - 30) < 1e-4f) + " " +
                              Text.Of(car.GetSteering(-1)) + " " + Text.Of(car.GetSteering(car.numWheels)) + "\n";
        }
    }
}
