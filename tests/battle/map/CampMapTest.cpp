// Terrain files, boards, lanes and per-mille arithmetic.
#include "battle/map/CampMap.h"

#include "battle/map/GameMap.h"
#include "battle/map/MapData.h"
#include "battle/map/MathEX.h"
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

namespace {

using Quor::CampData;
using Quor::CampMap;
using Quor::MVector2;

// Boards are built from point lists in memory and asked where a walked distance lands, then
// terrain text is parsed into the same data and turned into boards. A board measures its lane once
// into running distances; FindMoveSegmentIndex looks a distance up there, and GetOffsetPoint uses
// the same segment and the offset within it to place a position. Coordinates are integers in
// thousandths of a scene unit. ParseMapData reports the reason for refusing a text through its
// error argument, and GameMap joins the two parsed boards.
CampData Lane(std::vector<MVector2> points) {
    CampData d;
    d.points = std::move(points);
    return d;
}

// The segments are a 3-4-5 triangle of length 5000 and a straight 6000. There is one running
// distance per point, starting at 0, but one magnitude and one vector per segment.
TEST(CampMapTest, LaneTablesAccumulateRoundedSegmentLengths) {
    const CampMap map(Lane({{0, 0}, {3000, 4000}, {3000, 10000}}));
    EXPECT_EQ(map.WayStepDist(), (std::vector<int>{0, 5000, 11000}));
    EXPECT_EQ(map.WayStepOrientedMagnitude(), (std::vector<int>{5000, 6000}));
    ASSERT_EQ(map.WayStepOriented().size(), 2u);
    // The stored direction is the full difference between the two points, not a unit vector.
    EXPECT_EQ(map.WayStepOriented()[1], Engine::FVector2(0, 6000));
    EXPECT_EQ(map.TotalDist(), 11000);
}

// The distance is the input and the members after it are the expected results. A segment of -1
// means that the distance lies on no segment; the offset is then 0.
struct LaneCase {
    const char* name;
    std::vector<MVector2> points;
    int dist;
    int segment;        // FindMoveSegmentIndex and GetOffsetPoint
    int offset;         // distance walked into the segment
    MVector2 position;  // GetOffsetPoint
};

TEST(CampMapTest, LaneCases) {
    const std::vector<MVector2> lane{{0, 0}, {3000, 4000}, {3000, 10000}};
    // On the three-point lane, 2500 is half of segment 0 and so half of (3000, 4000), while 5001
    // leaves 1 for segment 1 and gives (3000, 4001). A distance beyond the lane goes back to point
    // 0, not to the last point. With the repeated middle point, 1500 passes the segment of length
    // 0 and lies 500 into segment 2.
    const LaneCase cases[] = {
        {"start", lane, 0, 0, 0, {0, 0}},
        {"before the start", lane, -50, 0, 0, {0, 0}},
        {"inside segment 0", lane, 2500, 0, 2500, {1500, 2000}},
        {"boundary belongs to the earlier segment", lane, 5000, 0, 5000, {3000, 4000}},
        {"just past the boundary", lane, 5001, 1, 1, {3000, 4001}},
        {"lane end", lane, 11000, 1, 6000, {3000, 10000}},
        {"past the end: point 0", lane, 11001, -1, 0, {0, 0}},
        {"one-point lane", {{700, 800}}, 10, -1, 0, {700, 800}},
        {"one-point lane at 0", {{700, 800}}, 0, -1, 0, {700, 800}},
        {"no points", {}, 5, -1, 0, {0, 0}},
        // A duplicate point makes a zero-length segment: it contributes nothing.
        {"duplicate first point", {{10, 10}, {10, 10}, {10, 1010}}, 0, 0, 0, {10, 10}},
        {"duplicate point mid lane", {{0, 0}, {0, 1000}, {0, 1000}, {0, 2000}}, 1500, 2, 500, {0, 1500}},
    };
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CampMap map(Lane(c.points));
        // A value no case expects, so a call that left the offset unwritten would be caught, also
        // where the result is -1. The position below starts at (99, 99) for the same reason.
        int offset = -7;
        EXPECT_EQ(map.FindMoveSegmentIndex(c.dist, offset), c.segment);
        EXPECT_EQ(offset, c.offset);
        Engine::FVector2 pos(99, 99);
        EXPECT_EQ(map.GetOffsetPoint(c.dist, pos), c.segment);
        EXPECT_EQ(pos.x, c.position.x);
        EXPECT_EQ(pos.y, c.position.y);
    }
}

TEST(CampMapTest, SearchStartDoesNotChangeThePlace) {
    // Zero-length segments at the start, in the middle and at the end, and a slanted segment whose
    // positions round: from every starting segment, in range or not, every distance gives the place and
    // segment a search from the lane's start gives.
    const CampMap map(Lane({{0, 0}, {0, 0}, {300, 400}, {300, 400}, {300, 1400}, {1007, 1713}, {1007, 1713}}));
    // Seven points make six segments, of lengths 0, 500, 0, 1000, 1004 and 0. The slanted one is
    // the root of 707² + 713², about 1004.1, rounded; the lane is 2504 long.
    ASSERT_EQ(map.SegmentCount(), 6);
    for (int dist = -10; dist <= map.TotalDist() + 10; ++dist) {
        Engine::FVector2 expected;
        const int segment = map.GetOffsetPoint(dist, expected);
        // Runs from -2 to 7 while valid segments are 0 to 5, so starts on both sides of the range
        // are tried.
        for (int hint = -2; hint <= map.SegmentCount() + 1; ++hint) {
            Engine::FVector2 pos(99, 99);
            // ASSERT stops at the first mismatch; the two loops make over 25000 lookups.
            ASSERT_EQ(map.GetOffsetPoint(dist, pos, hint), segment) << dist << " from " << hint;
            ASSERT_TRUE(pos.EqualsAll(expected)) << dist << " from " << hint;
        }
    }
    Engine::FVector2 end;
    // The lane's end belongs to segment 4, the last one with a length, and not to the zero-length
    // segment 5 behind it.
    ASSERT_EQ(map.GetOffsetPoint(map.TotalDist(), end, 2), 4);
    EXPECT_EQ(end, Engine::FVector2(1007, 1713));
}

TEST(CampMapTest, OffsetRoundingIsHalfToEven) {
    // Segment (0,0)-(4,2) of length round(sqrt(20)) = 4: offset 1 gives x 1, y 0.5 -> 0; offset 3 gives
    // y 1.5 -> 2.
    const CampMap map(Lane({{0, 0}, {4, 2}}));
    Engine::FVector2 pos;
    ASSERT_EQ(map.GetOffsetPoint(1, pos), 0);
    // Rounding halves upward would give y 1 here, so this is the case that tells the two rules
    // apart.
    EXPECT_EQ(pos, Engine::FVector2(1, 0));
    ASSERT_EQ(map.GetOffsetPoint(3, pos), 0);
    EXPECT_EQ(pos, Engine::FVector2(3, 2));
}

TEST(CampMapTest, PointsCellsAndOffsets) {
    CampData d = Lane({{1000, 2000}, {1000, 3000}});
    d.cells = {{-1000, 500}, {2000, 500}};
    d.superPoint = {10, 20};
    d.centerPoint = {30, 40};
    const Host::Vector3 offset{5.0f, 6.0f, 0.0f};
    const CampMap map(d, offset, 0.5f);
    // Two points make 0 and 1 the valid indexes: the list holds the nearest index on either side
    // and both ends of the int range.
    for (int index : {-1, 2, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        const Engine::FVector2 p = map.GetPoint(index);
        EXPECT_TRUE(p.EqualsAll(Engine::FVector2(0, 0))) << "outside: plain (0, 0)";
        EXPECT_EQ(map.PointVector3(index), Host::Vector3{});
    }
    const Engine::FVector2 p1 = map.GetPoint(1);
    EXPECT_TRUE(p1.EqualsAll(Engine::FVector2(1000, 3000, offset, 0.5f)));
    // The coordinate is divided by 1000, scaled and then shifted: 1000 gives 1 * 0.5 + 5 = 5.5,
    // and for y 3000 gives 3 * 0.5 + 6 = 7.5.
    EXPECT_FLOAT_EQ(p1.ToVector3().x, 5.5f);
    EXPECT_FLOAT_EQ(p1.ToVector3().y, 7.5f);
    EXPECT_FLOAT_EQ(map.PointVector3(1).y, 3.0f);  // no offset, unit scale
    ASSERT_NE(map.GetCell(1), nullptr);
    // A cell's Index is its place in the terrain's cell list.
    EXPECT_EQ(map.GetCell(1)->Index, 1);
    EXPECT_TRUE(map.GetCell(1)->Pos.EqualsAll(Engine::FVector2(2000, 500, offset, 0.5f)));
    EXPECT_EQ(map.GetCell(2), nullptr);
    EXPECT_EQ(map.GetCell(-1), nullptr);
    EXPECT_TRUE(map.SuperPoint().EqualsAll(Engine::FVector2(10, 20, offset, 0.5f)));
    EXPECT_TRUE(map.CenterPoint().EqualsAll(Engine::FVector2(30, 40, offset, 0.5f)));
}

TEST(CampMapTest, ExtremeCoordinatesNeitherOverflowNorGiveNaN) {
    // Built directly (a terrain file could not hold these): squares and differences stay in range.
    const CampMap map(Lane({{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}}));
    ASSERT_EQ(map.WayStepDist().size(), 3u);
    // Each difference is 2^32 - 1, too large for an int before it is even squared, and the length
    // is about 6.07e9. The repeated last point adds 0, so the next entry stays at the same limit.
    EXPECT_EQ(map.WayStepDist()[1], INT_MAX);  // saturated, not wrapped negative
    EXPECT_EQ(map.WayStepDist()[2], INT_MAX);
    Engine::FVector2 pos;
    EXPECT_EQ(map.GetOffsetPoint(0, pos), 0);
    EXPECT_EQ(pos, Engine::FVector2(INT_MIN, INT_MIN));
}

TEST(CampMapTest, DisposeForgetsEverything) {
    CampData d = Lane({{0, 0}, {0, 10}});
    d.cells = {{1, 1}};
    CampMap map(d);
    map.Dispose();
    EXPECT_TRUE(map.IsDispose());
    EXPECT_EQ(map.GetCell(0), nullptr);
    EXPECT_EQ(map.TotalDist(), 0);
    int offset = 0;
    // Once disposed the lane has no segments left, so a lookup behaves as on a board without
    // points.
    EXPECT_EQ(map.FindMoveSegmentIndex(5, offset), -1);
}

TEST(MathEXTest, PerMilleValues) {
    struct Case {
        int value, rate, expected;
    };
    // The product is divided by 1000 and cut toward zero: -7 * 500 is -3500, so -3.5 becomes -3.
    // INT_MAX has no exact float, so getting it back at rate 1000 shows that this rate bypasses
    // the float step. 2^21 * 1024 is 2^31, one more than an int holds.
    const Case cases[] = {
        {250, 1000, 250},
        {250, 1500, 375},
        {-7, 500, -3},
        {0, 123, 0},
        {INT_MAX, 1000, INT_MAX},  // unchanged at 1000
        // 2^31 / 1000 would not fit: the product wraps through unsigned arithmetic first.
        {1 << 21, 1024, static_cast<int>(static_cast<float>(INT_MIN) * 0.001f)},
        {3, 333, 0},  // 0.999 truncated
    };
    for (const Case& c : cases) EXPECT_EQ(Quor::MathEX::CalcRateValue(c.value, c.rate), c.expected) << c.value;
    EXPECT_FLOAT_EQ(Quor::MathEX::CalcRateFValue(2.0f, 1500), 3.0f);
    EXPECT_FLOAT_EQ(Quor::MathEX::CalcRateFValue(2.5f, 1000), 2.5f);
}

TEST(MapDataTest, ParsesKeysAndKeepsDefaultsForAbsentOnes) {
    const auto map = Quor::ParseMapData(R"({"mapName":"M","row":3,"column":5,"mapPos":{"x":1,"y":-2},
        "campA":{"cells":[{"x":1,"y":2},{"y":4}],"points":[{"x":0,"y":0},{"x":0,"y":100}],"campAlter":7,
                 "superPoint":{"x":9,"y":8},"centerPoint":{"x":6}},
        "campB":{"points":[{}]}, "extra":[1,2]})");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->mapName, "M");
    EXPECT_EQ(map->row, 3);
    EXPECT_EQ(map->column, 5);
    EXPECT_EQ(map->mapPos.y, -2);
    ASSERT_EQ(map->campA.cells.size(), 2u);
    // The second cell gives no x and gets 0. A missing coordinate is thus accepted, and so is the
    // unknown key "extra".
    EXPECT_EQ(map->campA.cells[1].x, 0);
    EXPECT_EQ(map->campA.cells[1].y, 4);
    EXPECT_EQ(map->campA.campAlter, 7);
    EXPECT_EQ(map->campA.superPoint.x, 9);
    EXPECT_EQ(map->campA.centerPoint.x, 6);
    EXPECT_EQ(map->campA.centerPoint.y, 0);
    // An empty object still counts as a point, at (0, 0).
    EXPECT_EQ(map->campB.points.size(), 1u);
    EXPECT_TRUE(map->campB.cells.empty());

    const Quor::GameMap game(*map);
    // 3 rows of 5 columns; the count comes from these two numbers, while this text lists just two
    // cells.
    EXPECT_EQ(game.TotalCellCount(), 15);
    EXPECT_FLOAT_EQ(game.CenterPos().x, 0.001f);
    EXPECT_FLOAT_EQ(game.CenterPos().y, -0.002f);
    EXPECT_EQ(game.GetCampMap(Quor::MapCamp::A)->TotalDist(), 100);
    // One point is enough for a valid board, whose lane then has length 0.
    EXPECT_EQ(game.GetCampMap(Quor::MapCamp::B)->TotalDist(), 0);
}

TEST(MapDataTest, RejectsInvalidTerrain) {
    // A valid second board, added to the cases that test campA or a top-level key so that the
    // reason reported comes from the part under test.
    const char* good = R"("campB":{"points":[{"x":0,"y":0}]})";
    struct Case {
        std::string text;
        const char* reason;
    };
    // Coordinates may reach 2^28 = 268435456, so 268435457 is the first one refused. The smallest
    // signed and largest unsigned 64-bit values check that the range is tested before narrowing to
    // int. Row has a wider limit: 2147483648 is INT_MAX + 1. A board without a points key is
    // refused for the same reason as one with an empty list.
    const Case cases[] = {
        {"", "not valid JSON"},
        {"{\"campA\":", "not valid JSON"},
        {"[1]", "root is not an object"},
        {std::string("{") + good + "}", "no board:campA"},
        {std::string(R"({"campA":{"points":[]},)") + good + "}", "lane has no point:campA"},
        {std::string(R"({"campA":{},)") + good + "}", "lane has no point:campA"},
        {std::string(R"({"campA":{"points":[{"x":"1"}]},)") + good + "}", "not an integer:x"},
        {std::string(R"({"campA":{"points":[{"x":1.5}]},)") + good + "}", "not an integer:x"},
        {std::string(R"({"campA":{"points":[{"x":268435457}]},)") + good + "}", "out of range:x"},
        {std::string(R"({"campA":{"points":[{"x":-9223372036854775808}]},)") + good + "}", "out of range:x"},
        {std::string(R"({"campA":{"points":[{"x":18446744073709551615}]},)") + good + "}", "out of range:x"},
        {std::string(R"({"campA":{"points":[3]},)") + good + "}", "point is not an object"},
        {std::string(R"({"campA":{"points":{}},)") + good + "}", "not an array:points"},
        {std::string(R"({"mapName":5,"campA":{"points":[{}]},)") + good + "}", "not a string:mapName"},
        {std::string(R"({"row":2147483648,"campA":{"points":[{}]},)") + good + "}", "out of range:row"},
        {std::string(R"({"campA":[],)") + good + "}", "not an object:campA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(Quor::ParseMapData(c.text, &error));
        EXPECT_EQ(error, c.reason);
    }
    // Sixteen far-apart points: each coordinate is in range, but the lane cannot be measured in an int.
    std::string lane = R"({"campA":{"points":[)";
    // Points alternate between the two limits, so each step is 2^29 = 536870912 long. Three steps
    // still fit in an int, four reach 2^31, and the lane has fifteen.
    for (int i = 0; i < 16; ++i)
        lane += std::string(i ? "," : "") + (i % 2 ? R"({"x":268435456})" : R"({"x":-268435456})");
    lane += std::string("]},") + good + "}";
    std::string error;
    EXPECT_FALSE(Quor::ParseMapData(lane, &error));
    EXPECT_EQ(error, "lane too long:campA");
}

TEST(MapDataTest, TheInstalledTerrainFilesBuildTwoBoards) {
    for (const char* name : {"PVPMap1", "PVEMap1"}) {
        SCOPED_TRACE(name);
        std::ifstream in(Host::CommandLine::DefaultPackagedPath() + "/Configs/Terrain/" + name + ".json");
        ASSERT_TRUE(in);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        const auto map = Quor::ParseMapData(text.str(), &error);
        // The parser's reason is printed when an installed file is refused.
        ASSERT_TRUE(map) << error;
        const Quor::GameMap game(*map);
        // In these files the cell list has to fill the grid, which the parser itself does not
        // demand.
        EXPECT_EQ(static_cast<int>(map->campA.cells.size()), game.TotalCellCount());
        EXPECT_EQ(map->campB.cells.size(), map->campA.cells.size());
        for (Quor::MapCamp camp : {Quor::MapCamp::A, Quor::MapCamp::B}) {
            const CampMap* board = game.GetCampMap(camp);
            // Two points are the least that make a segment, and the positive length rules out a
            // lane whose points all coincide.
            EXPECT_GE(board->Data().points.size(), 2u);
            EXPECT_GT(board->TotalDist(), 0);
        }
    }
}

}  // namespace
