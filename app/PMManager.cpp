/*
 * Routes each console command by the kind of world that is running and gathers the figures for the
 * log viewer's panel. Init registers callbacks that enter through OnProcessPm for command text and
 * through ExtraInfo for the panel. In the lobby, text that matches no built-in prefix goes to the
 * Lua UI; in a battle it goes out over the connection that Link picks. The panel's rows live in
 * info_, which ExtraInfo empties and refills before returning a reference to it.
 */
#include "app/PMManager.h"

#include "app/LuaManager.h"
#include "app/UIGameClient.h"
#include "app/UIHelper.h"
#include "battle/BattleScene.h"
#include "battle/actors/Hero.h"
#include "battle/actors/HeroCollection.h"
#include "battle/actors/MonsterCollection.h"
#include "battle/actors/Pitfall.h"
#include "battle/actors/Puppet.h"
#include "battle/actors/Trajectory.h"
#include "battle/data/BattleDataMgr.h"
#include "battle/ports/ActorViews.h"
#include "engine/EngineLogger.h"
#include "engine/GameInstance.h"
#include "engine/battleworld/BattleEntity.h"
#include "engine/battleworld/BattleLogger.h"
#include "engine/world/World.h"
#include "imgui/LogViewer.h"
#include "lua/LuaState.h"
#include "net/battle/BattleLinkPort.h"
#include "util/StringFormat.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// substr clamps to the text's length, so a text shorter than the prefix compares unequal and
// nothing is read past its end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// lambda takes unsigned char because tolower is undefined for negative values, which a plain char
// may hold above 127.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The line with every occurrence of `part` taken out.
std::string Without(const std::string& line, std::string_view part) {
    std::string out;
    std::size_t from = 0;
    // Searching goes on behind the part just cut, so text that joins up across a cut is not
    // matched again. `part` must not be empty, or `from` would never advance.
    for (std::size_t at; (at = line.find(part, from)) != std::string::npos; from = at + part.size())
        out.append(line, from, at - from);
    out.append(line, from, std::string::npos);
    return out;
}

// A whole decimal number (an optional sign, then digits only), else 0.
int DecimalOrZero(std::string_view text) {
    int value = 0;
    const char* first = text.data();
    // from_chars accepts a minus sign but no plus, so the plus is stepped over by hand.
    if (!text.empty() && text.front() == '+') ++first;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    // The end test refuses trailing characters: "12" gives 12, "12a" gives 0. A number too large
    // for an int sets ec and gives 0 as well.
    return ec == std::errc() && end == text.data() + text.size() && first != end ? value : 0;
}

// A "kB" figure of /proc/self/status in bytes, 0 when it is not there.
std::uint64_t StatusBytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon must follow the key directly, so a key that is merely the beginning of a
        // longer name does not match.
        if (!StartsWith(line, key) || line.size() <= key.size() || line[key.size()] != ':') continue;
        std::istringstream in(line.substr(key.size() + 1));
        std::uint64_t kb = 0;
        in >> kb;
        // The extraction skips the padding and stops at the unit, so "2048 kB" gives 2048 * 1024 =
        // 2097152.
        return kb * 1024;
    }
    return 0;
}

std::string Fixed2(double value) {
    char buffer[64];
    // The largest value passed here is a 64-bit size in GB, about 17179869184.00, which is 14
    // characters and fits the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

}  // namespace

void PMManager::Init() {
    DebugGui::LogViewer* viewer = DebugGui::LogViewer::Find();
    if (!viewer) return;
    info_.clear();
    // The callbacks capture nothing and look the singleton up when they are called, so the viewer
    // keeps no pointer to this object.
    viewer->SetCommandHandler([](const std::string& text) { PMManager::Instance()->OnProcessPm(text); });
    viewer->SetActivateHandler([] {});
    viewer->SetExtraInfoProvider([] { return PMManager::Instance()->ExtraInfo(); });
}

Quor::IBattleLink& PMManager::Link() const {
    // A link set through SetBattleLink is held as a plain pointer and must outlive its use here;
    // setting null brings the program's link back.
    if (link_) return *link_;
    return NetDriver::BattleLinkPort::Program();
}

void PMManager::OnProcessPm(const std::string& text) {
    // Without a game instance or a world the command is dropped and nothing is logged.
    if (!Engine::GameInstance::HasInstance()) return;
    const Engine::World* world = Engine::GameInstance::Instance()->GetWorld();
    if (!world) return;
    switch (world->Context.worldType) {
        case Engine::WorldType::Lobby:
            if (StartsWith(text, "pwlax")) {
                UI::UIGameClient::StartGuideBattle(static_cast<int>(Quor::BattleType::GUIDE1));
            } else if (StartsWith(text, "dirbattle")) {
                UI::UIGameClient::StartDirectBattle();
            } else {
                UI::UIHelper::CallLuaFunc("CmdPMCommand", {LuaBind::LuaValue(text)});
            }
            break;
        case Engine::WorldType::Battle:
            if (StartsWith(text, "emoji")) {
                // "emoji 12" sends 12. A bare "emoji" lacks the space that Without looks for,
                // stays as it is and therefore sends 0.
                Link().SendExpression(DecimalOrZero(Without(text, "emoji ")));
            } else if (StartsWith(text, "battlelog")) {
                std::istringstream words(Without(text, "battlelog "));
                // Several layers may be named in one command and are logged in the order given;
                // other words are passed over.
                for (std::string word; words >> word;) {
                    if (EqualsIgnoringCase(word, "hero"))
                        Engine::BattleLogger::LogCurrentLayerInfo(static_cast<int>(Engine::RenderLayer::RL_Hero));
                    else if (EqualsIgnoringCase(word, "monster"))
                        Engine::BattleLogger::LogCurrentLayerInfo(static_cast<int>(Engine::RenderLayer::RL_Monster));
                }
            } else {
                SendBattlePM(text);
            }
            break;
        case Engine::WorldType::Battle_Direct: break;
    }
}

void PMManager::SendBattlePM(const std::string& text) { Link().SendBattlePM(text); }

const PMManager::InfoMap& PMManager::ExtraInfo() {
    // The returned reference is to this same vector, so a caller must not keep iterators or row
    // references across two calls.
    info_.clear();
    auto add = [this](std::string key, std::string value) { info_.emplace_back(std::move(key), std::move(value)); };
    // Memory: the process's peak resident size, the Lua heap, and the C heap as the allocator sees it.
    const struct mallinfo2 heap = ::mallinfo2();
    std::uint64_t luaUsed = 0, luaReserved = 0;
    // With no open Lua state both figures stay 0, so the two rows are still shown, as "0 B".
    if (UI::LuaManager::HasInstance())
        if (LuaBind::LuaState* lua = UI::LuaManager::Instance()->lua(); lua && lua->IsOpen()) {
            luaUsed = lua->memoryUsed();
            luaReserved = lua->memoryLimit();
        }
    add("Max Used Memory", GetDisplayByteLengthString(StatusBytes("VmHWM")));
    add(kLuaUsedKey, GetDisplayByteLengthString(luaUsed));
    add(kLuaReservedKey, GetDisplayByteLengthString(luaReserved));
    add("Used Heap Size", GetDisplayByteLengthString(heap.uordblks));
    add("Total Allocated Memory", GetDisplayByteLengthString(heap.uordblks + heap.hblkhd));
    add("Total Reserved Memory", GetDisplayByteLengthString(heap.arena + heap.hblkhd));

    // Entity and effect rows appear while a battle entity exists; the layer rows further down
    // depend on the scene instead.
    if (Engine::BattleEntity* world = Engine::BattleEntity::Instance()) {
        add("Entity Heroes", Util::ToText(world->Heroes().Count()));
        add("Entity Monsters", Util::ToText(world->Monsters().Count()));
        add("Entity Pitfalls", Util::ToText(world->Pitfalls().Count()));
        add("Entity Puppets", Util::ToText(world->Puppets().Count()));
        add("Entity Trajectories", Util::ToText(world->Trajectories().Count()));
        const Quor::IFxManager& fx = Quor::FxManager::Instance();
        add("FxManager Effects", Util::ToText(fx.PooledCount()));
        add("FxManager EffectInfos", fx.InfoText());
    }
    if (const Quor::BaseBattleScene* scene = Quor::BaseBattleScene::Current()) {
        const Quor::ISpriteRenderer* renderer = scene->Ports().renderer;
        for (int layer = 0; layer < Engine::RenderLayerCount; ++layer) {
            const char* name = Engine::RenderLayerName(layer);
            // A missing renderer and a layer with empty statistics end up with the same text.
            std::string statistics = renderer ? renderer->LayerStatistics(name) : std::string();
            add(name, statistics.empty() ? std::string("no renderer") : std::move(statistics));
        }
    }
    return info_;
}

std::string PMManager::GetDisplayByteLengthString(std::uint64_t size) {
    constexpr std::uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    // Each limit belongs to the larger unit: 1023 stays "1023 B" and 1024 becomes "1.00 KB". Bytes
    // are printed whole, the other units with two decimals.
    if (size < KB) return Util::ToText(size) + " B";
    if (size < MB) return Fixed2(static_cast<double>(size) / KB) + " KB";
    if (size < GB) return Fixed2(static_cast<double>(size) / MB) + " MB";
    return Fixed2(static_cast<double>(size) / GB) + " GB";
}
