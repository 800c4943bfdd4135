using System.Globalization;
using OrvikEngine;

namespace CoreApi
{
    public static class Format
    {
        public static string Of(Vector3 v)
        {
            return "(" + v.x.ToString("0.00", CultureInfo.InvariantCulture) + " " +
                   v.y.ToString("0.00", CultureInfo.InvariantCulture) + " " +
                   v.z.ToString("0.00", CultureInfo.InvariantCulture) + ")";
        }
    }

    // Frame 1 moves its object, frame 2 puts it below "Holder"; every frame notes where it is.
    public class MoverScript : MonoBehaviour
    {
        int frame;

        void Update()
        {
            ++frame;
            if (frame == 1)
                transform.position = new Vector3(1.0f, 2.0f, 3.0f);
            else if (frame == 2)
                transform.parent = GameObject.Find("Holder").transform;
            Transform parent = transform.parent;
            Notes.log += frame + ":" + Format.Of(transform.position) + " local " + Format.Of(transform.localPosition) +
                         " in " + (parent == null ? "scene" : parent.gameObject.name) + ";";
        }
    }

    // Pushes its body at the start and notes the velocity every frame.
    public class PusherScript : MonoBehaviour
    {
        void Start()
        {
            rigidbody.AddForce(new Vector3(60.0f, 0.0f, 0.0f));
        }

        void Update()
        {
            Notes.log += "v" + Format.Of(rigidbody.velocity) + ";";
        }
    }

    // Casts a ray along +x from its object and overlaps a sphere around it.
    public class ProberScript : MonoBehaviour
    {
        void Update()
        {
            Vector3 from = transform.position;
            RayHit hit;
            if (Physics.Raycast(from, new Vector3(from.x + 100.0f, from.y, from.z), out hit))
                Notes.log += "ray " + hit.rigidbody.gameObject.name + " at " + Format.Of(hit.point) + ";";
            else
                Notes.log += "ray nothing;";
            Collider[] touched = Physics.OverlapSphere(from, 6.0f);
            Notes.log += "sphere";
            foreach (Collider collider in touched)
                Notes.log += " " + (collider == null ? "null" : collider.gameObject.name);
            Notes.log += ";";
        }
    }

    // Destroys the object named in victim and then its own, inside Update, and keeps using both twins after.
    public class DestroyerScript : MonoBehaviour
    {
        public string victim = "";
        static GameObject keptVictim;
        static Transform keptSelf;

        void Update()
        {
            keptVictim = GameObject.Find(victim);
            keptSelf = transform;
            Destroy(keptVictim);
            Destroy(gameObject);
            // Still there until the call returns.
            Notes.log += name + ".Update " + (GameObject.Find(victim) != null) + ";";
        }

        void OnDestroy()
        {
            Notes.log += name + ".OnDestroy;";
        }

        // After the flush both twins point nowhere: every call gives its neutral result.
        public static string AfterwardsView()
        {
            return (keptVictim.name == null) + " " + (keptSelf.gameObject == null) + " " + keptSelf.childCount + " " +
                   (keptSelf.parent == null) + " " + Format.Of(keptSelf.position);
        }
    }

    // Notes its Update, to show which objects the pass still visits.
    public class WitnessScript : MonoBehaviour
    {
        void Update()
        {
            Notes.log += name + ".Update;";
        }
    }
}

namespace CoreApi
{
    // Its constructor runs in the editor before the host binds the object: every call on its own object finds
    // nothing, and says so in the log instead of failing.
    public class ConstructorCallsScript : MonoBehaviour
    {
        public static string seen = "";

        public ConstructorCallsScript()
        {
            seen = (gameObject == null) + " " + (transform == null) + " " + (name == null) + " " + enabled + " " +
                   (rigidbody == null) + " " + (GetComponent<Rigidbody>() == null) + " " +
                   (GetMonoBehaviour("ConstructorCallsScript") == null);
            enabled = false;
            Destroy(gameObject);
            Destroy(rigidbody);
        }

        public static string Seen()
        {
            return seen;
        }
    }
}
