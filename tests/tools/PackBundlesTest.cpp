// The packer the build runs, run here on small content folders of the test's own.
#include "host/Application.h"
#include "host/AssetBundle.h"
#include "host/Screenshot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The status is what pclose returns, so 0 means the packer exited with code 0. It stays -1 when
// the process could not be started.
struct PackRun {
    int status;
    std::string output;
};

class PackBundlesTest : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests do not share files. It is removed before use as
    // well as afterwards, since a run that was killed leaves its folder behind.
    PackBundlesTest() {
        root = fs::path(Host::Application::persistentDataPath()) /
               ("pack-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "shaders/test");
        Write(root / "shaders/test/Flat.vert", "#version 330 core\nvoid main() {}\n");
        Write(root / "shaders/test/Flat.frag", "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
        // Four pixels for a 2 by 2 image, the exact size of the "dot" rectangle in atlas.json.
        std::vector<Host::Color32> red(4, Host::Color32(255, 0, 0, 255));
        Write(root / "src/atlas.png", Host::Screenshot::EncodePng(2, 2, red));
        Write(root / "src/atlas.json", R"({"texture":"tex","sprites":[{"name":"dot","rect":[0,0,2,2]}]})");
        Write(root / "src/shadow.json", R"({"shader":"test/Flat"})");
    }
    ~PackBundlesTest() override { fs::remove_all(root); }

    // Creates missing parent folders first, because ofstream does not. The stream is a temporary
    // that closes at the end of its statement, so the bytes are on file before the packer is
    // started.
    static void Write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A model folder of one bundle "a.bin" holding the atlas and the given prefab.
    PackRun Pack(const std::string& prefab) {
        // The same two source files are overwritten on each call, so a test can pack several
        // prefabs in turn within one folder.
        Write(root / "src/prefab.json", prefab);
        Write(root / "src/model.json", R"({"folder":"android/model","manifest":"model","bundles":{
            "base.bin":{"assets":[{"name":"tex","type":"texture","file":"atlas.png"},
                                  {"name":"atlas","type":"spriteset","file":"atlas.json"},
                                  {"name":"shadow","type":"material","file":"shadow.json"}]},
            "a.bin":{"dependencies":["base.bin"],"assets":[{"name":"thing","type":"prefab","file":"prefab.json"}]}}})");
        // The packer is expected beside the test executable, so it has to be built into the same
        // folder.
        const fs::path tool = fs::canonical("/proc/self/exe").parent_path() / "quor_pack";
        // Standard error is merged into standard output, because popen hands back only the latter
        // and the tests look for error messages in it.
        const std::string command = "'" + tool.string() + "' '" + (root / "out").string() + "' '" +
                                    (root / "shaders").string() + "' '" + (root / "src/model.json").string() + "' 2>&1";
        PackRun run{-1, {}};
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return run;
        std::array<char, 256> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
        // Reached only after fgets has seen the end of the output. pclose then waits for the
        // process and yields its status.
        run.status = ::pclose(pipe);
        return run;
    }
    fs::path root;
};

// The manifest is itself an asset in a bundle, found at the folder and manifest name given in
// model.json. "shader/shader.bin" is not listed in model.json: the packer adds it from the shaders
// folder passed on the command line.
TEST_F(PackBundlesTest, GoodContentPacksWithItsManifestAndShaders) {
    const PackRun run = Pack(R"({"name":"thing","components":[{"type":"SpriteRenderer","sprite":"atlas/dot"}]})");
    ASSERT_EQ(run.status, 0) << run.output;
    auto manifestBundle = Host::AssetBundle::LoadFromFile((root / "out/android/model/model").string());
    ASSERT_TRUE(manifestBundle);
    auto manifest = manifestBundle->LoadAsset<Host::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllDependencies("a.bin"), std::vector<std::string>{"base.bin"});
    EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"a.bin", "base.bin", "shader/shader.bin"}));
    auto shaders = Host::AssetBundle::LoadFromFile((root / "out/android/model/shader/shader.bin").string());
    ASSERT_TRUE(shaders);
    EXPECT_EQ(shaders->LoadAsset<Host::ShaderAsset>("test/Flat")->source().name, "test/Flat");
}

// The cases cover a missing sprite in a renderer, one bad frame after a good one, an unknown
// sprite set, a fault in a child and a prefab without a name. The child case expects "thing/x", so
// the message must give the path to the node and not just the root.
TEST_F(PackBundlesTest, BrokenReferencesFailTheBuildAndWriteNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name":"thing","components":[{"type":"SpriteRenderer","sprite":"atlas/missing"}]})",
         "missing sprite atlas/missing"},
        {R"({"name":"thing","components":[{"type":"FrameAnimComponent","atlas":"atlas","anims":[{"name":"idle","frames":["dot","gone"]}]}]})",
         "missing sprite gone"},
        {R"({"name":"thing","components":[{"type":"FrameAnimComponent","atlas":"nowhere","anims":[]}]})",
         "missing sprite set nowhere"},
        {R"({"name":"thing","children":[{"name":"x","components":[{"type":"SpriteRenderer","sprite":"atlas/nope"}]}]})",
         "thing/x"},
        {R"({"children":[]})", "does not decode"},
    };
    for (const auto& [prefab, message] : cases) {
        const PackRun run = Pack(prefab);
        EXPECT_NE(run.status, 0) << prefab;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        // The output folder belongs to this test and no case packs successfully, so an existing
        // a.bin could only come from a failed run.
        EXPECT_FALSE(fs::exists(root / "out/android/model/a.bin")) << prefab;
    }
}

}  // namespace
