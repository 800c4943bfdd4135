using System;
using OrvikEngine;

namespace CoreApi
{
    // Notes what the scripts do, in one shared log.
    public static class Notes
    {
        public static string log = "";

        public static string Log()
        {
            return log;
        }

        public static void Clear()
        {
            log = "";
        }
    }

    public class BaseScript : MonoBehaviour
    {
    }

    // Notes its "Start" as "<name>.Start;".
    public class StartingScript : BaseScript
    {
        void Start()
        {
            Notes.log += name + ".Start;";
        }
    }

    public class OtherScript : MonoBehaviour
    {
    }

    // The calls a script makes on its own object and on what it finds, from managed code.
    public static class Lookups
    {
        public static GameObject Find(string name)
        {
            return GameObject.Find(name);
        }

        public static GameObject FindUnique(string name)
        {
            return GameObject.FindByUniqueName(name);
        }

        public static Component FindComponent(bool includeInactive)
        {
            return MonoBehaviour.FindObjectOfType<Component>(includeInactive);
        }

        public static StartingScript FindStarting(bool includeInactive)
        {
            return MonoBehaviour.FindObjectOfType<StartingScript>(includeInactive);
        }

        public static Component[] FindComponents(bool includeInactive)
        {
            return MonoBehaviour.FindObjectsOfType<Component>(includeInactive);
        }

        public static Rigidbody[] FindRigidbodies()
        {
            return MonoBehaviour.FindObjectsOfType<Rigidbody>();
        }

        // "<class>" per element, then whether the array's element type is Rigidbody.
        public static string Describe(Array found)
        {
            if (found == null)
                return "null";
            string text = found.GetType().GetElementType().Name + ":";
            foreach (object element in found)
                text += (element == null ? "null" : element.GetType().Name) + ",";
            return text;
        }

        public static MonoBehaviour ByNameFromScript(MonoBehaviour script, string className)
        {
            return script.GetMonoBehaviour(className);
        }

        public static MonoBehaviour ByNameFromObject(GameObject gameObject, string className)
        {
            return gameObject.GetMonoBehaviour(className);
        }

        public static BaseScript ByTypeFromScript(MonoBehaviour script)
        {
            return script.GetMonoBehaviour<BaseScript>();
        }

        public static BaseScript ByTypeFromObject(GameObject gameObject)
        {
            return gameObject.GetMonoBehaviour<BaseScript>();
        }

        public static Rigidbody RigidbodyOf(MonoBehaviour script)
        {
            return script.GetComponent<Rigidbody>();
        }

        public static void SetObjectEnabled(GameObject gameObject, bool value)
        {
            gameObject.enabled = value;
        }

        public static void SetScriptEnabled(MonoBehaviour script, bool value)
        {
            script.enabled = value;
        }

        public static void DestroyObject(MonoBehaviour by, GameObject target)
        {
            by.Destroy(target);
        }

        public static void DestroyComponent(MonoBehaviour by, Component target)
        {
            by.Destroy(target);
        }

        public static GameObject Instantiate(string path, float x, float y, float z, Quaternion rotation)
        {
            return Prefab.Instantiate(path, new Vector3(x, y, z), rotation);
        }
    }
}
