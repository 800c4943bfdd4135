namespace OrvikEngine
{
    // The engine assembly's entry: the script host runs it once after every load, with the engine
    // assembly's own path as the only argument.
    public static class EntryPoint
    {
        public static void Main(string[] args)
        {
        }
    }
}
