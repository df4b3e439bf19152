/*
 * Answers the UI language from a cached copy once it has been resolved. The first GetLanguage
 * reads the settings store and, when that has no value, takes the system language and stores it
 * through SetLanguage. The game instance and its settings store must exist before either call.
 */
#include "engine/Localization.h"

#include "app/SDKManager.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/LocalDataManager.h"
#include "util/MainThread.h"

namespace Engine {

std::string Localization::GetLanguage() {
    QUOR_ASSERT_MAIN_THREAD("Localization::GetLanguage");
    if (m_bInitLanguage) return m_strLanguage;
    m_strLanguage = GameInstance::Instance()->LocalDataManager()->GetLocalDataStr(SET_LANGUAGE);
    if (m_strLanguage.empty()) {
        m_strLanguage = GetSystemLanguage();
        if (!m_strLanguage.empty()) SetLanguage(m_strLanguage);
    }
    // Set last, because SetLanguage above clears it.
    m_bInitLanguage = true;
    return m_strLanguage;
}

void Localization::SetLanguage(const std::string& language) {
    QUOR_ASSERT_MAIN_THREAD("Localization::SetLanguage");
    m_strLanguage = language;
    GameInstance::Instance()->LocalDataManager()->AddLocalData(SET_LANGUAGE, language, true);
    // Makes the next GetLanguage read the store again.
    m_bInitLanguage = false;
}

std::string Localization::GetSystemLanguage() {
    const auto culture = GameInstance::Instance()->SDKManager()->CurrentCultureName();
    EngineLogger::LogWarningFormat("GetSystemLanguage {0}", culture.value_or(""));
    return "zh-Hant";
}

}  // namespace Engine
