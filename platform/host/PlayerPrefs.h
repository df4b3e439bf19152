#pragma once
// The preference store: typed values by key in the file "prefs.txt" of the persistent data folder.
// Read on first use (and again when the folder changes); a line that cannot be read is logged and
// dropped, the others kept. Written by Save() and at quit by the owner.
#include <string>

namespace Host {

class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the file whole (through a temporary file flushed to the disk, so a failed write leaves
    // the old one and no temporary); returns false, with a warning logged, when it cannot.
    static bool Save();
    // Drops what is in memory; the next access reads the file again.
    static void Reload();

    static std::string FilePath();
};

}  // namespace Host
