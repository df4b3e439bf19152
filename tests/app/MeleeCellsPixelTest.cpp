// The melee board's panel model the build drew, instantiated under the map model and drawn by the GL
// device: the cells, life pips, knock-out marks and the marker show where the board's state puts them,
// and the small boards carry the map picture with board B's cells under their camp maps.
#include "PackagedMapFixture.h"
#include "battle/map/GameMap.h"
#include "battle/map/MeleeCells.h"
#include "common/DeviceScenes.h"
#include "common/TestOutput.h"
#include "host/GameObject.h"
#include "host/Renderer.h"
#include "host/Screenshot.h"
#include "host/Transform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class MeleeCellsPixelTest : public Testing::PackagedMapFixture {};

// Compares red, green and blue one by one and ignores alpha. With the default tolerance a wanted
// 200 accepts 194 to 206.
bool Near(Host::Color32 seen, const nlohmann::json& want, int tolerance = 6) {
    return std::abs(seen.r - want[0].get<int>()) <= tolerance && std::abs(seen.g - want[1].get<int>()) <= tolerance &&
           std::abs(seen.b - want[2].get<int>()) <= tolerance;
}

std::string Show(Host::Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

TEST_F(MeleeCellsPixelTest, ThePanelDrawsCellsPipsMarksTheMarkerAndTheSmallBoards) {
    constexpr int W = 540, H = 960;  // 40 pixels per world unit
    REQUIRE_GL(device, W, H);
    // The expected colours and sizes come from the art description, so a change of palette there
    // needs no change here.
    const auto art = nlohmann::json::parse(SourceFile("content/art/art.json"));
    const auto& style = art["meleePanel"];
    std::string error;
    const auto terrain = Quor::ParseMapData(SourceFile("content/terrain/PVPMap1.json"), &error);
    ASSERT_TRUE(terrain) << error;
    Resources();
    Quor::GameMap map(*terrain);
    ASSERT_NE(map.MapTransform(), nullptr);
    Quor::MeleeCells cells(map.MapTransform(), nullptr);
    Host::GameObject* panel = cells.MeleeGO();
    ASSERT_NE(panel, nullptr) << "the build packs the panel model MeleeCells";
    EXPECT_EQ(panel->transform()->parent(), map.MapTransform());
    for (const char* child : {"AreaSprite", "EnergyPoint", "None/Cell/KO1", "Hide1/Cell/Hp3", "Mini/Cell/Sprite",
                              "HDMini/Selected", "Normal/Cell/KO2"})
        EXPECT_NE(panel->transform()->Find(child), nullptr) << child;
    // The description gives world units and EnergyPoint thousandths, so 1.5 becomes 1500. Rounding
    // keeps a product that lands just below a whole number from losing one.
    EXPECT_EQ(cells.EnergyPoint.y, static_cast<int>(std::lround(style["energyY"].get<double>() * 1000)));

    cells.InitCellCount(Quor::CellStyle::Hide1, 50);
    cells.InitCellCount(Quor::CellStyle::Mini, 26);
    cells.InitCellCount(Quor::CellStyle::Normal, 2);
    cells.SetMiniMap(map.GetMapSprite(), map.MapTransform()->Find("CampBg")->localPosition());
    cells.CreateMiniCampMap(terrain->campB);
    // One scene object per cell, named by its index.
    const Host::Transform* hide1 = panel->transform()->Find("Hide1");
    ASSERT_NE(hide1, nullptr);
    int named = 0;
    // rfind from position 0 tests for the prefix, so children with other names are not counted.
    for (const Host::Transform* t : hide1->children()) named += t->name().rfind("Cell", 0) == 0 ? 1 : 0;
    // One fewer than the 50 passed to InitCellCount, matching the camps 1 to 49 that are shown
    // below.
    EXPECT_EQ(named, 49);

    std::vector<int> camps;
    for (int camp = 1; camp < 50; ++camp) camps.push_back(camp);
    ASSERT_TRUE(cells.SwitchStyle(50, camps));
    // All cells get three lives, then cells 2 to 5 each get one difference. Cells 1 and 6 stay
    // plain for comparison.
    for (int camp = 1; camp < 50; ++camp) cells.SetCellHp(camp, 3);
    cells.SetCellHp(2, 1);
    cells.SetKoState(3, 1);
    cells.SetKoState(4, 2);
    cells.SetSelectedFlag(5);

    const Quor::MeleeCells::StyleBlock* block = cells.CurrentBlock();
    ASSERT_NE(block, nullptr);
    Host::RenderCamera camera;
    // The size is half the view's height: 960 / 80 = 12, so 24 units fill 960 pixels, which makes
    // the 40 pixels per unit.
    camera.orthographicSize = H / 80.0f;
    camera.position = {0, cells.GetPosition(1).y - 4.0f, -10};
    // Renders the scene, reads the picture back and also writes it to the output folder, where it
    // can be looked at when a probe fails.
    auto draw = [&](const char* name) {
        const Host::RenderCamera* cameras[] = {&camera};
        Host::Renderer::RenderScene(*device, cameras);
        auto pixels = device->ReadPixels({0, 0, W, H});
        std::ofstream(Testing::OutputFolder() / name, std::ios::binary) << Host::Screenshot::EncodePng(W, H, pixels);
        return pixels;
    };
    std::vector<Host::Color32> pixels = draw("hide1.png");
    // Holds the camera and the pixels by reference, so it reads whichever picture was drawn last.
    // After moving the camera, draw again before probing, or the points land on the old picture.
    auto at = [&](Host::Vector3 p) {
        const Host::Vector3 s = camera.WorldToScreenPoint(p, W, H);
        // Without this check a point outside the view would index past the pixel buffer.
        if (s.x < 0 || s.y < 0 || s.x >= W || s.y >= H) return Host::Color32{};  // off the picture
        return pixels[static_cast<std::size_t>(static_cast<int>(s.y) * W + static_cast<int>(s.x))];
    };
    auto plus = [](Host::Vector3 p, float dx, float dy) { return Host::Vector3{p.x + dx, p.y + dy, 0}; };
    // The pips lie 0.3 apart around the cell's middle, the first at -0.3 and the third at +0.3, so
    // an offset of 0.15 falls between two of them.
    const float pipStep = 0.3f;
    // The marker is probed 0.04 beyond the cell's edge, 1.6 pixels at this scale, where the cell
    // itself no longer covers it.
    const float halfW = block->cellSize.x * 0.5f;
    struct Probe {
        const char* what;
        Host::Vector3 point;
        const char* colour;
        bool shown;  // false: that colour must not be there
    };
    // Pips, the own camp's knock-out mark and the marker are each probed on a cell that has them
    // and on one that must not, so a mark drawn on every cell fails too.
    const Probe probes[] = {
        {"cell 1 between its pips", plus(cells.GetPosition(1), 0.15f, 0.2f), "cell", true},
        {"cell 1's third pip", plus(cells.GetPosition(1), pipStep, 0), "pip", true},
        {"cell 2's first pip", plus(cells.GetPosition(2), -pipStep, 0), "pip", true},
        {"cell 2's third pip, hidden at 1 life", plus(cells.GetPosition(2), pipStep, 0), "pip", false},
        {"cell 3 knocked out by the own camp", plus(cells.GetPosition(3), 0.15f, 0.15f), "ko1", true},
        {"cell 4 knocked out by another", plus(cells.GetPosition(4), 0.15f, 0.15f), "ko2", true},
        {"cell 6 not knocked out", plus(cells.GetPosition(6), 0.15f, 0.15f), "ko1", false},
        {"the marker round cell 5", plus(cells.GetPosition(5), halfW + 0.04f, 0), "selected1", true},
        {"no marker round cell 6", plus(cells.GetPosition(6), halfW + 0.04f, 0), "selected1", false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Near(at(p.point), style[p.colour]), p.shown) << p.what << ": " << Show(at(p.point));

    // 26 alive: the Mini cells show the map picture; each camp map lies on the picture's board B.
    std::vector<int> alive(camps.begin(), camps.begin() + 25);
    // The count is again one more than the camps listed: 26 with camps 1 to 25.
    ASSERT_TRUE(cells.SwitchStyle(26, alive));
    EXPECT_FALSE(hide1->gameObject()->activeSelf());
    // Half the height is now 960 / 240 = 4, so 8 units fill the picture, three times closer than
    // before.
    camera.orthographicSize = H / 240.0f;  // 120 pixels per unit
    camera.position = {cells.GetPosition(1).x, cells.GetPosition(1).y, -10};
    pixels = draw("mini.png");
    const Quor::CampMap* mini = cells.GetMiniCampMap(1);
    ASSERT_NE(mini, nullptr);
    const Quor::Cell* first = mini->GetCell(0);
    ASSERT_NE(first, nullptr);
    const Host::Vector3 onBoard = first->Pos.ToVector3();
    EXPECT_TRUE(Near(at(onBoard), art["map"]["cell"], 12))
        << "board B's cell 0 on the small board: " << Show(at(onBoard));
    // The scale is compared with the fourth style entry of the description, the one for the small
    // boards.
    EXPECT_NEAR(mini->Scale(), style["styles"][3]["mapScale"].get<float>(), 1e-4f);

    // 2 alive: the panel goes.
    ASSERT_TRUE(cells.SwitchStyle(2, {1}));
    EXPECT_FALSE(panel->activeSelf());
    map.Dispose();
}

}  // namespace
