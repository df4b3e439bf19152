// The JSON views served to the battle library: their text on tables written here, and every view of the
// game's data set read back with nlohmann-json and compared with the loaded tables field by field.
#include "battle/data/JsonAdapter.h"

#include "common/LogCapture.h"
#include "config/ConfigDataGroup.h"
#include "config/ConfigGlobal.pb.h"
#include "config/ConfigHero.pb.h"
#include "config/ConfigHeroProduceUnit.pb.h"
#include "config/ConfigIntensifyUnit.pb.h"
#include "config/ConfigModeBaseUnit.pb.h"
#include "config/ConfigMonsterGroupUnit.pb.h"
#include "config/ConfigMonsterUnit.pb.h"
#include "config/ConfigMonsterWave.pb.h"
#include "config/ConfigPveMonsterHpSpUnit.pb.h"
#include "config/ConfigPvpBossUnit.pb.h"
#include "config/ConfigPvpMonsterHpSpUnit.pb.h"
#include "config/ConfigSkillUnit.pb.h"
#include "config/ConfigState.pb.h"
#include "config/ConfigSurvivalModeHpSpUnit.pb.h"
#include "config/ConfigSurvivalModePhasesUnit.pb.h"
#include "config/TableFixture.h"
#include "host/Application.h"
#include "host/CommandLine.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

using Host::LogType;
using Quor::JsonAdapter;

// Two kinds of check share the view text returned by GetJsonContent. The fixture tests build small
// tables, store them with WritePackaged and compare the text itself, so a table has to be written
// before its view is asked for. The content test instead uses the installed data:
// ExpectViewOfTable pairs the parsed array with the loaded table row by row, and ExpectRowEquals
// walks a row's fields through protobuf reflection. That walk pairs fields and members by
// position, so it depends on rows and members keeping their order.
class JsonAdapterTest : public Testing::TableFixture {};

TEST_F(JsonAdapterTest, ARowIsOneCompactObjectInDeclarationOrder) {
    Config::ConfigMonsterWave waves;
    auto* a = Testing::AddRow(waves, 7);
    a->set_waveid(2);
    a->set_serialnumber(3);
    a->set_monsterid(1001);
    a->set_intervaltime(-500);
    // This row sets nothing but its id, which shows that fields left at zero are still written out
    // rather than dropped.
    Testing::AddRow(waves, 5);  // file order, not id order
    WritePackaged(waves);
    EXPECT_EQ(JsonAdapter::GetJsonContent("monsterwave.json"),
              "[{\"Id\":7,\"WaveId\":2,\"SerialNumber\":3,\"MonsterId\":1001,\"IntervalTime\":-500},"
              "{\"Id\":5,\"WaveId\":0,\"SerialNumber\":0,\"MonsterId\":0,\"IntervalTime\":0}]");
    // Matched without regard to case.
    EXPECT_EQ(JsonAdapter::GetJsonContent("MonsterWave.JSON"), JsonAdapter::GetJsonContent("monsterwave.json"));
}

TEST_F(JsonAdapterTest, TextsFloatsAndRepeatedFields) {
    Config::ConfigHero heroes;
    // 0.75 is exact in binary, but 1.2f and 0.1f are not: widened to double and printed in full,
    // 1.2f would read 1.2000000476837158. The expected texts below hold the short form, with 1.0f
    // as a bare 1 and 1e-7f in exponent form.
    const float scales[] = {0.75f, 1.2f, 1.0f, 0.1f, 1e-7f};
    int id = 1;
    for (float scale : scales) Testing::AddRow(heroes, id++)->set_scale(scale);
    // Set on row 0 after the loop, so this row also carries scale 0.75. A hex escape runs on while
    // hex digits follow; the slash after \xAD ends it.
    heroes.mutable_data(0)->mutable_value()->set_name("a\"b\\c\nd\re\tf\bg\fh \xE4\xB8\xAD/\x01");
    WritePackaged(heroes);
    const auto text = JsonAdapter::GetJsonContent("hero.json");
    ASSERT_TRUE(text);
    // The quote, the backslash and the five named control characters come out as two-character
    // escapes. The slash, the three UTF-8 bytes and the byte 0x01 are expected unchanged.
    EXPECT_NE(text->find("\"Name\":\"a\\\"b\\\\c\\nd\\re\\tf\\bg\\fh \xE4\xB8\xAD/\x01\""), std::string::npos) << *text;
    EXPECT_NE(text->find("\"Skin\":\"\""), std::string::npos);
    // The comma in each pattern matters: without it, the pattern for 1 would also match the start
    // of 1.2.
    for (const char* scale :
         {"\"Scale\":0.75,", "\"Scale\":1.2,", "\"Scale\":1,", "\"Scale\":0.1,", "\"Scale\":1e-07,"})
        EXPECT_NE(text->find(scale), std::string::npos) << scale;
    EXPECT_EQ(text->find(' '), text->find("h \xE4") + 1);  // the only blank is inside a text

    Config::ConfigState states;
    Testing::AddRow(states, 1);
    auto* colored = Testing::AddRow(states, 2);
    colored->add_discolor(255);
    colored->add_discolor(-1);
    WritePackaged(states);
    const auto stateText = JsonAdapter::GetJsonContent("state.json");
    ASSERT_TRUE(stateText);
    // The closing brace in both patterns pins Discolor as the last member of its row. Row 1 never
    // touched the field, so a repeated field without values is an empty array, not a missing
    // member.
    EXPECT_NE(stateText->find("\"Discolor\":[]}"), std::string::npos) << *stateText;
    EXPECT_NE(stateText->find("\"Discolor\":[255,-1]}"), std::string::npos) << *stateText;
}

TEST_F(JsonAdapterTest, EmptyMissingAndUnknownTables) {
    WritePackaged(Config::ConfigGlobal());
    Testing::LogCapture log;
    // A table that exists but has no rows answers with an empty array, which callers can tell from
    // the nullopt of a table that is not there.
    EXPECT_EQ(JsonAdapter::GetJsonContent("global.json"), "[]");
    // Not loaded: no answer, and no log of the view's own (the loader has logged the missing file).
    EXPECT_EQ(JsonAdapter::GetJsonContent("skill.json"), std::nullopt);
    EXPECT_FALSE(log.Has(LogType::Error, "GetJsonContent"));
    // The whole name has to match a view: a missing extension, an extra suffix or a leading path
    // is refused.
    for (const char* name : {"sound.json", "Hero", "hero.json.bak", "", "../hero.json"}) {
        // Cleared for each name because the comparison below is with the complete list of errors,
        // so it also proves that one request logs one line.
        log.Clear();
        EXPECT_EQ(JsonAdapter::GetJsonContent(name), std::nullopt) << name;
        EXPECT_EQ(log.Texts(LogType::Error),
                  std::vector<std::string>{std::string("GetJsonContent is null:path:") + name});
    }
}

TEST_F(JsonAdapterTest, TerrainIsReadUnderTheNameAsRequested) {
    // An ofstream does not create directories, so they have to exist before the two files are
    // written.
    std::filesystem::create_directories(packaged_ / "Configs" / "Terrain");
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // any view is read.
    std::ofstream(packaged_ / "Configs" / "Terrain" / "PVPMap1.json") << "{\"Boards\":[1]}";
    std::ofstream(packaged_ / "Configs" / "Terrain" / "pvemap1.json") << "{\"lower\":true}";
    // Terrain comes back as the file's own text. Unlike the table views, whose names ignore case,
    // the spelling of the request decides which file is opened.
    EXPECT_EQ(JsonAdapter::GetJsonContent("PVPMap1.json"), "{\"Boards\":[1]}");
    EXPECT_EQ(JsonAdapter::GetJsonContent("pvpmap1.json"), std::nullopt);  // no such file on this storage
    EXPECT_EQ(JsonAdapter::GetJsonContent("pvemap1.json"), "{\"lower\":true}");
    EXPECT_EQ(JsonAdapter::GetJsonContent("PVEMap1.json"), std::nullopt);
    EXPECT_EQ(JsonAdapter::GetJsonContent("PVPMap2.json"), std::nullopt);
}

// Every field of `row` against the member at the same position of `object`.
void ExpectRowEquals(const google::protobuf::Message& row, const nlohmann::ordered_json& object,
                     const std::string& where) {
    using google::protobuf::FieldDescriptor;
    // The descriptor lists fields in declaration order and the reflection reads them by type, so
    // one function serves rows of every table.
    const auto* descriptor = row.GetDescriptor();
    const auto* reflection = row.GetReflection();
    ASSERT_TRUE(object.is_object()) << where;
    // Has to hold before the loop: the member iterator advances once per field, and an object with
    // fewer members would send it past the end.
    ASSERT_EQ(static_cast<int>(object.size()), descriptor->field_count()) << where;
    // ordered_json keeps the members in text order. The plain json type sorts its keys, and
    // pairing by position would then compare unrelated fields.
    auto member = object.begin();
    for (int i = 0; i < descriptor->field_count(); ++i, ++member) {
        const FieldDescriptor* field = descriptor->field(i);
        // Gives messages such as hero.json[0].Scale, naming view, row and field.
        const std::string at = where + "." + std::string(field->name());
        EXPECT_EQ(member.key(), field->name()) << at;
        const auto& value = member.value();
        if (field->is_repeated()) {
            ASSERT_TRUE(value.is_array()) << at;
            // Checked before indexing, since reading a const array past its end is undefined in
            // nlohmann-json.
            ASSERT_EQ(static_cast<int>(value.size()), reflection->FieldSize(row, field)) << at;
            for (int k = 0; k < reflection->FieldSize(row, field); ++k) {
                // GetRepeatedInt32 may be called on int32 fields only; protobuf treats another
                // type as a fatal error, so the test fails here first.
                ASSERT_EQ(field->cpp_type(), FieldDescriptor::CPPTYPE_INT32) << at;
                EXPECT_EQ(value[static_cast<std::size_t>(k)].get<int>(), reflection->GetRepeatedInt32(row, field, k))
                    << at;
            }
            // The loop header still advances both the field index and the member iterator, so the
            // pairing is kept.
            continue;
        }
        switch (field->cpp_type()) {
            case FieldDescriptor::CPPTYPE_INT32:
                ASSERT_TRUE(value.is_number_integer()) << at;
                EXPECT_EQ(value.get<int>(), reflection->GetInt32(row, field)) << at;
                break;
            case FieldDescriptor::CPPTYPE_FLOAT:
                // Any number is accepted, not just a fractional one, because a whole float such as
                // 1.0 is written as 1 and parses as an integer.
                ASSERT_TRUE(value.is_number()) << at;
                // The text is read as a double and narrowed before comparing. 0.1 as a double
                // differs from 0.1f widened, but narrowing gives the same float, so exact equality
                // can be asked for.
                EXPECT_EQ(static_cast<float>(value.get<double>()), reflection->GetFloat(row, field)) << at;
                break;
            case FieldDescriptor::CPPTYPE_STRING:
                ASSERT_TRUE(value.is_string()) << at;
                EXPECT_EQ(value.get<std::string>(), reflection->GetString(row, field)) << at;
                break;
            // A field of a new type fails here instead of passing unchecked.
            default: ADD_FAILURE() << at << ": a field type the views do not hold";
        }
    }
}

template <class T>
void ExpectViewOfTable(const char* name) {
    SCOPED_TRACE(name);
    const auto* group = Engine::ConfigDataGroup<T>::Instance();
    ASSERT_NE(group->Configs(), nullptr);
    // An empty table would make the comparison loop pass without checking anything.
    ASSERT_GT(group->Count(), 0);
    const auto text = JsonAdapter::GetJsonContent(name);
    ASSERT_TRUE(text);
    const auto json = nlohmann::ordered_json::parse(*text);
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), group->Keys()->size());
    std::size_t index = 0;
    // Keys are expected in the row order of the view. If the orders differed, the Id member of the
    // first misplaced row would not match.
    for (int id : *group->Keys()) {
        ExpectRowEquals(*group->Get(id), json[index], std::string(name) + "[" + std::to_string(index) + "]");
        ++index;
    }
}

// Not built on the fixture: it reads the installed data, so it needs those files to be present.
TEST(JsonAdapterContentTest, EveryViewOfTheGameDataReadsBackAsItsTable) {
    Host::Application::SetStreamingAssetsPath(Host::CommandLine::DefaultPackagedPath());
    Engine::SDKManager sdk;
    sdk.Init();
    // Drops tables that earlier tests may have left loaded, so that the ones compared come from
    // the path set above. The call at the end does the same for the tests that follow.
    Engine::ConfigDataGroupBase::DisposeAll();
    // A failed ASSERT leaves just the helper it is in, so the remaining views are still checked
    // after one goes wrong.
    ExpectViewOfTable<Config::ConfigMonsterUnit>("monster.json");
    ExpectViewOfTable<Config::ConfigSkillUnit>("skill.json");
    ExpectViewOfTable<Config::ConfigSurvivalModeHpSpUnit>("survivalmodehpsp.json");
    ExpectViewOfTable<Config::ConfigPvpBossUnit>("pvpboss.json");
    ExpectViewOfTable<Config::ConfigIntensifyUnit>("intensify.json");
    ExpectViewOfTable<Config::ConfigModeBaseUnit>("modebase.json");
    ExpectViewOfTable<Config::ConfigStateUnit>("state.json");
    ExpectViewOfTable<Config::ConfigPveMonsterHpSpUnit>("pvemonsterhpsp.json");
    ExpectViewOfTable<Config::ConfigGlobalUnit>("global.json");
    ExpectViewOfTable<Config::ConfigHeroUnit>("hero.json");
    ExpectViewOfTable<Config::ConfigHeroProduceUnit>("heroproduce.json");
    ExpectViewOfTable<Config::ConfigPvpMonsterHpSpUnit>("pvpmonsterhpsp.json");
    ExpectViewOfTable<Config::ConfigSurvivalModePhasesUnit>("survivalmodephases.json");
    ExpectViewOfTable<Config::ConfigMonsterGroupUnit>("monstergroup.json");
    ExpectViewOfTable<Config::ConfigMonsterWaveUnit>("monsterwave.json");
    Engine::ConfigDataGroupBase::DisposeAll();
}

}  // namespace
