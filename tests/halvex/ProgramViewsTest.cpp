// The rules over the client's own JSON views of the loaded tables and terrain play the same battle as
// over the views the tools build from Configs/.
#include "app/SDKManager.h"
#include "battle/data/JsonAdapter.h"
#include "config/ConfigDataGroupBase.h"
#include "config/TableFixture.h"
#include "halvex/RulesFixture.h"
#include "host/Application.h"
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

TEST(ProgramViewsTest, TheClientsViewsPlayTheSameBattle) {
    Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
    Engine::SDKManager sdk;
    sdk.Init();
    Engine::ConfigDataGroupBase::DisposeAll();

    // Filled under the same names the rules ask for, so `play` can take it in place of the built
    // data.
    HalvexTools::GameData client;
    for (const char* name :
         {"modebase.json", "hero.json", "heroproduce.json", "skill.json", "state.json", "monster.json",
          "monstergroup.json", "monsterwave.json", "pvpboss.json", "pvemonsterhpsp.json", "pvpmonsterhpsp.json",
          "survivalmodephases.json", "survivalmodehpsp.json", "intensify.json", "global.json", "PVPMap1.json",
          "PVEMap1.json"}) {
        const std::optional<std::string> answer = Quor::JsonAdapter::GetJsonContent(name);
        ASSERT_TRUE(answer) << name;
        client.Set(name, *answer);
    }
    Engine::ConfigDataGroupBase::DisposeAll();

    // Returns a hash of all lines, which stands for the whole battle in the comparison.
    auto play = [](const HalvexTools::GameData& data, int type) {
        Testing::RulesBattle b(type, data);
        EXPECT_TRUE(b.battle);
        // Two failed creations would both give 0 and compare equal; the expectation above is what
        // reports them.
        if (!b.battle) return std::uint64_t{0};
        HalvexTools::AutoPlayer p1(101, 0, 10, 1), p2(102, 1, 12, 3);
        b.Open(HalvexTools::DefaultRoster(5, type == 2 ? 1 : 2));
        while (b.frame < 1500 && !b.battle->Ended()) {
            // Taken before the operations, so the players also observe lines that an operation
            // produces at once. The lines from Open are not shown to them.
            const std::size_t seen = b.lines.size();
            std::vector<HalvexTools::TimedOp> ops;
            // Tick raises the frame only later, so the plan is made for frame + 1, the same frame
            // that Op stamps.
            p1.Plan(b.frame + 1, ops);
            p2.Plan(b.frame + 1, ops);
            for (const auto& op : ops) b.Op(op.user, op.action, op.data1, op.data2);
            b.Tick();
            for (std::size_t i = seen; i < b.lines.size(); ++i) {
                p1.Observe(b.lines[i]);
                p2.Observe(b.lines[i]);
            }
        }
        // Keeps two nearly empty battles from passing as equal.
        EXPECT_GT(b.lines.size(), 1000u);
        return HalvexTools::HashLines(b.lines);
    };
    // Each battle type is played once over each data source, with the same seed and players, so a
    // differing hash comes from the data.
    for (int type : {1, 2, 1000}) EXPECT_EQ(play(client, type), play(Testing::BuiltGameData(), type)) << type;
}

}  // namespace
