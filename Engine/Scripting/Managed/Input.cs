namespace OrvikEngine
{
    // Keyboard and mouse state of the current frame.
    public static class Input
    {
    }
}
