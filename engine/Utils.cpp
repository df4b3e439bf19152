#include "engine/Utils.h"

#include "engine/NativeLibrary.h"
#include "halvex/Halvex.h"
#include "zeb/Zeb.h"

namespace Engine {
namespace {

NativeEntry<ToolSet_InitRandSeed_t> g_initRandSeed(NativeLibrary::Halvex(), "ToolSet_InitRandSeed");
NativeEntry<ToolSet_GetRand_t> g_getRand(NativeLibrary::Halvex(), "ToolSet_GetRand");
NativeEntry<ToolSet_RandDiscard_t> g_randDiscard(NativeLibrary::Halvex(), "ToolSet_RandDiscard");
NativeEntry<TOOLUnCompress_t> g_unCompress(NativeLibrary::Zeb(), "TOOLUnCompress");

}  // namespace

void Utils::ToolSet_InitRandSeed(int seed) {
    if (auto fn = g_initRandSeed.Get()) fn(seed);
}

int Utils::ToolSet_GetRand(int max) {
    auto fn = g_getRand.Get();
    return fn ? fn(max) : 0;
}

void Utils::ToolSet_RandDiscard(int value) {
    if (auto fn = g_randDiscard.Get()) fn(value);
}

int Utils::TOOLUnCompress(const std::string& zipPath, const std::string& outDir) {
    auto fn = g_unCompress.Get();
    return fn ? fn(zipPath.c_str(), outDir.c_str()) : -1;
}

}  // namespace Engine
