// Text-to-number parsing, resource names, angles, splitting and time stamps of the engine toolbox.
#include "engine/Utils.h"

#include "common/LogCapture.h"
#include "engine/ShaderMgr.h"
#include "host/FrameLoop.h"
#include "host/GameObject.h"
#include "host/ShaderLibrary.h"
#include "host/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Engine::DateTime;
using Engine::Utils;

// Only a null pointer or the exact text "0" reads as false. Nothing is trimmed or interpreted, so
// " 0", "00", "false" and even the empty text all count as true.
TEST(UtilsTest, GetBoolIsFalseOnlyForNullAndZero) {
    EXPECT_FALSE(Utils::GetBool(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(Utils::GetBool("0"));
    EXPECT_FALSE(Utils::GetBool(std::string("0")));
    for (const char* text : {"", "false", "False", "1", " 0", "00", "true"}) {
        EXPECT_TRUE(Utils::GetBool(text)) << '"' << text << '"';
    }
}

// A text counts only if all of it is a decimal integer, with an optional sign and blanks around
// it; anything else gives 0, so a caller can't tell a bad text from a real zero. The limits apply
// to each result type separately, and a value outside them becomes 0 instead of being clamped or
// wrapped: "2147483648" is one past the int maximum, so GetInt gives 0 while GetLong and GetUInt
// still return it.
TEST(UtilsTest, IntegersParseWholeTextsOrGiveZero) {
    struct Case {
        const char* text;
        std::int64_t asLong;
        int asInt;
        std::uint32_t asUInt;
    };
    const Case cases[] = {
        {"12", 12, 12, 12},
        {"  +7\t", 7, 7, 7},
        {"-15", -15, -15, 0},
        {"-0", 0, 0, 0},
        {"12a", 0, 0, 0},
        {"1 2", 0, 0, 0},
        {"", 0, 0, 0},
        {"-", 0, 0, 0},
        {"0x10", 0, 0, 0},
        {"1.5", 0, 0, 0},
        {"2147483647", 2147483647, 2147483647, 2147483647u},
        {"2147483648", 2147483648LL, 0, 2147483648u},
        {"-2147483648", -2147483648LL, std::numeric_limits<int>::min(), 0},
        {"4294967295", 4294967295LL, 0, 4294967295u},
        {"4294967296", 4294967296LL, 0, 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 0, 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), 0, 0},
        {"9223372036854775808", 0, 0, 0},
        {"99999999999999999999999", 0, 0, 0},
    };
    // Each text goes through all three parsers, so a row shows where their ranges part.
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::GetLong(c.text), c.asLong) << c.text;
        EXPECT_EQ(Utils::GetInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(Utils::GetUInt(c.text), c.asUInt) << c.text;
    }
    EXPECT_EQ(Utils::GetInt(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(Utils::GetLong(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(Utils::GetUInt(static_cast<const char*>(nullptr)), 0u);
}

// Commas before the decimal point are dropped without checking the size of the groups, so "1,5"
// reads as 15 and not as one and a half; a text that starts with a comma is rejected. "1e39" is
// beyond the largest float and gives 0, not infinity, though infinity can be written out by name.
TEST(UtilsTest, FloatsParseInvariantTextsOrGiveZero) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"1.5", 1.5f},     {" -2.25 ", -2.25f}, {".5", 0.5f},         {"5.", 5.0f},    {"1e3", 1000.0f},
        {"2.5E-1", 0.25f}, {"+3", 3.0f},        {"1,000.5", 1000.5f}, {"0.1", 0.1f},   {"1,5", 15.0f},
        {"abc", 0.0f},     {"", 0.0f},          {".", 0.0f},          {"1e", 0.0f},    {"1.5f", 0.0f},
        {",5", 0.0f},      {"1e39", 0.0f},      {"0x1p3", 0.0f},      {"1.2.3", 0.0f},
    };
    // The comparison is exact, so "0.1" has to give the same float as the literal 0.1f.
    for (const Case& c : cases) EXPECT_EQ(Utils::GetFloat(c.text), c.value) << c.text;
    EXPECT_EQ(Utils::GetFloat("-Infinity"), -std::numeric_limits<float>::infinity());
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(Utils::GetFloat("NaN")));
    EXPECT_EQ(Utils::GetFloat(static_cast<const char*>(nullptr)), 0.0f);
}

// The list forms parse the chosen element with the same rules as the text forms. A null list or an
// index outside it gives the type's default: false, 0 or an empty text.
TEST(UtilsTest, ListFormsReadTheElementAndGuardTheIndex) {
    const std::vector<std::string> list{"0", "42", "7.5", "text", "9000000000"};
    EXPECT_FALSE(Utils::GetBool(&list, 0));
    EXPECT_TRUE(Utils::GetBool(&list, 3));
    EXPECT_EQ(Utils::GetInt(&list, 1), 42);
    // Element 4 is above the int range, so the int form gives 0 while the long form below returns
    // it whole.
    EXPECT_EQ(Utils::GetInt(&list, 4), 0);
    EXPECT_EQ(Utils::GetLong(&list, 4), 9000000000LL);
    EXPECT_EQ(Utils::GetFloat(&list, 2), 7.5f);
    EXPECT_EQ(Utils::GetString(&list, 3), "text");
    // With five elements, 5 is the first index past the end and -1 the last one before the start.
    for (int index : {-1, 5, 1000}) {
        EXPECT_FALSE(Utils::GetBool(&list, index));
        EXPECT_EQ(Utils::GetString(&list, index), "");
        EXPECT_EQ(Utils::GetInt(&list, index), 0);
        EXPECT_EQ(Utils::GetLong(&list, index), 0);
        EXPECT_EQ(Utils::GetFloat(&list, index), 0.0f);
    }
    EXPECT_FALSE(Utils::GetBool(nullptr, 0));
    EXPECT_EQ(Utils::GetString(nullptr, 0), "");
    EXPECT_EQ(Utils::GetInt(nullptr, 0), 0);
    EXPECT_EQ(Utils::GetLong(nullptr, 0), 0);
    EXPECT_EQ(Utils::GetFloat(nullptr, 0), 0.0f);
}

// The result is the plain angle between the vectors when their cross product points up, and 360
// minus that angle otherwise. Equal directions have a zero cross product, so they give 360 and not
// 0. Callers must expect a full turn for "no turn".
TEST(UtilsTest, AngleVector360TurnsByTheSignOfTheCrossProduct) {
    const Host::Vector3 forward{0, 0, 1};
    EXPECT_FLOAT_EQ(Utils::AngleVector360(forward, forward), 360.0f);
    EXPECT_FLOAT_EQ(Utils::AngleVector360(forward, {0, 0, -1}), 180.0f);
    // forward x right points up in the engine's left-handed frame: a quarter turn.
    EXPECT_FLOAT_EQ(Utils::AngleVector360(forward, {1, 0, 0}), 90.0f);
    // The cross product points down here, so the quarter turn becomes 360 - 90 = 270.
    EXPECT_FLOAT_EQ(Utils::AngleVector360(forward, {-1, 0, 0}), 270.0f);
    EXPECT_NEAR(Utils::AngleVector360({1, 0, 0}, {1, 0, -1}), 45.0f, 1e-4f);
    // The vectors differ in length, which has no effect on the angle. The cross product has y =
    // 0*3 - 2*3 = -6, so 45 degrees becomes 360 - 45 = 315.
    EXPECT_NEAR(Utils::AngleVector360({2, 0, 0}, {3, 0, 3}), 315.0f, 1e-4f);
}

// The name is the part after the last slash, cut at its last dot; if that leaves nothing, as for
// "UI/.hidden" or "Folder/", the whole input is used. In the path the extension is replaced by
// ".bin", and a text without an extension gets none. A dot counts only after the last slash, so
// "Icon.v2/Hero" has no extension.
TEST(UtilsTest, GetResNameLowerCasesNameAndBundlePath) {
    struct Case {
        const char* input;
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"UI/Icons/Hero_01.png", "hero_01", "android/res/ui/icons/hero_01.bin"},
        {"Logo", "logo", "android/res/logo"},
        {"Atlas/Big.Icon.PNG", "big.icon", "android/res/atlas/big.icon.bin"},
        {"UI/.hidden", "ui/.hidden", "android/res/ui/.bin"},
        {"a.b/c.d.png", "c.d", "android/res/a.b/c.d.bin"},
        {"Icon.v2/Hero", "hero", "android/res/icon.v2/hero"},
        {"a.b/Name", "name", "android/res/a.b/name"},
        {"Folder/", "folder/", "android/res/folder/"},
    };
    for (const Case& c : cases) {
        // Both outputs start with a marker, so a call that left one of them untouched would show
        // up.
        std::string name = "old";
        std::string path = "old";
        Utils::GetResName(c.input, name, path);
        EXPECT_EQ(name, c.name) << c.input;
        EXPECT_EQ(path, c.path) << c.input;
    }
}

// The split is at the last separator, so "a-b-c" gives "a-b" and "c". The result tells only
// whether a separator was found: "-" returns true and yet changes neither output. A caller has to
// give key and value usable defaults beforehand.
TEST(UtilsTest, GetSplitStringByLastKeepsOutputsForEmptySides) {
    struct Case {
        const char* src;
        bool found;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"zh-Hant", true, "zh", "Hant"}, {"-x", true, "K", "x"}, {"x-", true, "x", "V"},
        {"a-b-c", true, "a-b", "c"},     {"-", true, "K", "V"},  {"plain", false, "K", "V"},
        {"", false, "K", "V"},
    };
    for (const Case& c : cases) {
        // The outputs are set anew for each row because a side left alone keeps its old value,
        // which would otherwise come from the row before.
        std::string key = "K";
        std::string value = "V";
        EXPECT_EQ(Utils::GetSplitStringByLast(c.src, '-', key, value), c.found) << c.src;
        EXPECT_EQ(key, c.key) << c.src;
        EXPECT_EQ(value, c.value) << c.src;
    }
}

TEST(UtilsTest, AssetBundleSwitchesAreOn) {
    EXPECT_TRUE(Utils::IsLoadLuaFromAssetBundle());
    EXPECT_TRUE(Utils::IsLoadUIFromAssetBundle());
}

namespace {

// Switches the process's time zone for one test and restores the previous setting.
class TimeZoneFixture : public testing::Test {
protected:
    // The C library takes up a changed TZ for local time conversions through tzset, so the two
    // calls belong together.
    void SetZone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) previous_ = tz;
    }
    // The zone belongs to the whole process, so it is put back after each test, also after a
    // failed one.
    void TearDown() override {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty means that TZ was not set at all, which differs from being set to an empty text;
    // TearDown then removes the variable.
    std::optional<std::string> previous_;
};

DateTime Local(int year, int month, int day, int hour, int minute, int second) {
    return DateTime{year, month, day, hour, minute, second, 0, DateTime::Kind::Local};
}

}  // namespace

using UtilsTimeTest = TimeZoneFixture;

// The zone is fixed so that the expected dates don't depend on the machine. Each row is checked in
// both directions, from stamp to local date and back.
TEST_F(UtilsTimeTest, TimeStampsAreUnixTimeOfLocalDatesAcrossDaylightSaving) {
    SetZone("Europe/Berlin");
    struct Case {
        std::int64_t unix;
        DateTime local;
    };
    const Case cases[] = {
        {0, Local(1970, 1, 1, 1, 0, 0)},
        {1700000000, Local(2023, 11, 14, 23, 13, 20)},  // winter: UTC+1
        {1688169600, Local(2023, 7, 1, 2, 0, 0)},       // summer: UTC+2
        {1679792399, Local(2023, 3, 26, 1, 59, 59)},    // the second before clocks go forward
        {1679792400, Local(2023, 3, 26, 3, 0, 0)},      // and the one after
        {1698544800, Local(2023, 10, 29, 3, 0, 0)},     // an hour after clocks go back (winter time)
        {1698541199 - 3600, Local(2023, 10, 29, 1, 59, 59)},
        {-86400, Local(1969, 12, 31, 1, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::GetDateTime(c.unix), c.local) << c.unix;
        EXPECT_EQ(Utils::GetTimeStamp(c.local), c.unix) << c.unix;
    }
    // Every half hour around both changes comes back unchanged, but for the repeated hour of autumn
    // (a local date there names two instants).
    for (std::int64_t start : {1679702400LL, 1698451200LL}) {
        // Both starts are midnight UTC on the day before a clock change, so two days in steps of
        // 1800 seconds give 96 stamps around each change.
        for (std::int64_t ts = start; ts < start + 2 * 86400; ts += 1800) {
            const DateTime local = Utils::GetDateTime(ts);
            // Four stamps are passed over: 00:00, 00:30, 01:00 and 01:30 UTC all read as 02:00 or
            // 02:30 local time, so the way back can't recover each of them.
            if (local.month == 10 && local.day == 29 && local.hour == 2) continue;
            EXPECT_EQ(Utils::GetTimeStamp(local), ts) << ts;
        }
    }
}

// Tokyo is nine hours ahead of UTC, so noon UTC reads as 21:00 there. A date of kind Utc is
// converted without applying the zone.
TEST_F(UtilsTimeTest, UniversalDatesFractionsAndTheCurrentTime) {
    SetZone("Asia/Tokyo");
    const DateTime utc{2024, 2, 29, 12, 0, 0, 999, DateTime::Kind::Utc};
    EXPECT_EQ(Utils::GetTimeStamp(utc), 1709208000);
    EXPECT_EQ(Utils::GetDateTime(1709208000), Local(2024, 2, 29, 21, 0, 0));
    // A fraction of a second is cut toward zero on either side of 1970.
    EXPECT_EQ(Utils::GetTimeStamp(DateTime{1970, 1, 1, 9, 0, 1, 500, DateTime::Kind::Local}), 1);
    // This is half a second before 1970 in UTC. Cutting toward zero gives 0, where rounding down
    // would give -1.
    EXPECT_EQ(Utils::GetTimeStamp(DateTime{1970, 1, 1, 8, 59, 59, 500, DateTime::Kind::Local}), 0);

    // The clock is read before and after the calls, and the results have to lie between the two
    // readings, so the test holds even if a second passes in between.
    const std::int64_t before = std::time(nullptr);
    const std::int64_t stamp = Utils::GetLocalTimeWithTimeStamp();
    const DateTime now = Utils::GetLocalTimeWithDateTime();
    const std::int64_t after = std::time(nullptr);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(now.kind, DateTime::Kind::Local);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
    const std::int64_t nowStamp = Utils::GetTimeStamp(now);
    EXPECT_GE(nowStamp, before);
    EXPECT_LE(nowStamp, after);
}

// Transform search, child destruction and shader lookup over the engine's scene and shader library.
class UtilsSceneTest : public ::testing::Test {
protected:
    // A null parent leaves the new object as a root. Children are listed in the order they are
    // made, which the search test relies on.
    Host::Transform* Make(const char* name, Host::Transform* parent) {
        Host::Transform* t = Host::GameObject::Create(name)->transform();
        if (parent) t->SetParent(parent, false);
        return t;
    }
    // Frames advance only when a test calls Step, so what happens within a frame can be checked
    // before it ends.
    Host::FrameLoop loop{std::make_unique<Host::SteppedClock>()};
};

// At each transform the whole name is first tried as a path, and only then are the children
// searched in turn. "b" therefore finds root's own child although a/b comes earlier in the tree,
// while "b/target" fails at root, whose b holds only y, and is found below a.
TEST_F(UtilsSceneTest, FindTransformTriesThePathThenEachChildDepthFirst) {
    // root: a(b(target, z)), c(target, x), b(y)
    Host::Transform* root = Make("root", nullptr);
    Host::Transform* a = Make("a", root);
    Host::Transform* ab = Make("b", a);
    Host::Transform* abTarget = Make("target", ab);
    Make("z", ab);
    Host::Transform* c = Make("c", root);
    Make("target", c);
    Host::Transform* cx = Make("x", c);
    Host::Transform* b = Make("b", root);
    Host::Transform* by = Make("y", b);
    struct Case {
        const char* name;
        Host::Transform* expected;
    };
    const Case cases[] = {
        {"a", a},                // a direct child
        {"a/b", ab},             // a child path
        {"b", b},                // the direct child wins over a deeper one met earlier
        {"b/y", by},             // the path from the root
        {"target", abTarget},    // the first hit in child order, depth first
        {"b/target", abTarget},  // a path found below a child
        {"x", cx},
        {"a/b/target", abTarget},
        {"root", nullptr},  // the transform's own name is not searched
        {"missing", nullptr},
        {"a/missing", nullptr},
        {"a/", nullptr},
        {"", nullptr},
    };
    for (const Case& item : cases)
        EXPECT_EQ(Utils::FindTransform(root, item.name), item.expected) << '"' << item.name << '"';
    EXPECT_EQ(Utils::FindTransform(ab, "z")->parent(), ab);
    EXPECT_EQ(Utils::FindTransform(nullptr, "a"), nullptr);
}

// The objects are watched through Ref, which tests false once its object is destroyed. The raw
// transform pointers of the children must not be used after the Step call.
TEST_F(UtilsSceneTest, DestroyChildrenDetachesAtOnceAndDestroysAtTheEndOfTheFrame) {
    Host::Transform* root = Make("root", nullptr);
    Host::Transform* first = Make("first", root);
    Host::Transform* second = Make("second", root);
    Host::Transform* grandchild = Make("grandchild", second);
    first->SetLocalPosition({1.0f, 2.0f, 3.0f});
    root->SetLocalPosition({10.0f, 0.0f, 0.0f});
    const Host::Ref<Host::GameObject> firstObject(first->gameObject());
    const Host::Ref<Host::GameObject> secondObject(second->gameObject());
    const Host::Ref<Host::GameObject> grandchildObject(grandchild->gameObject());
    const Host::Ref<Host::GameObject> rootObject(root->gameObject());

    Utils::DestroyChildren(root);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(first->parent(), nullptr);
    // The world position is kept on detaching: the parent's 10 plus the local 1 gives 11.
    EXPECT_EQ(first->position().x, 11.0f);  // detached where it stood
    EXPECT_TRUE(firstObject->IsDestroying());
    EXPECT_TRUE(secondObject->IsDestroying());
    EXPECT_EQ(grandchild->parent(), second);  // a grandchild goes with its parent
    loop.Step(1);
    EXPECT_FALSE(firstObject);
    EXPECT_FALSE(secondObject);
    EXPECT_FALSE(grandchildObject);
    // The next line dereferences the reference, so the test stops here if the root was destroyed
    // along with its children.
    ASSERT_TRUE(rootObject);
    EXPECT_FALSE(rootObject->IsDestroying());

    Utils::DestroyChildren(root);  // no children left
    Utils::DestroyChildren(nullptr);
    EXPECT_TRUE(rootObject);
}

// The engine's library is asked first, and a name that neither source knows gives an empty result
// and one error in the log.
TEST_F(UtilsSceneTest, GetShaderAsksTheEngineThenTheShaderManager) {
    Testing::LogCapture logs;
    const auto unlit = Utils::GetShader("Host/Unlit");
    ASSERT_TRUE(unlit.has_value());
    EXPECT_EQ(unlit->name, "Host/Unlit");
    EXPECT_FALSE(unlit->vertex.empty());
    EXPECT_EQ(logs.Count(Host::LogType::Error), 0);

    EXPECT_FALSE(Utils::GetShader("Quor/Missing").has_value());
    // Comparing the whole list also shows that the miss is logged once and not by each of the two
    // lookups.
    EXPECT_EQ(logs.Texts(Host::LogType::Error), std::vector<std::string>{"Shader Not Find,Name:Quor/Missing"});

    // The manager keeps what it found; the engine's own lookup sees a replacement at once.
    Host::ShaderLibrary::Register({"Quor/Cached", "v1", "f1"});
    // This lookup makes the manager keep "v1", so it has to come before the second Register.
    ASSERT_TRUE(Engine::ShaderMgr::Find("Quor/Cached").has_value());
    Host::ShaderLibrary::Register({"Quor/Cached", "v2", "f2"});
    EXPECT_EQ(Engine::ShaderMgr::Find("Quor/Cached")->vertex, "v1");
    // The manager still holds "v1" at this point, so "v2" can only come from the engine's own
    // lookup.
    EXPECT_EQ(Utils::GetShader("Quor/Cached")->vertex, "v2");
    Utils::SetEditorShader(nullptr);
}
