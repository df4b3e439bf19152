#pragma once
// A static toolbox of the engine core, exported to the Lua UI.
#include <string>

namespace Engine {

class Utils {
public:
    // The battle random generator of the native battle library.
    static void ToolSet_InitRandSeed(int seed);
    static int ToolSet_GetRand(int max);
    static void ToolSet_RandDiscard(int value);

    // Unpacks the zip archive at zipPath into outDir; the native result unchanged (negative: failed).
    static int TOOLUnCompress(const std::string& zipPath, const std::string& outDir);
};

}  // namespace Engine
