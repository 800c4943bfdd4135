// A ".particle" script of the assets folder.
#include "FuzzTarget.h"
#include "ScriptFuzzing.h"

// Starts the engine and returns two handwritten scripts. The first combines two emitters and two
// affectors in one system; the second covers inheritance, with an abstract base that leaves $w
// open and a derived system that sets it to 2. Inputs go through the same script compiler as
// materials, under a name with the particle ending, and fault seeds and mutations come from the
// shared script helpers.
std::vector<std::string> fuzzSeeds()
{
    startEngineForScripts();
    // The project writes no particle scripts: these use every block and value kind that OGRE's plug-in reads.
    return {"particle_system Smoke\n{\n\tmaterial BaseWhite\n\tquota 500\n\tparticle_width 1\n\tparticle_height 1\n"
            "\tbillboard_type point\n\temitter Ring\n\t{\n\t\tinner_width 0.5\n\t\tinner_height 0.5\n"
            "\t\temission_rate 20\n\t\tvelocity_min 1\n\t\tvelocity_max 2\n\t\ttime_to_live 3\n\t\tdirection 0 1 0\n"
            "\t}\n\temitter HollowEllipsoid\n\t{\n\t\tinner_depth 0.25\n\t\twidth 2\n\t}\n"
            "\taffector LinearForce\n\t{\n\t\tforce_vector 0 -1 0\n\t}\n"
            "\taffector ColourInterpolator\n\t{\n\t\ttime0 0\n\t\tcolour0 1 1 1 1\n\t\ttime1 1\n\t\tcolour1 0 0 0 0\n"
            "\t}\n}\n",
            "abstract particle_system Base\n{\n\tparticle_width $w\n\temitter Point\n\t{\n\t\tangle 30\n\t}\n}\n"
            "particle_system Derived : Base\n{\n\tset $w 2\n\taffector Scaler\n\t{\n\t\trate 0.5\n\t}\n}\n"};
}

bool fuzzRead(const std::string& bytes)
{
    return compileScript("fuzz.particle", bytes);
}

std::vector<std::string> fuzzFaultSeeds()
{
    return scriptFaultSeeds();
}

void fuzzMutate(std::string& bytes, std::mt19937_64& random)
{
    mutateScript(bytes, random);
}
