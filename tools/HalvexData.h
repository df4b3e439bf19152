#pragma once
// The files the battle rules ask for, for programs that run the rules without the client: the JSON
// views of the tables built from Configs/<Table>.bin and the terrain files of Configs/Terrain/.
#include <filesystem>
#include <map>
#include <string>

namespace HalvexTools {

class GameData {
public:
    // False, with the reason in `error`, when a table or terrain file cannot be read.
    bool Load(const std::filesystem::path& configsDir, std::string* error);
    // The answer for a requested name (tables matched in lower case, terrain files as named), or null.
    const char* Get(const char* name) const;
    // Replaces or removes (empty optional) one answer; for tests of bad data.
    void Set(const std::string& name, const std::string& text) { files_[name] = text; }
    void Remove(const std::string& name) { files_.erase(name); }

private:
    std::map<std::string, std::string> files_;
};

}  // namespace HalvexTools
