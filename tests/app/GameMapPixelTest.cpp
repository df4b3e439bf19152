// The map model the build drew from the terrain file, instantiated by the battle map and drawn by the
// GL device: the ground, both boards, their cells and lanes show in the art's colours where the
// terrain puts them.
#include "PackagedMapFixture.h"
#include "battle/map/GameMap.h"
#include "common/DeviceScenes.h"
#include "common/TestOutput.h"
#include "host/Renderer.h"
#include "host/Screenshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace {

class GameMapPixelTest : public Testing::PackagedMapFixture {};

TEST_F(GameMapPixelTest, TheDrawnMapShowsBoardsCellsAndLanesWhereTheTerrainPutsThem) {
    constexpr int W = 400, H = 500;  // 20 pixels per world unit
    REQUIRE_GL(device, W, H);
    const auto style = nlohmann::json::parse(SourceFile("content/art/art.json"))["map"];
    std::string error;
    const auto terrain = Quor::ParseMapData(SourceFile("content/terrain/PVPMap1.json"), &error);
    ASSERT_TRUE(terrain) << error;
    Resources();
    Quor::GameMap map(*terrain);
    ASSERT_NE(map.Map, nullptr) << "the build packs the map model " << terrain->mapName;

    Host::RenderCamera camera;
    camera.orthographicSize = H / 40.0f;
    camera.position = {map.CenterPos().x, map.CenterPos().y, -10};
    const Host::RenderCamera* cameras[] = {&camera};
    Host::Renderer::RenderScene(*device, cameras);
    const std::vector<Host::Color32> pixels = device->ReadPixels({0, 0, W, H});
    std::ofstream(Testing::OutputFolder() / "map.png", std::ios::binary) << Host::Screenshot::EncodePng(W, H, pixels);

    auto at = [&](float x, float y) {
        const Host::Vector3 p = camera.WorldToScreenPoint({x, y, 0}, W, H);
        return pixels.at(static_cast<std::size_t>(static_cast<int>(p.y) * W + static_cast<int>(p.x)));
    };
    auto near = [](Host::Color32 seen, const nlohmann::json& want) {
        return std::abs(seen.r - want[0].get<int>()) <= 3 && std::abs(seen.g - want[1].get<int>()) <= 3 &&
               std::abs(seen.b - want[2].get<int>()) <= 3;
    };
    auto show = [](Host::Color32 c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    struct Probe {
        const char* what;
        const Quor::CampData* board;
        float dx, dy;  // from the board's first cell, or its first lane segment's middle when `lane`
        bool lane;
        const char* colour;
    };
    const Probe probes[] = {
        {"a cell of board A", &terrain->campA, 0, 0, false, "cell"},
        {"a cell of board B", &terrain->campB, 0, 0, false, "cell"},
        {"board A between cells", &terrain->campA, 1.0f, 1.0f, false, "boardA"},
        {"board B between cells", &terrain->campB, 1.0f, 1.0f, false, "boardB"},
        {"the lane of board A", &terrain->campA, 0, 0, true, "lane"},
        {"the lane of board B", &terrain->campB, 0, 0, true, "lane"},
    };
    for (const Probe& p : probes) {
        const auto& a = p.lane ? p.board->points.at(0) : p.board->cells.at(0);
        const auto& b = p.lane ? p.board->points.at(1) : a;
        const float x = (a.x + b.x) * 0.0005f + p.dx, y = (a.y + b.y) * 0.0005f + p.dy;
        const Host::Color32 seen = at(x, y);
        EXPECT_TRUE(near(seen, style[p.colour])) << p.what << " at (" << x << ", " << y << "): " << show(seen);
    }
    // Between the boards, away from the lanes and the boss image, lies the ground.
    const float groundX = (terrain->campA.points.at(0).x * 0.001f + terrain->campA.cells.at(0).x * 0.001f) / 2;
    EXPECT_TRUE(near(at(groundX, map.CenterPos().y), style["ground"])) << show(at(groundX, map.CenterPos().y));
    // The boards are told apart at a glance.
    EXPECT_FALSE(near(at(terrain->campA.cells.at(0).x * 0.001f + 1, terrain->campA.cells.at(0).y * 0.001f + 1),
                      style["boardB"]));
    map.Dispose();
}

}  // namespace
