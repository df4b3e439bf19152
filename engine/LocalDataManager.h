#pragma once
// The player's settings: text keys and values kept in key order, persisted as "Setting.ltr" in the
// persistent data folder. Main thread only.
#include "engine/LocalData.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Engine {

// Key order for the store and the file: letters compare case-insensitively first (with punctuation
// before digits before letters before other bytes), then lower case before upper case at the first
// position that differs only in case, then byte order. It stands in for an invariant culture-aware
// comparison of the texts that settings keys hold.
struct SettingKeyLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

class LocalDataManager {
public:
    static constexpr const char* STR_SETTING_FILE = "Setting.ltr";
    static constexpr int DEFAULT_SYNC_TIME_INTERVAL = 120;  // seconds

    // The manager constructed last; cleared when that one is destroyed.
    static inline LocalDataManager* Instance = nullptr;

    LocalDataManager();
    ~LocalDataManager();
    LocalDataManager(const LocalDataManager&) = delete;
    LocalDataManager& operator=(const LocalDataManager&) = delete;

    // Sets the folder to the persistent data folder and loads the file.
    void Init();

    // Adds every entry of the file whose key the store does not hold yet; a missing file does nothing.
    // Failures are logged at WARNING.
    void LoadSetting();
    // Replaces the file with all entries; on success the store counts as unchanged. A failed write
    // is logged at WARNING, keeps the old file and leaves the store marked as changed.
    void SaveSetting();

    bool AddLocalData(const std::string& strKey, const std::string& strValue) {
        return AddLocalData(strKey, strValue, false);
    }
    bool AddLocalData(const std::string& strKey, const std::string& strValue, bool bRightNowSave);
    // The value of the key, or "" when it has none (no entry is created).
    std::string GetLocalDataStr(std::string_view strKey) const;
    // Empties the store and marks it unchanged; the file stays until the next save.
    void Clear();
    // The periodic save: when changed and the whole seconds since the engine started are a multiple
    // of DEFAULT_SYNC_TIME_INTERVAL.
    void Tick();

    // The clock Tick reads: seconds since the engine started. The default counts from the first use
    // of this class; the game instance installs the engine's clock, tests a clock of their own.
    using TimeSource = std::function<double()>;
    static void SetTimeSource(TimeSource source);

    std::string m_strLocalDataDir;  // the folder of the file; "" until Init (or the game instance) sets it
    std::map<std::string, LocalData, SettingKeyLess> m_mapData;
    bool m_bChange = false;  // changed since the last save or clear
};

}  // namespace Engine
