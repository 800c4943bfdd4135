// Stands in for the game player in the editor's tests: prints each argument on its own line, then a few lines
// as a game would, one of them a compiler-style error, with an empty line among them.
#include <cstdio>

int main(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index)
        std::printf("arg %d: [%s]\n", index, argv[index]);
    std::printf("Loading scene\n");
    std::printf("\n");
    std::printf("Assets/Scripts/Mover.cs(12,5): error CS0103: The name 'speed' does not exist\n");
    std::fflush(stdout);
    std::printf("Game ended\n");
    return 3;
}
