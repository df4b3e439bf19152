// The program itself, run as a child process the way scripts/run starts it.
#include "app/SDKManager.h"
#include "app/VersionManager.h"
#include "common/LogCapture.h"
#include "common/TestOutput.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ConfigTableRegistry.h"
#include "host/Application.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The /proc/self/exe link names the running test binary, so the program is looked for beside it
// whatever the working directory is. It reads a Linux path and throws where that link is missing.
std::filesystem::path Program() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quor_client";
}

// Gives each test a data folder named after the test, so that the settings one child run saves are
// not seen by another. The constructor only clears the folder: a test that puts a file there
// itself has to create it first. Nothing removes it afterwards, so the last run's files stay until
// the test runs again.
class MainTest : public ::testing::Test {
protected:
    MainTest() {
        data = std::filesystem::path(Host::Application::persistentDataPath()) /
               ("main-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A Setting.ltr left by an earlier run would satisfy the exists checks even if the child
        // saved nothing. Removing a folder that is not there is no error.
        std::filesystem::remove_all(data);
    }
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so no test tries to start
        // a missing program.
        if (!std::filesystem::exists(Program())) GTEST_SKIP() << "quor_client is not built";
    }
    std::filesystem::path data;
};

// Reads the child's output line by line until `stop` returns true or the output ends.
template <class Stop>
std::string ReadUntil(FILE* out, Stop stop) {
    // Each line is added before `stop` sees it, so the matching line is part of the result. fgets
    // returns at most 4095 characters, so a longer line reaches `stop` in pieces.
    std::string all;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
        all += line;
        if (stop(std::string(line))) break;
    }
    return all;
}

TEST_F(MainTest, AWindowLessRunOfSomeFramesStartsUpAndQuitsSavingTheSettings) {
    // popen hands over standard output only, so 2>&1 is what brings the error stream into the log.
    // The quotes keep a data path with spaces one argument.
    const std::string command = Program().string() + " --data '" + data.string() + "' --frames 8 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    // A `stop` that is never true reads until the child closes its output. Closing the pipe
    // earlier could end a child that is still writing with SIGPIPE.
    const std::string log = ReadUntil(out, [](const std::string&) { return false; });
    const int status = ::pclose(out);
    // The status is that of the shell popen starts. If the shell outlives a crashed child it exits
    // with 128 plus the signal number, 139 for a segmentation fault, which the zero check below
    // then catches.
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    std::size_t at = 0;
    for (const char* step : {"EngineLauncher: start up", "TipStep: Decompress File", "TipStep: Update Resource",
                             "TipStep: Init Lua", "TipStep: Load Language", "TipStep: Load CommonRes",
                             "TipStep: All Step Done", "EngineLauncher: quit", "Quit after the frames"}) {
        // Each search begins where the previous step was found, so the steps must appear in this
        // order and not merely be present.
        const std::size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << log;
        at = found;
    }
    EXPECT_TRUE(std::filesystem::exists(data / "Setting.ltr"));
    EXPECT_TRUE(std::filesystem::exists(data / "prefs.txt"));
}

TEST_F(MainTest, BadOptionsPrintTheUsageAndFail) {
    const std::string command = Program().string() + " --frames none 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    const std::string log = ReadUntil(out, [](const std::string&) { return false; });
    const int status = ::pclose(out);
    ASSERT_TRUE(WIFEXITED(status));
    // 2 is the code for bad options, which tells this case from the 127 a shell returns when it
    // cannot find the program.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(log.find("usage: quor_client"), std::string::npos);

    // A play script that cannot be read starts nothing.
    const std::string play = (data / "bad.play").string();
    // The fixture removed this folder and ofstream does not create one. Without this the script
    // would not exist, and the child would fail for another reason than its second line.
    std::filesystem::create_directories(data);
    std::ofstream(play) << "lua x = 1\nfly away\n";
    FILE* bad = ::popen((Program().string() + " --headless --play " + play + " 2>&1").c_str(), "r");
    ASSERT_NE(bad, nullptr);
    const std::string badLog = ReadUntil(bad, [](const std::string&) { return false; });
    const int badStatus = ::pclose(bad);
    ASSERT_TRUE(WIFEXITED(badStatus));
    EXPECT_EQ(WEXITSTATUS(badStatus), 2);
    EXPECT_NE(badLog.find("line 2"), std::string::npos) << badLog;
    EXPECT_EQ(badLog.find("EngineLauncher: start up"), std::string::npos) << badLog;
}

// Uses fork and exec instead of popen because the signal has to go to the program's own process
// id, which popen does not give.
TEST_F(MainTest, AnInterruptQuitsCleanly) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Both strings are built before the fork, so the child allocates no memory between fork and
    // exec.
    const std::string program = Program().string();
    const std::string dataArg = data.string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test runner. Either execl replaces it, and the alarm
    // stays set across that, or _exit ends it without flushing stdio buffers copied from the
    // parent.
    if (child == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::alarm(60);  // bounds the child should the interrupt be lost
        ::execl(program.c_str(), program.c_str(), "--data", dataArg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent's write end had to be closed first: while it is open, reading never reaches the
    // end of the output. From here the stream owns the read end, and fclose closes it.
    FILE* out = ::fdopen(pipeFds[0], "r");
    ASSERT_NE(out, nullptr);
    // Interrupt once the start-up has finished its steps.
    std::string log =
        ReadUntil(out, [](const std::string& l) { return l.find("TipStep: All Step Done") != std::string::npos; });
    ::kill(child, SIGINT);
    // Goes on with the same stream, so lines it had already buffered are kept. Reading to the end
    // before waiting also keeps the child from blocking on a full pipe.
    log += ReadUntil(out, [](const std::string&) { return false; });
    std::fclose(out);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by SIGINT's default action or by its alarm fails here. Only one that handled
    // the interrupt and exited by itself reaches the exit code check.
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("EngineLauncher: quit"), std::string::npos) << log;
    EXPECT_NE(log.find("Quit on request"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(data / "Setting.ltr"));
}

}  // namespace

TEST_F(MainTest, AHeadlessRunWritesItsLastFrameAsPng) {
    const auto png = data / "last.png";
    // The picture goes into the data folder, which the fixture has removed, so it is made before
    // the run.
    std::filesystem::create_directories(data);
    const std::string command = Program().string() + " --data '" + data.string() +
                                "' --headless --frames 3 --screenshot '" + png.string() + "' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    const std::string log = ReadUntil(out, [](const std::string&) { return false; });
    const int status = ::pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    ASSERT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("Screenshot " + png.string()), std::string::npos) << log;

    // A PNG of the design size: the signature, then the IHDR chunk's big-endian width and height.
    FILE* file = std::fopen(png.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, which puts the width
    // at offset 16 and the height at 20. 24 bytes therefore end just after the height.
    unsigned char head[24] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    ASSERT_EQ(got, sizeof head);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, head));
    // For a width of 1080 the four bytes are 0, 0, 4 and 56: 4 * 256 + 56.
    auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    EXPECT_EQ(be32(16), 1080);
    EXPECT_EQ(be32(20), 1920);
}

// The battle sandbox in place of the start-up sequence: no launcher, no server; its panel is drawn.
TEST_F(MainTest, TheSandboxRunsInPlaceOfTheStartUpSequence) {
    const auto png = Testing::OutputFolder() / "sandbox.png";
    // This folder is not cleared by the fixture, so a picture from an earlier run would otherwise
    // pass the size check.
    std::filesystem::remove(png);
    const std::string command = Program().string() + " --data '" + data.string() +
                                "' --sandbox battle --headless --frames 20 --screenshot '" + png.string() + "' 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    const std::string log = ReadUntil(out, [](const std::string&) { return false; });
    const int status = ::pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_EQ(log.find("EngineLauncher: start up"), std::string::npos) << log;
    EXPECT_EQ(log.find("Sandbox: terrain"), std::string::npos) << log;
    // file_size throws when the file is missing, which also fails the test.
    EXPECT_TRUE(std::filesystem::file_size(png) > 0) << log;

    FILE* bad = ::popen((Program().string() + " --sandbox nothing 2>&1").c_str(), "r");
    ASSERT_NE(bad, nullptr);
    const std::string usage = ReadUntil(bad, [](const std::string&) { return false; });
    const int badStatus = ::pclose(bad);
    ASSERT_TRUE(WIFEXITED(badStatus));
    EXPECT_EQ(WEXITSTATUS(badStatus), 2);
    EXPECT_NE(usage.find("--sandbox needs a sandbox name"), std::string::npos) << usage;
}

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Without --packaged the program reads its packaged data from the folder the build installs beside
// it: the tables are there, every file of it is found by the packaged-file loader, and a table loads.
TEST_F(MainTest, WithoutAnOptionThePackagedDataIsWhatTheBuildInstalled) {
    const std::string command = Program().string() + " --data '" + data.string() + "' --frames 1 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    const std::string log = ReadUntil(out, [](const std::string&) { return false; });
    const int status = ::pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    ASSERT_EQ(WEXITSTATUS(status), 0) << log;
    const std::string marker = "packaged data ";
    const std::size_t at = log.find(marker);
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t end = log.find('\n', at);
    // The path is the text between the marker and the end of its line. Without a newline `end` is
    // npos, and substr cuts the oversized count down to the rest of the log.
    const std::filesystem::path packaged = log.substr(at + marker.size(), end - at - marker.size());
    EXPECT_EQ(packaged, Program().parent_path() / "data");
    ASSERT_TRUE(std::filesystem::is_directory(packaged / "Configs")) << packaged;

    // The path belongs to the whole test process, so the old one is kept and put back at the end.
    const std::string previous = Host::Application::streamingAssetsPath();
    Host::Application::SetStreamingAssetsPath(packaged.string());
    Engine::SDKManager sdk;
    sdk.Init();
    auto* versions = Util::TSingleton<Engine::VersionManager>::Instance();
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(packaged)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // The loader takes names relative to the packaged folder: data/Configs/A.bin is asked for
        // as Configs/A.bin.
        const std::string relative = std::filesystem::relative(entry.path(), packaged).string();
        const auto bytes = versions->ReadFileAllBytes(relative);
        ASSERT_TRUE(bytes.has_value()) << relative;
        EXPECT_EQ(*bytes, ReadWhole(entry.path())) << relative;
    }
    // An empty folder would pass the loop above without checking anything; this demands at least
    // as many files as there are registered tables.
    EXPECT_GE(files, static_cast<int>(Engine::ConfigTableRegistry::All().size()));
    for (const auto& entry : Engine::ConfigTableRegistry::All())
        EXPECT_TRUE(versions->ReadFileAllBytes("Configs/" + std::string(entry.tableName) + ".bin").has_value())
            << entry.tableName;
    {
        Testing::LogCapture logs;
        // Disposing first makes the table load from the folder set above instead of reusing a
        // group loaded earlier. The second disposal keeps this folder's data from the tests that
        // follow.
        Engine::ConfigDataGroupBase::DisposeAll();
        EXPECT_GT(Engine::ConfigDataGroup<Config::ConfigGlobalUnit>::Instance()->Count(), 0);
        EXPECT_EQ(logs.Count(Host::LogType::Error), 0);
        Engine::ConfigDataGroupBase::DisposeAll();
    }
    Host::Application::SetStreamingAssetsPath(previous);
}
