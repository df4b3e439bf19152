/*
 * Builds asset bundles in memory, loads them back and checks both the decoded assets and the way
 * damaged input is refused. One well-formed bundle with linked entries serves the decoding test
 * and the file test. Damage is tried at two levels: a broken container gives no bundle at all,
 * while a broken asset inside an intact container fails only when that asset is loaded. Both must
 * leave an error line, which a log capture opened for the case picks up. The file test writes the
 * same bundle to disk and reads it directly and through a polled request.
 */
#include "host/AssetBundle.h"

#include "common/LogCapture.h"
#include "host/Application.h"
#include "host/GameObject.h"
#include "host/Scene.h"
#include "host/Screenshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using Host::AssetType;

// A 4x2 image: bottom row red, top row blue.
std::string TwoRowPng() {
    // Pixel 0 is at the bottom left, so indices 0 to 3 are the red bottom row and 4 to 7 the blue
    // top row. The two colours reveal a vertical flip that a single-coloured image would hide.
    std::vector<Host::Color32> pixels(8, Host::Color32(255, 0, 0, 255));
    for (int x = 0; x < 4; ++x) pixels[4 + x] = Host::Color32(0, 0, 255, 255);
    return Host::Screenshot::EncodePng(4, 2, pixels);
}

// The entries refer to each other by name: "hero" and "shadow" use "atlas", and "map" shows
// "hero/top", a set name followed by a sprite name. Renaming an entry means changing these
// references and the tests that load it.
std::string FullBundle() {
    Host::BundleWriter w;
    w.Add("atlas", AssetType::Texture, TwoRowPng());
    w.Add("hero", AssetType::SpriteSet,
          R"({"texture":"atlas","pixelsPerUnit":2,"sprites":[{"name":"top","rect":[0,1,4,1],"pivot":[0.5,0]}]})");
    w.Add("readme", AssetType::Text, "hello");
    Host::AudioPcm hit;
    hit.channels = 1;
    hit.sampleRate = 8000;
    // 800 mono samples at 8000 per second last 0.1 seconds, the length the decoding test expects.
    hit.samples.assign(800, 100);
    w.Add("hit", AssetType::Audio, Host::EncodeWav(hit));
    w.Add("map", AssetType::Prefab,
          R"({"name":"map","children":[{"name":"CampBg","components":[{"type":"SpriteRenderer","sprite":"hero/top"}]},
              {"name":"MapGrid","children":[{"name":"CampA","children":[{"name":"Points","position":[1,2,0]}]}]}]})");
    w.Add("curves", AssetType::Curves, R"({"move":[[0,0,1,1],[1,1,1,1]]})");
    w.Add("Universal", AssetType::Shader,
          R"({"name":"test/Universal","vertex":"v","fragment":"f","variants":[["INSTANCING_ON"]]})");
    w.Add(
        "shadow", AssetType::Material,
        R"({"shader":"Host/Unlit","renderQueue":3000,"blend":"alpha","properties":{"_Color":[1,0,0,1],"_MainTex":"atlas"}})");
    w.Add("AssetBundleManifest", AssetType::Manifest, R"({"bundles":{"a.bin":["b.bin"],"b.bin":[]}})");
    return w.Finish();
}

TEST(AssetBundleTest, EveryAssetKindDecodes) {
    auto bundle = Host::AssetBundle::LoadFromMemory(FullBundle());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->GetAllAssetNames().size(), 9u);

    auto set = bundle->LoadAsset<Host::SpriteSet>("hero");
    ASSERT_TRUE(set);
    const Host::Sprite* top = set->Find("top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->rect, (Host::RectInt{0, 1, 4, 1}));
    // The 4 by 1 pixel rect at 2 pixels per unit measures 2 by 0.5 units. The pivot (0.5, 0) puts
    // the origin at the middle of the bottom edge, so x runs from -1 to 1 and y from 0 to 0.5.
    EXPECT_EQ(top->vertices[0], (Host::Vector2{-1.0f, 0.0f}));
    EXPECT_EQ(top->vertices[2], (Host::Vector2{1.0f, 0.5f}));
    // The sprite starts at row 1 of a texture 2 rows high, so its lower edge has v = 1 / 2.
    EXPECT_EQ(top->uv[0], (Host::Vector2{0.0f, 0.5f}));
    // Rows are stored bottom first: the PNG's first (top) row is blue.
    EXPECT_EQ(set->texture()->texture()->GetPixel32(0, 1), Host::Color32(0, 0, 255, 255));
    EXPECT_EQ(set->texture()->texture()->GetPixel32(3, 0), Host::Color32(255, 0, 0, 255));
    // The sprite set and a direct load must share one texture object, not hold two decoded copies.
    EXPECT_EQ(set->texture(), bundle->LoadAsset<Host::TextureAsset>("atlas"));

    EXPECT_EQ(bundle->LoadAsset<Host::TextAsset>("readme")->text(), "hello");
    EXPECT_EQ(bundle->LoadAsset<Host::AudioClip>("hit")->format(), Host::AudioFormat::Wav);
    EXPECT_FLOAT_EQ(bundle->LoadAsset<Host::AudioClip>("hit")->length(), 0.1f);
    EXPECT_FLOAT_EQ(bundle->LoadAsset<Host::CurveSet>("curves")->Find("move")->Evaluate(1.0f), 1.0f);
    auto shader = bundle->LoadAsset<Host::ShaderAsset>("Universal");
    EXPECT_EQ(shader->source().name, "test/Universal");
    EXPECT_EQ(shader->variants(), (std::vector<std::vector<std::string>>{{"INSTANCING_ON"}}));
    auto material = bundle->LoadAsset<Host::MaterialAsset>("shadow")->CreateMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->renderQueue, 3000);
    EXPECT_EQ(material->blendMode, Host::BlendMode::Alpha);
    EXPECT_EQ(material->GetVector("_Color"), Host::Vector4(1, 0, 0, 1));
    // The material names its texture "atlas", and the property is set only if that name was
    // resolved within the bundle.
    EXPECT_NE(material->GetProperty("_MainTex"), nullptr);
    auto manifest = bundle->LoadAsset<Host::AssetBundleManifest>("AssetBundleManifest");
    EXPECT_EQ(manifest->GetAllDependencies("a.bin"), std::vector<std::string>{"b.bin"});
    // A bundle the manifest does not list yields an empty list.
    EXPECT_TRUE(manifest->GetAllDependencies("none.bin").empty());

    auto prefab = bundle->LoadAsset<Host::Prefab>("map");
    ASSERT_NE(prefab->Find("MapGrid/CampA/Points"), nullptr);
    // A path with a missing middle step gives null, even though a "Points" node exists under
    // "CampA".
    EXPECT_EQ(prefab->Find("MapGrid/CampB/Points"), nullptr);
    Host::GameObject* map = prefab->Instantiate();
    Host::Transform* points = map->transform()->Find("MapGrid/CampA/Points");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->localPosition(), (Host::Vector3{1, 2, 0}));
    auto* bg = map->transform()->Find("CampBg")->gameObject()->GetComponent<Host::PrefabComponents>();
    ASSERT_NE(bg, nullptr);
    // Component properties are kept as text, so the sprite reference is searched for as a
    // substring.
    EXPECT_NE(bg->Find("SpriteRenderer")->properties.find("hero/top"), std::string::npos);
    // The instance went into the current scene, which outlives this test, so it is cleared for the
    // tests that follow.
    Host::Scene::Current().Clear();

    // Assets stay usable after the bundle is unloaded.
    bundle->Unload(false);
    EXPECT_EQ(set->Find("top")->rect.width, 4);
}

// Rewrites one little-endian u32 of a built container.
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
    // The lowest byte goes first: 1000000, which is 0x000F4240, is stored as 40 42 0F 00.
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Each case damages a fresh copy of one good container. The header fields patched here are the
// version at byte 4, the entry count at 8, the index size at 12 and the index checksum at 16.
TEST(AssetBundleTest, CorruptContainersAreRefusedWithAnErrorLine) {
    Host::BundleWriter w;
    w.Add("a", AssetType::Text, "alpha");
    w.Add("b", AssetType::Text, "beta");
    const std::string good = w.Finish();
    // These positions hold only for the entries added above: the first name is one byte long, so
    // its offset field sits at byte 24. Changing a name or a text moves the bytes the cases below
    // patch.
    const std::size_t index = 20;                       // header size
    const std::size_t firstOffset = index + 2 + 1 + 1;  // u16 length, "a", type
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", ""});
    cases.push_back({"truncated header", good.substr(0, 10)});
    cases.push_back({"bad magic", "XAB1" + good.substr(4)});
    {
        std::string s = good;
        PutU32(s, 4, 2);
        cases.push_back({"version", s});
    }
    {
        std::string s = good;
        PutU32(s, 8, 1000000);
        cases.push_back({"count beyond index", s});
    }
    {
        std::string s = good;
        // Added to the 20 header bytes in 32 bits, this size wraps round to 4 and would seem to
        // fit, so the bounds check has to withstand overflow.
        PutU32(s, 12, 0xFFFFFFF0u);
        cases.push_back({"index beyond file", s});
    }
    {
        std::string s = good;
        // The first name changes but the stored checksum does not, so the two disagree.
        s[index + 2] = 'z';
        cases.push_back({"index checksum", s});
    }
    cases.push_back({"truncated data", good.substr(0, good.size() - 1)});
    {
        std::string s = good;
        // Flips one bit in the last byte of "beta". The index is untouched, so its own checksum
        // still matches and only the entry's can reveal the change.
        s.back() ^= 1;
        cases.push_back({"entry checksum", s});
    }
    {
        // A consistent index whose entry points past the end: rebuilt with a fresh index checksum.
        std::string s = good;
        PutU32(s, firstOffset, 0xFFFFFF00u);
        // The checksum covers the index alone: the bytes after the header, less the 9 data bytes
        // of "alpha" and "beta" at the end. Without this update the stale checksum would be reason
        // enough to refuse the file, and the offset check would go untested.
        PutU32(s, 16, Host::BundleChecksum(std::string_view(s).substr(index, s.size() - index - 9)));
        cases.push_back({"offset beyond file", s});
    }
    {
        std::string s = good;
        s[index + 3] = 'b';  // both entries named "b"
        PutU32(s, 16, Host::BundleChecksum(std::string_view(s).substr(index, s.size() - index - 9)));
        cases.push_back({"duplicate name", s});
    }
    {
        std::string s = good;
        s[index + 3 + 1] = 42;  // type of "a"
        PutU32(s, 16, Host::BundleChecksum(std::string_view(s).substr(index, s.size() - index - 9)));
        cases.push_back({"unknown type", s});
    }
    // The unmodified container must load, or the refusals below would prove nothing about the
    // individual edits.
    ASSERT_TRUE(Host::AssetBundle::LoadFromMemory(good));
    for (Case& c : cases) {
        // A new capture per case keeps an earlier case's error line from satisfying this one.
        Testing::LogCapture log;
        EXPECT_FALSE(Host::AssetBundle::LoadFromMemory(std::move(c.bytes), "x.bin")) << c.what;
        EXPECT_TRUE(log.Has(Host::LogType::Error, "AssetBundle: x.bin: ")) << c.what;
    }
}

TEST(AssetBundleTest, CorruptAssetsOfEachKindGiveNullAndAnErrorLine) {
    // Each entry has one defect. The first sprite rect, for example, starts at x 2 and is 4 wide,
    // so it ends at 6 on a texture only 4 wide. Others name an absent texture, divide by zero
    // pixels per unit, leave out a required field or give a curve key three numbers instead of
    // four.
    const std::pair<AssetType, std::string> cases[] = {
        {AssetType::Texture, "\x89PNG not really"},
        {AssetType::SpriteSet, R"({"texture":"atlas","sprites":[{"name":"s","rect":[2,0,4,1]}]})"},
        {AssetType::SpriteSet, R"({"texture":"nope","sprites":[]})"},
        {AssetType::SpriteSet, R"({"texture":"atlas","pixelsPerUnit":0,"sprites":[]})"},
        {AssetType::Audio, "MP3?"},
        {AssetType::Prefab, R"({"children":[]})"},
        {AssetType::Prefab, "[1,2"},
        {AssetType::Curves, R"({"move":[[0,1,2]]})"},
        {AssetType::Shader, R"({"name":"x","fragment":"f"})"},
        {AssetType::Material, R"({"shader":"Host/Unlit","properties":{"_MainTex":"missing"}})"},
        {AssetType::Material, R"({"shader":"Host/Unlit","blend":"sideways"})"},
        {AssetType::Manifest, R"({"bundles":["a"]})"},
    };
    for (const auto& [type, bytes] : cases) {
        Host::BundleWriter w;
        // The atlas is present in each bundle, so entries that refer to it fail for their own
        // defect and not for a missing texture.
        w.Add("atlas", AssetType::Texture, TwoRowPng());
        w.Add("bad", type, bytes);
        auto bundle = Host::AssetBundle::LoadFromMemory(w.Finish());
        // The writer computes checksums over the bad bytes as given, so the container itself is
        // valid and the fault shows only on loading the asset.
        ASSERT_TRUE(bundle);
        Testing::LogCapture log;
        EXPECT_FALSE(bundle->LoadAsset("bad")) << bytes;
        EXPECT_TRUE(log.Has(Host::LogType::Error, "asset bad: ")) << bytes;
    }
}

TEST(AssetBundleTest, FileLoadsNowAndOnAWorkerThread) {
    const auto dir = std::filesystem::path(Host::Application::persistentDataPath()) / "bundle-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "full.bin").string();
    std::ofstream(path, std::ios::binary) << FullBundle();

    const auto opened = Host::AssetBundle::filesOpened();
    auto now = Host::AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->Contains("hero"));

    auto request = Host::AssetBundle::LoadFromFileAsync(path);
    // This one deadline also bounds the wait for the missing file further down, so both waits
    // share the 10 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request->isDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto later = request->TakeAssetBundle();
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->LoadAsset<Host::SpriteSet>("hero"));
    // One open for the direct load and one for the request. The check stands before the missing
    // file is requested, so that attempt cannot affect the count.
    EXPECT_EQ(Host::AssetBundle::filesOpened(), opened + 2);

    // Capturing starts before the request is made, so the error line is caught whether it is
    // logged during the load or when the result is taken.
    Testing::LogCapture log;
    auto missing = Host::AssetBundle::LoadFromFileAsync((dir / "missing.bin").string());
    while (!missing->isDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(missing->TakeAssetBundle());
    EXPECT_TRUE(log.Has(Host::LogType::Error, "missing.bin"));
    std::filesystem::remove_all(dir);
}

}  // namespace
