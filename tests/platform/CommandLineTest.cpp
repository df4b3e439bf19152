/*
 * Checks how command line arguments become options, which inputs are refused, and what applying
 * the options does to the application's folders. Parsing reports trouble through the error text of
 * its result, so the tests look at that text and expect no exception. Applying changes state
 * shared by the whole process, so the test that does it puts the data folder back.
 */
#include "host/CommandLine.h"

#include "host/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLineTest, Options) {
    const auto o = Host::CommandLine::Parse({"--data", "/tmp/d", "--packaged", "/tmp/p", "--frames", "12"});
    EXPECT_TRUE(o.error.empty());
    EXPECT_EQ(o.dataPath, "/tmp/d");
    EXPECT_EQ(o.packagedPath, "/tmp/p");
    EXPECT_EQ(o.frames, 12);
    EXPECT_FALSE(o.help);
    EXPECT_TRUE(Host::CommandLine::Parse({"--help"}).help);
    // Zero stands for no frame limit given, which is why an explicit "--frames 0" is refused
    // below.
    EXPECT_EQ(Host::CommandLine::Parse({}).frames, 0);

    const auto drawing = Host::CommandLine::Parse({"--headless", "--screenshot", "/tmp/s.png", "--frames", "2"});
    EXPECT_TRUE(drawing.error.empty());
    EXPECT_TRUE(drawing.headless);
    EXPECT_EQ(drawing.screenshot, "/tmp/s.png");
    EXPECT_FALSE(Host::CommandLine::Parse({}).headless);

    const auto direct = Host::CommandLine::Parse({"--direct-battle", "127.0.0.1:15105"});
    EXPECT_TRUE(direct.error.empty());
    EXPECT_EQ(direct.directBattleHost, "127.0.0.1");
    EXPECT_EQ(direct.directBattlePort, 15105);
    EXPECT_TRUE(Host::CommandLine::Parse({}).directBattleHost.empty());
    EXPECT_EQ(Host::CommandLine::Parse({"--play", "two.play"}).playScript, "two.play");
}

TEST(CommandLineTest, BadInputIsAnError) {
    // These cover missing values, trailing characters and numbers just outside their range: port
    // 65536 is one above the largest 16-bit value, and the 20-digit frame count does not fit in 64
    // bits.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-1"},
        {"--frames", "3x"},
        {"--frames", ""},
        {"--data"},
        {"--bogus"},
        {"--frames", "99999999999999999999"},
        {"--screenshot"},
        {"--direct-battle", "127.0.0.1"},
        {"--direct-battle", ":15105"},
        {"--direct-battle", "h:0"},
        {"--direct-battle", "h:65536"},
        {"--direct-battle", "h:12x"},
        {"--direct-battle", "h:"},
        {"--play"},
    };
    for (const auto& args : cases) {
        const auto o = Host::CommandLine::Parse(args);
        // The second argument is printed only when there is one, since cases such as "--data"
        // alone have no args[1].
        EXPECT_FALSE(o.error.empty()) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    }
}

TEST(CommandLineTest, ApplySetsTheFolders) {
    const std::string previous = Host::Application::persistentDataPath();
    const std::string dir = previous + "/cmdline";
    Host::CommandLine::Parse({"--data", dir, "--packaged", "/opt/quor/data"}).Apply();
    EXPECT_EQ(Host::Application::persistentDataPath(), dir);
    EXPECT_EQ(Host::Application::streamingAssetsPath(), "/opt/quor/data");
    // The two folders differ when their option is absent: the data folder keeps its value, but the
    // packaged folder returns to its default.
    Host::CommandLine::Parse({}).Apply();
    EXPECT_EQ(Host::Application::persistentDataPath(), dir);  // no option keeps what is set
    EXPECT_EQ(Host::Application::streamingAssetsPath(), Host::CommandLine::DefaultPackagedPath());
    Host::Application::SetPersistentDataPath(previous);
}

}  // namespace
