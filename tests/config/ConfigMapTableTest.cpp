/*
 * Pins the binary format of the configuration tables by feeding hand-written protobuf bytes to the
 * parser and comparing rows, keys and re-encoded bytes. Parse turns bytes into a table through
 * ConfigTableOf, and the checks then read it through the common ConfigBase interface. Map tables
 * are addressed by the key of each entry, list tables by position. The last test checks the
 * registry that finds tables by name. The tests share no state of their own, so their order does
 * not matter.
 */
#include "config/ConfigMapTable.h"

#include "config/ConfigGlobal.pb.h"
#include "config/ConfigHero.pb.h"
#include "config/ConfigListTable.h"
#include "config/ConfigState.pb.h"
#include "config/ConfigTableRegistry.h"
#include "config/ConfigTalentSkillAttr.pb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::ConfigListTable;
using Engine::ConfigMapTable;

// Takes ints so that values such as 0xFF need no cast in the braces, and keeps zero bytes, which a
// C string literal would end at.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Returns null when no table could be built. Pass `damaged` to learn whether the bytes were at
// fault; without it the flag goes to a local and is dropped.
template <class TTable>
std::unique_ptr<Engine::ConfigBase> Parse(const std::string& bytes, bool* damaged = nullptr) {
    bool ignored = false;
    return Engine::ConfigTableOf<TTable>::GetNewConfig(&bytes, damaged ? damaged : &ignored);
}

// The cast is unchecked, so `table` has to be one parsed from Config::ConfigGlobal.
const Config::ConfigGlobalUnit& GlobalRow(const Engine::ConfigBase& table, int id) {
    const auto* row = static_cast<const Config::ConfigGlobalUnit*>(table.Get(id));
    // Throwing makes a missing row fail the running test instead of dereferencing null.
    if (!row) throw std::runtime_error("no row " + std::to_string(id));
    return *row;
}

TEST(ConfigMapTableTest, ReadsTheWorkedExampleAndWritesTheSameBytes) {
    // 0A 09 opens an entry of nine bytes. In it 08 02 is key 2 and 12 05 a row of five bytes: 08
    // 02 is id 2, and 12 01 35 is the one-character text "5".
    const std::string file = Bytes({0x0A, 0x09, 0x08, 0x02, 0x12, 0x05, 0x08, 0x02, 0x12, 0x01, 0x35});
    const auto table = Parse<Config::ConfigGlobal>(file);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Count(), 1);
    EXPECT_EQ(*table->Keys(), std::vector<int>{2});
    EXPECT_EQ(GlobalRow(*table, 2).id(), 2);
    EXPECT_EQ(GlobalRow(*table, 2).value(), "5");
    EXPECT_EQ(GlobalRow(*table, 2).des(), "");
    EXPECT_EQ(table->Message().SerializeAsString(), file);
    EXPECT_EQ(table->Get(3), nullptr);
}

TEST(ConfigMapTableTest, RowsEncodeToTheirGoldenBytes) {
    Config::ConfigHeroUnit hero;
    hero.set_id(1);
    hero.set_skillpvp(-1);       // field 4, sign-extended to ten bytes
    hero.set_heroskillpve(300);  // field 16: a two-byte tag
    hero.set_scale(1.5f);        // field 17, fixed 32
    // A tag is the field number times 8 plus the wire type. Field 16 as a varint gives 128,
    // written 80 01, and 300 follows as AC 02. Field 17 as fixed 32 gives 141, written 8D 01, and
    // 1.5 follows in little-endian order as 00 00 C0 3F.
    EXPECT_EQ(hero.SerializeAsString(), Bytes({0x08, 0x01, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0x01, 0x80, 0x01, 0xAC, 0x02, 0x8D, 0x01, 0x00, 0x00, 0xC0, 0x3F}));

    Config::ConfigStateUnit state;
    state.add_discolor(3);
    state.add_discolor(300);  // field 13 packed: 0x6A, length, values
    // The length counts bytes, not numbers: 3 takes one byte and 300 takes two, so it is 3 for two
    // values.
    EXPECT_EQ(state.SerializeAsString(), Bytes({0x6A, 0x03, 0x03, 0xAC, 0x02}));

    Config::ConfigHeroUnit zero;
    zero.set_scale(0.0f);  // defaults are not written
    zero.set_name("");
    EXPECT_EQ(zero.SerializeAsString(), "");
}

TEST(ConfigMapTableTest, DuplicateKeyKeepsTheFirstPlaceAndTheLastRow) {
    Config::ConfigGlobal message;
    for (auto [key, value] :
         std::vector<std::pair<int, std::string>>{{5, "a"}, {3, "c"}, {9, "x"}, {5, "b"}, {1, "d"}}) {
        // Entries are a plain repeated field here, so both entries with key 5 reach the bytes and
        // the parser has to settle the duplicate.
        auto* entry = message.add_data();
        entry->set_key(key);
        entry->mutable_value()->set_value(value);
    }
    const auto table = Parse<Config::ConfigGlobal>(message.SerializeAsString());
    ASSERT_NE(table, nullptr);
    // Key 5 keeps its first place although its row "b" comes from the fourth entry; five entries
    // leave four keys.
    EXPECT_EQ(*table->Keys(), (std::vector<int>{5, 3, 9, 1}));
    EXPECT_EQ(table->Count(), 4);
    EXPECT_EQ(GlobalRow(*table, 5).value(), "b");
    EXPECT_EQ(GlobalRow(*table, 1).value(), "d");
}

TEST(ConfigMapTableTest, EntryEdgeCases) {
    // An entry without value is a row at its defaults; without key it is id 0.
    const auto table = Parse<Config::ConfigGlobal>(Bytes({0x0A, 0x02, 0x08, 0x07, 0x0A, 0x02, 0x12, 0x00}));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(*table->Keys(), (std::vector<int>{7, 0}));
    // The id is a field of the row itself and is not filled in from the key, so key 7 leads to a
    // row with id 0.
    EXPECT_EQ(GlobalRow(*table, 7).id(), 0);
    EXPECT_EQ(GlobalRow(*table, 7).value(), "");
    EXPECT_EQ(GlobalRow(*table, 0).id(), 0);

    // An empty file is an empty table.
    const auto empty = Parse<Config::ConfigGlobal>("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0);
    // A map table without rows still has a key list; a list table without rows returns null
    // instead.
    ASSERT_NE(empty->Keys(), nullptr);
    EXPECT_TRUE(empty->Keys()->empty());

    // Null bytes give no table and no damage.
    bool damaged = true;
    // Called directly because Parse always passes the address of a string. The flag starts as
    // true, so the check below shows that the call resets it.
    EXPECT_EQ(ConfigMapTable<Config::ConfigGlobal>::GetNewConfig(nullptr, &damaged), nullptr);
    EXPECT_FALSE(damaged);
}

TEST(ConfigMapTableTest, UnknownFieldsAreKeptAndWrittenAfterTheKnownOnes) {
    // Row: Id 2, unknown field 4 = 7, Value "5"; table: unknown field 2 = 1.
    const auto table = Parse<Config::ConfigGlobal>(
        Bytes({0x0A, 0x0B, 0x08, 0x02, 0x12, 0x07, 0x08, 0x02, 0x20, 0x07, 0x12, 0x01, 0x35, 0x10, 0x01}));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GlobalRow(*table, 2).value(), "5");
    // The unknown pair 20 07 stood between id and value in the input and moves behind them. The
    // row stays seven bytes long, so the enclosing lengths 0B and 07 do not change.
    EXPECT_EQ(GlobalRow(*table, 2).SerializeAsString(), Bytes({0x08, 0x02, 0x12, 0x01, 0x35, 0x20, 0x07}));
    EXPECT_EQ(table->Message().SerializeAsString(),
              Bytes({0x0A, 0x0B, 0x08, 0x02, 0x12, 0x07, 0x08, 0x02, 0x12, 0x01, 0x35, 0x20, 0x07, 0x10, 0x01}));
}

TEST(ConfigMapTableTest, RepeatedNumbersReadPackedAndUnpackedInRecordOrder) {
    // Discolor (13): packed 1, 2, then unpacked 3, then packed 4.
    Config::ConfigStateUnit row;
    // Field 13 has tag 6A when packed and 68 when each number stands alone; a reader must accept
    // both and append in the order met.
    ASSERT_TRUE(row.ParseFromString(Bytes({0x6A, 0x02, 0x01, 0x02, 0x68, 0x03, 0x6A, 0x01, 0x04})));
    EXPECT_EQ(std::vector<int>(row.discolor().begin(), row.discolor().end()), (std::vector<int>{1, 2, 3, 4}));
    // Writing merges the three records into one packed record of four bytes.
    EXPECT_EQ(row.SerializeAsString(), Bytes({0x6A, 0x04, 0x01, 0x02, 0x03, 0x04}));
    // A known field number with another wire type is kept as unknown; the field stays at its default.
    Config::ConfigStateUnit odd;
    // 0D is field 1 with the fixed 32 wire type, while id is a varint.
    ASSERT_TRUE(odd.ParseFromString(Bytes({0x0D, 0x01, 0x00, 0x00, 0x00})));
    EXPECT_EQ(odd.id(), 0);
    EXPECT_EQ(odd.SerializeAsString(), Bytes({0x0D, 0x01, 0x00, 0x00, 0x00}));
}

TEST(ConfigMapTableTest, DamagedFilesAreReportedAsDamaged) {
    // The cases break at different depths. In the row case both outer lengths are right, and only
    // the text inside announces five bytes and has one, so checking the outer record would not
    // find it.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"record cut short", Bytes({0x0A})},
        {"length beyond the end", Bytes({0x0A, 0x05, 0x08, 0x01})},
        {"entry cut inside its key", Bytes({0x0A, 0x01, 0x08})},
        {"row cut inside its value", Bytes({0x0A, 0x05, 0x12, 0x03, 0x12, 0x05, 0x41})},
        {"varint longer than ten bytes",
         Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {"field number 0", Bytes({0x00, 0x01})},
        {"fixed32 cut short", Bytes({0x0D, 0x01, 0x02})},
    };
    for (const auto& [what, bytes] : cases) {
        // Reset for each case, so a flag set by one cannot carry over to the next. Null alone
        // would not prove damage, because null input gives null as well.
        bool damaged = false;
        EXPECT_EQ(Parse<Config::ConfigGlobal>(bytes, &damaged), nullptr) << what;
        EXPECT_TRUE(damaged) << what;
    }
}

TEST(ConfigListTableTest, RowsAreAddressedByPosition) {
    Config::ConfigTalentSkillAttr message;
    message.add_data()->set_skillid(7);
    message.add_data()->set_skillid(7);  // same SkillId: both stay
    const auto table = Parse<Config::ConfigTalentSkillAttr>(message.SerializeAsString());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Count(), 2);
    ASSERT_NE(table->Keys(), nullptr);
    EXPECT_EQ(*table->Keys(), (std::vector<int>{0, 1}));
    EXPECT_NE(table->Get(0), nullptr);
    // Equal SkillIds must not merge: the two positions lead to two separate rows.
    EXPECT_NE(table->Get(1), table->Get(0));
    // Positions run from 0 to Count() - 1; one step outside on either side gives null.
    EXPECT_EQ(table->Get(-1), nullptr);
    EXPECT_EQ(table->Get(2), nullptr);

    const auto empty = Parse<Config::ConfigTalentSkillAttr>("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_EQ(empty->Keys(), nullptr);  // no rows: no key list at all
}

TEST(ConfigListTableTest, FieldLocatReadsPackedThenUnpacked) {
    // One row: FieldLocat1 (8) packed 3, 4 and unpacked 5; Field3 (21) a string with a two-byte tag.
    const auto table = Parse<Config::ConfigTalentSkillAttr>(
        Bytes({0x0A, 0x0A, 0x42, 0x02, 0x03, 0x04, 0x40, 0x05, 0xAA, 0x01, 0x01, 0x61}));
    ASSERT_NE(table, nullptr);
    const auto* row = static_cast<const Config::ConfigTalentSkillAttrUnit*>(table->Get(0));
    ASSERT_NE(row, nullptr);
    // The row is ten bytes: 42 02 03 04 is the packed pair, 40 05 the single number, and AA 01 01
    // 61 the text, its tag being 21 times 8 plus 2.
    EXPECT_EQ(std::vector<int>(row->fieldlocat1().begin(), row->fieldlocat1().end()), (std::vector<int>{3, 4, 5}));
    ASSERT_EQ(row->field3_size(), 1);
    EXPECT_EQ(row->field3(0), "a");
}

TEST(ConfigTableRegistryTest, KnowsEveryTableByItsFullName) {
    // Adding or removing a table changes this number.
    EXPECT_EQ(Engine::ConfigTableRegistry::All().size(), 27u);
    for (const auto& entry : Engine::ConfigTableRegistry::All()) {
        const auto* found = Engine::ConfigTableRegistry::Find("Config." + std::string(entry.tableName));
        // Compares addresses, so Find has to return the element of All() itself and not a copy.
        ASSERT_EQ(found, &entry);
        EXPECT_EQ(entry.rowDescriptor()->name(), std::string(entry.tableName) + "Unit");
        EXPECT_EQ(entry.tableDescriptor()->name(), entry.tableName);
    }
    // The package prefix is part of the name, so the short name finds nothing.
    EXPECT_EQ(Engine::ConfigTableRegistry::Find("ConfigGlobal"), nullptr);
    EXPECT_EQ(Engine::ConfigTableRegistry::Find("Config.ConfigNothing"), nullptr);
}

}  // namespace
