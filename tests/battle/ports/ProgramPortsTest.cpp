// The program's ports as the actors reach them: Lua commands arrive at the Lua UI with every argument
// kind (an integer array as a sequence table), sound effects at the sound manager, and the effect pool
// keeps nothing while no pool is built.
#include "battle/ports/ProgramPorts.h"

#include "app/SoundManager.h"
#include "app/UIGameClient.h"
#include "battle/ports/ActorViews.h"
#include "battle/ports/LuaCommandSink.h"
#include "common/EngineFrame.h"
#include "engine/GameInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sends calls through the program's real ports and checks where they land. The constructor
// installs a Lua UIManager whose Command appends each call as text to the global sent, then starts
// the client and makes ports the running set; Sent() reads the text back. One test issues commands
// through LuaCommandSink, the other calls the sound port and the effect manager directly.
class ProgramPortsTest : public Testing::EngineFrame {
protected:
    ProgramPortsTest() {
        // Each command as "name(kind value;...)", a table as "{kind value,...}".
        Lua(R"(
            sent = ''
            local function text(v)
                if type(v) == 'table' then
                    local parts = {}
                    for i = 1, #v do parts[i] = math.type(v[i]) .. ' ' .. tostring(v[i]) end
                    return '{' .. table.concat(parts, ',') .. '}'
                end
                return (math.type(v) or type(v)) .. ' ' .. tostring(v)
            end
            UIManager = { Command = function(name, ...)
                local parts = {}
                for i, v in ipairs({...}) do parts[i] = text(v) end
                sent = sent .. name .. '(' .. table.concat(parts, ';') .. ')'
            end })");
        client.StartUp();
        Quor::SetRunningPorts(&ports);
    }
    // The running ports were set by address and the member dies right after this body, so the
    // pointer is withdrawn first.
    ~ProgramPortsTest() override { Quor::SetRunningPorts(nullptr); }
    std::string Sent() const { return UI::LuaManager::Instance()->lua()->GetValue("sent").ToText(); }

    UI::UIGameClient client;
    Quor::BattleScenePorts ports = Quor::ProgramPorts();
};

TEST_F(ProgramPortsTest, LuaCommandsReachTheLuaUiWithEveryArgumentKind) {
    struct Case {
        const char* name;
        std::vector<Quor::LuaArg> args;
        const char* sent;
    };
    // The empty array must still arrive as a table, so that the 4 after it stays the second
    // argument. 1.5 is exact in binary, so its text is the same after the trip from float to Lua
    // number.
    const Case cases[] = {
        {"CmdRefreshHeroCount", {std::vector<int>{2, 0, -1}}, "CmdRefreshHeroCount({integer 2,integer 0,integer -1})"},
        {"CmdRefreshHeroCount", {std::vector<int>{}, 4}, "CmdRefreshHeroCount({};integer 4)"},
        {"CmdShowBattleLife", {7, true}, "CmdShowBattleLife(integer 7;boolean true)"},
        {"CmdBattleLoadFailed", {1.5f, std::string("no map")}, "CmdBattleLoadFailed(float 1.5;string no map)"},
        {"CmdDisplayBossCd", {}, "CmdDisplayBossCd()"},
    };
    for (const Case& c : cases) {
        // Command appends, so without this reset the second case would read the first call's text
        // before its own.
        Lua("sent = ''");
        Quor::LuaCommandSink::Call(c.name, c.args);
        EXPECT_EQ(Sent(), c.sent);
    }
}

TEST_F(ProgramPortsTest, SoundEffectsReachTheSoundManagerAndNoEffectIsKept) {
    Engine::SoundManager* sound = Engine::GameInstance::Instance()->SoundManager();
    sound->Init();
    // Compared as a difference, so the test doesn't depend on the count Init leaves.
    const int before = sound->EffectCount();
    ports.sound->PlayEffect(31);
    EXPECT_EQ(sound->EffectCount(), before + 1);
    EXPECT_EQ(sound->LastEffect(), 31);

    // Repeated so that a first call that quietly built a pool would show up in the later ones.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Quor::FxManager::Instance().CreatePlay("fx/hit", {}, false, true, Engine::RenderLayer::RL_Effect),
                  nullptr);
}

}  // namespace
