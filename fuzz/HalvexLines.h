#pragma once
// Shared by the battle library's fuzz targets: the game data once, and the check that every command
// line the rules send is well formed with its field count.
#include "halvex/rules/Battle.h"
#include "tools/HalvexData.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace FuzzHalvex {

// The game's tables and terrain as the rules ask for them, loaded once.
inline const HalvexTools::GameData& Data() {
    static const HalvexTools::GameData data = [] {
        HalvexTools::GameData loaded;
        std::string error;
        if (!loaded.Load(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data" / "Configs", &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return loaded;
    }();
    return data;
}

inline const HalvexRules::Tables& Tables(int battleType) {
    static std::map<int, HalvexRules::Tables> loaded;
    auto it = loaded.find(battleType);
    if (it != loaded.end()) return it->second;
    const HalvexTools::GameData& data = Data();
    HalvexRules::Tables t;
    if (!HalvexRules::LoadTables(
            battleType, [&data](const char* n) { return data.Get(n); }, [](const std::string&) {}, t))
        std::abort();
    return loaded.emplace(battleType, std::move(t)).first->second;
}

// Aborts on a line that is not "int,int,int..." with the field count of its command.
inline void CheckLine(const char* line, std::uint32_t len) {
    static const std::map<int, std::pair<int, int>> counts = {
        {1, {8, 8}},  {2, {7, 7}},  {3, {7, 7}},  {4, {5, 5}},  {5, {4, 4}},  {6, {7, 7}},  {21, {7, 7}},
        {22, {4, 4}}, {23, {9, 9}}, {24, {5, 5}}, {27, {4, 4}}, {28, {4, 4}}, {29, {7, 7}}, {41, {11, 11}},
        {44, {3, 3}}, {45, {4, 4}}, {47, {5, 5}}, {61, {4, 6}}, {62, {4, 4}}, {63, {3, 3}}, {64, {3, 3}},
        {66, {3, 3}}, {67, {5, 5}}, {68, {3, 3}}, {69, {3, 3}},
    };
    if (line[len] != '\0') std::abort();
    int fields = 1;
    bool digit = false;
    for (std::uint32_t i = 0; i < len; ++i) {
        const char c = line[i];
        if (c == ',') {
            if (!digit) std::abort();
            ++fields;
            digit = false;
        } else if (c == '-') {
            if (digit || i + 1 == len) std::abort();
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            std::abort();
        }
    }
    if (!digit) std::abort();
    const auto it = counts.find(std::atoi(line));
    if (it == counts.end() || fields < it->second.first || fields > it->second.second) std::abort();
}

}  // namespace FuzzHalvex
