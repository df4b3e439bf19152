#pragma once
// The ids raised through EventDispatcher. The comment on each id names its handler's arguments;
// the handler type follows from them (Act for none, Act<int> for one int, ...).

namespace Engine {

class EventDefine {
public:
    static constexpr int EVENT_DEFINE_NONE = 0;  // never raised

    // Start-up
    static constexpr int STR_SDK_LOGIN_INIT_SDK_COMPLETE = 101;         // Act
    static constexpr int STR_SDK_LOGIN_VERIFY_APP_VERSION_ERROR = 102;  // reserved
    static constexpr int STR_SDK_LOGIN_VERIFY_RES_VERSION_ERROR = 103;  // reserved
    static constexpr int STR_SDK_LOGIN_VERIFY_SUCCESS = 104;            // reserved
    static constexpr int STR_SDK_LOGIN_VERIFY_FAIL = 105;               // reserved

    // Battle
    static constexpr int STR_BATTLE_HERO_SELECTED = 201;                   // (bool picked, hero, position)
    static constexpr int STR_BATTLE_HERO_DRAG_ERROR = 202;                 // Act
    static constexpr int STR_BATTLE_HERO_CHECK_FOREVER_LINKED_LINE = 251;  // (int camp), right after 252
    static constexpr int STR_BATTLE_HERO_CHANGE_ACTIVE = 252;              // (int camp)
    static constexpr int STR_BATTLE_GUIDE_FLAG_ID = 253;                   // (int tutorial flag id)
    static constexpr int STR_BATTLE_CHANGE_CAMP_VIEW = 254;                // (int camp)

    // Hot update
    static constexpr int STR_UPDATE_SUCCESS = 301;            // Act
    static constexpr int STR_CHECK_UPDATE_FAIL = 302;         // (VersionManager error code)
    static constexpr int STR_CHECK_UPDATE_APP_SUCCESS = 303;  // (download address text)
    static constexpr int STR_CHECK_UPDATE_RES_SUCCESS = 304;  // (int package size)
    static constexpr int STR_CHECK_DOWNLOAD_PROGRESS = 305;   // (DownloadProgress)

    // Login resource panel, reserved
    static constexpr int STR_LOGIN_RES_PANEL_SHOW_LOADING = 601;
    static constexpr int STR_LOGIN_RES_PANEL_HIDE_LOADING = 602;
    static constexpr int STR_LOGIN_RES_PANEL_DECOMPRESS_FILE_SUCCESS = 603;
    static constexpr int STR_LOGIN_RES_PANEL_DECOMPRESS_FILE_FAIL = 604;
    static constexpr int STR_LOGIN_RES_PANEL_RESVERSION_UPDATE = 605;
    static constexpr int STR_LOGIN_RES_PANEL_NEW_VERSION_SUCCESS = 606;
};

}  // namespace Engine
