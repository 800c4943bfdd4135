using OrvikEngine;

namespace UiCalls
{
    // Bound to button events by "Player.Jump" and "Player.Land".
    public class Player : MonoBehaviour
    {
        public static int jumps;
        public static int lands;
        void Jump() { jumps++; }
        void Land() { lands++; }
    }

    // Counts the element handlers of one twin.
    public static class ElementWatch
    {
        public static int downs;
        public static int ups;
        public static int enters;
        public static int moves;
        public static int leaves;

        public static void Watch(UIElement element)
        {
            element.onMouseDown += e => downs++;
            element.onMouseUp += e => ups++;
            element.onMouseEnter += e => enters++;
            element.onMouseMove += e => moves++;
            element.onMouseLeave += e => leaves++;
        }
    }
}
