// The battle map with its scene model: a terrain model bundle written as a real file, loaded through
// the resource manager when the map is made.
#include "battle/map/GameMap.h"

#include "app/AssetBundleFixture.h"
#include "host/GameObject.h"
#include "host/Renderer.h"
#include "host/Screenshot.h"
#include "host/Transform.h"

#include <gtest/gtest.h>

namespace {

using Host::AssetType;

// A small model is packed into a bundle, and a GameMap made from matching terrain data is checked
// for the scene parts it found. WriteModel has to come first, because the map loads its model
// while it is constructed, under the name in its MapData. The map then holds pointers into the
// instantiated tree, which Dispose clears. The tests vary the model or the name to show which
// parts may be absent, with the terrain data working on its own.
constexpr const char* kFullModel = R"({"name":"TestMap","children":[
  {"name":"CampBg","components":[{"type":"SpriteRenderer","sprite":"bg/ground"}],"children":[
    {"name":"ImgBoss","components":[{"type":"SpriteRenderer","sprite":"bg/ground"}],"children":[{"name":"TextBoss"}]}]},
  {"name":"MapGrid","children":[
    {"name":"CampA","children":[{"name":"Points","children":[{"name":"1"},{"name":"2"},{"name":"3"},{"name":"4"}]}]},
    {"name":"CampB","children":[{"name":"Points","children":[{"name":"1"},{"name":"2"},{"name":"3"},{"name":"4"}]}]}]}]})";

// No boss image and no board B: what the map looks for is missing.
constexpr const char* kBareModel = R"({"name":"TestMap","children":[
  {"name":"CampBg","components":[{"type":"SpriteRenderer","sprite":"bg/ground"}]},
  {"name":"MapGrid","children":[{"name":"CampA","children":[{"name":"Points","children":[{"name":"1"},{"name":"4"}]}]}]}]})";

class GameMapTest : public Testing::AssetBundleFixture {
protected:
    // Packs three entries that refer to one another by name: the prefab's renderers use bg/ground,
    // which is sprite "ground" of set "bg", and that set is cut from ground_tex. Renaming one
    // entry means changing the text that refers to it.
    void WriteModel(const char* prefab) {
        Host::BundleWriter w;
        w.Add("ground_tex", AssetType::Texture,
              Host::Screenshot::EncodePng(2, 2, std::vector<Host::Color32>(4, Host::Color32(10, 200, 30, 255))));
        // The rectangle covers the whole 2 by 2 texture encoded above.
        w.Add("bg", AssetType::SpriteSet,
              R"({"texture":"ground_tex","pixelsPerUnit":1,"sprites":[{"name":"ground","rect":[0,0,2,2]}]})");
        // The entry name has to equal mapName in Data() for the map to find its model.
        w.Add("TestMap", AssetType::Prefab, prefab);
        WriteFile(packaged / "android/model/terrain/testmap.bin", w.Finish());
        Manifest({{"terrain/testmap.bin", {}}});
        // Called once the bundle and its manifest entry are on disk.
        Resources();
    }
    // One row of two columns matches the two cells. Board B is a copy of A, so a difference
    // between the boards in a test comes from the model or from a call, not from the terrain.
    static Quor::MapData Data() {
        Quor::MapData data;
        data.mapName = "TestMap";
        data.row = 1;
        data.column = 2;
        data.campA.cells = {{0, 0}, {2000, 0}};
        data.campA.points = {{0, 0}, {0, 5000}};
        data.campB = data.campA;
        return data;
    }
    // False both for a hidden object and for a path that does not exist, so a hidden marker proves
    // something only where the model has that marker. It reads the object's own flag, not its
    // parents', and needs a map whose model was loaded.
    static bool Shown(const Quor::GameMap& map, const char* path) {
        Host::Transform* t = map.MapTransform()->Find(path);
        return t && t->gameObject()->activeSelf();
    }
};

TEST_F(GameMapTest, InstantiatesTheModelAtTheOriginAndFindsItsParts) {
    WriteModel(kFullModel);
    Quor::GameMap map(Data());
    ASSERT_NE(map.Map, nullptr);
    EXPECT_EQ(map.MapTransform(), map.Map->transform());
    EXPECT_EQ(map.Map->transform()->position(), Host::Vector3(0, 0, 0));
    ASSERT_NE(map.BossImg, nullptr);
    EXPECT_EQ(map.BossImg->gameObject()->name(), "ImgBoss");
    ASSERT_NE(map.BossText, nullptr);
    EXPECT_EQ(map.BossText->name(), "TextBoss");
    ASSERT_NE(map.GetMapSprite(), nullptr);
    // The sprite carries its name within the set, without the "bg/" prefix.
    EXPECT_EQ(map.GetMapSprite()->name, "ground");
    // The ground draws opaque, under the battle's sprites; the boss image blends over it.
    auto* ground = map.MapTransform()->Find("CampBg")->gameObject()->GetComponent<Host::SpriteRenderer>();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->sharedMaterial->blendMode, Host::BlendMode::Opaque);
    // Blend mode and queue are checked separately: the boss image also has to stay below the
    // transparent queue, but is not expected to be opaque.
    EXPECT_LT(ground->sharedMaterial->renderQueue, Host::RenderQueue::FirstTransparent);
    EXPECT_LT(map.BossImg->sharedMaterial->renderQueue, Host::RenderQueue::FirstTransparent);
    EXPECT_EQ(ground->sprite, map.GetMapSprite()->texture);
}

TEST_F(GameMapTest, PointEffectsShowAndHideTheLaneMarkersOfOneBoard) {
    WriteModel(kFullModel);
    Quor::GameMap map(Data());
    ASSERT_NE(map.Map, nullptr);
    // Of the four markers, 1 and 4 are switched, the two ends of the row. Marker 2 and the other
    // board are checked to show that the call reaches no further.
    map.SetPointEffectEnable(Quor::MapCamp::B, false);
    EXPECT_FALSE(Shown(map, "MapGrid/CampB/Points/1"));
    EXPECT_FALSE(Shown(map, "MapGrid/CampB/Points/4"));
    EXPECT_TRUE(Shown(map, "MapGrid/CampB/Points/2"));
    EXPECT_TRUE(Shown(map, "MapGrid/CampA/Points/1"));
    EXPECT_TRUE(Shown(map, "MapGrid/CampA/Points/4"));
    map.SetPointEffectEnable(Quor::MapCamp::B, true);
    EXPECT_TRUE(Shown(map, "MapGrid/CampB/Points/1"));
    EXPECT_TRUE(Shown(map, "MapGrid/CampB/Points/4"));
}

TEST_F(GameMapTest, AMissingChildChangesNothing) {
    WriteModel(kBareModel);
    Quor::GameMap map(Data());
    ASSERT_NE(map.Map, nullptr);
    EXPECT_EQ(map.BossImg, nullptr);
    EXPECT_EQ(map.BossText, nullptr);
    // The ground sprite hangs on CampBg, which this model still has, so losing the boss image does
    // not cost the map its ground.
    EXPECT_NE(map.GetMapSprite(), nullptr);
    map.SetPointEffectEnable(Quor::MapCamp::B, false);  // no board B under MapGrid
    EXPECT_TRUE(Shown(map, "MapGrid/CampA/Points/1"));
    // After a call that found no board, switching the board that exists still works.
    map.SetPointEffectEnable(Quor::MapCamp::A, false);
    EXPECT_FALSE(Shown(map, "MapGrid/CampA/Points/4"));
}

TEST_F(GameMapTest, WithoutTheModelTheMapHasNoSceneObject) {
    WriteModel(kFullModel);
    Quor::MapData data = Data();
    // The bundle is present but holds no model of this name.
    data.mapName = "NoSuchMap";
    Quor::GameMap map(data);
    EXPECT_EQ(map.Map, nullptr);
    EXPECT_EQ(map.MapTransform(), nullptr);
    EXPECT_EQ(map.GetMapSprite(), nullptr);
    map.SetPointEffectEnable(Quor::MapCamp::A, false);
    // The setting is remembered although there is no marker to switch, so it can be read back
    // without a scene.
    EXPECT_FALSE(map.IsPointEffectEnable(Quor::MapCamp::A));
    // Boards come from the terrain data and do not depend on the model.
    EXPECT_EQ(map.GetCampMap(Quor::MapCamp::A)->Data().cells.size(), 2u);
}

TEST_F(GameMapTest, DisposeDestroysTheModelOnce) {
    WriteModel(kFullModel);
    Quor::GameMap map(Data());
    // Kept aside because Dispose clears the map's own pointer, and the object's state is read
    // afterwards.
    Host::GameObject* model = map.Map;
    ASSERT_NE(model, nullptr);
    map.Dispose();
    EXPECT_TRUE(model->IsDestroying());
    EXPECT_EQ(map.Map, nullptr);
    EXPECT_EQ(map.MapTransform(), nullptr);
    EXPECT_EQ(map.BossImg, nullptr);
    EXPECT_EQ(map.GetMapSprite(), nullptr);
    EXPECT_TRUE(map.IsDispose());
    map.Dispose();  // a second call changes nothing
    map.SetPointEffectEnable(Quor::MapCamp::A, false);
    // A disposed map ignores the call and still reports the effect as enabled. This differs from a
    // live map without a model, where the setting does change.
    EXPECT_TRUE(map.IsPointEffectEnable(Quor::MapCamp::A));
}

}  // namespace
