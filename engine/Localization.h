#pragma once
// The player's UI language, kept in the settings under "CSLanguage"; on a first start taken from
// the system. Main thread only.
#include <string>

namespace Engine {

class Localization {
public:
    static constexpr const char* SET_LANGUAGE = "CSLanguage";

    static std::string GetLanguage();
    // Stores the language and saves the settings file at once.
    static void SetLanguage(const std::string& language);
    // Logs the system's culture name; the UI ships one language, so the answer is always "zh-Hant".
    static std::string GetSystemLanguage();

private:
    static inline std::string m_strLanguage;
    static inline bool m_bInitLanguage = false;
};

}  // namespace Engine
