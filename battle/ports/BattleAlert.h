#pragma once
// The full-screen alert overlay and the HUD texts as the battle asks for them: the running ports'
// (`BattleScenePorts::alert`, `::hud`) play them, none drops them. Main thread only.
#include "host/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quor {

class IBattleAlert {
public:
    virtual ~IBattleAlert() = default;
    // Starts the post process of that name with its argument ("BloodAlert", 1.5).
    virtual void AddPostProcess(std::string_view name, float arg) = 0;
};

class BattleAlert {
public:
    static void AddPostProcess(std::string_view name, float arg);
};

class RecordingBattleAlert : public IBattleAlert {
public:
    struct Entry {
        std::string name;
        float arg;
    };
    void AddPostProcess(std::string_view name, float arg) override { entries.push_back({std::string(name), arg}); }
    std::vector<Entry> entries;
};

// The floating HUD texts the battle logic starts (the energy gain over a cell).
class IBattleHud {
public:
    virtual ~IBattleHud() = default;
    virtual void ShowText(std::string_view text, const Host::Vector3& position) = 0;
};

class BattleHud {
public:
    static void ShowText(std::string_view text, const Host::Vector3& position);
};

class RecordingBattleHud : public IBattleHud {
public:
    struct Entry {
        std::string text;
        Host::Vector3 position;
    };
    void ShowText(std::string_view text, const Host::Vector3& position) override {
        entries.push_back({std::string(text), position});
    }
    std::vector<Entry> entries;
};

}  // namespace Quor
