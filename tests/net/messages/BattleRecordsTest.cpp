/*
 * Checks how battle records are written to and read from protobuf bytes, first against
 * hand-written byte strings and then against a reference schema. Encode and Decode wrap the writer
 * and reader for the tests here. RoundTrip starts from a record filled by hand and AgreesByName
 * from a reference message filled by FillDistinct; both end in AgreesWithReference, which compares
 * the two sides in both directions. That comparison goes by field name through ByName and Named,
 * so a wrong field number shows even where our own writer and reader agree with each other.
 */
#include "battle/BattleCatalogue.pb.h"
#include "net/codec/MemoryStream.h"
#include "net/messages/BattleRecord.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgErrorCode.h"
#include "net/messages/MsgHero.h"
#include "net/messages/MsgLoginBSRate.h"
#include "net/messages/MsgPM.h"
#include "net/messages/MsgPing.h"
#include "net/messages/MsgPvpInsEnd.h"
#include "net/messages/MsgSimClientApplyIns.h"
#include "net/messages/MsgSimClientApplyInsRet.h"
#include "net/messages/MsgSycFrameNum.h"
#include "net/messages/MsgUserReconnectOptRet.h"
#include "net/messages/MsgUserToken.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The record's encoding, or none with the writer's error.
bool Encode(const GameMsg::BattleRecord& record, Bytes& out, std::string* error = nullptr) {
    NetDriver::MemoryStream stream(64);
    // Declared outside the block because the writer's life ends before the stream's bytes are
    // copied; its error text therefore has to be fetched inside.
    bool ok;
    {
        NetDriver::ProtoWriter writer(stream);
        ok = record.Write(writer);
        if (!ok && error) *error = writer.Error();
    }
    // The copy is made on failure too, so after a false result `out` holds whatever had been
    // written up to the error.
    out.assign(stream.Data(), stream.Data() + stream.Length());
    // ByteSize() has to foretell the written length exactly, but only a completed write can be
    // compared with it.
    if (ok) {
        EXPECT_EQ(out.size(), record.ByteSize()) << record.Name();
    }
    return ok;
}

// Clears the record, then reads `bytes` into it; false with the reader's error.
bool Decode(GameMsg::BattleRecord& record, const Bytes& bytes, std::string* error = nullptr) {
    // Fields missing from the bytes thus show their cleared defaults, not values left by an
    // earlier read, which lets one record serve several cases.
    record.Clear();
    NetDriver::ProtoReader reader(bytes.data(), static_cast<int>(bytes.size()));
    const bool ok = record.Read(reader);
    if (!ok && error) *error = reader.Error();
    return ok;
}

// A key is the field number times 8 plus the wire type: field 2 as a varint is 0x10, field 6 as
// text is 6 * 8 + 2 = 0x32. Numbers are written even when zero (Data3 gives 30 00), an empty text
// is written with length 0, and an absent text or an empty list writes nothing.
TEST(BattleRecordsTest, EncodingExamples) {
    GameMsg::MsgBattleOpt opt;
    opt.Action = GameMsg::MsgBattleOpt::actionSelectTargetType;
    opt.FrameNum = 120;
    opt.IdUser = 7;
    opt.Data1 = 2;
    opt.Data2 = 1;
    opt.Data3 = 0;
    GameMsg::MsgAction action;
    action.Action = GameMsg::MsgAction::actionTalk;
    action.IdData1 = 3;
    GameMsg::MsgLoginBSRate rate;
    rate.Action = GameMsg::MsgLoginBSRate::ACTION_RATE_DONE;
    GameMsg::MsgPM emptyWords;
    emptyWords.Words = "";
    GameMsg::MsgPM absentWords;
    GameMsg::MsgUserToken token;  // made by the program: Action starts at 0

    struct Case {
        // Held by reference, so the records above must outlive the table.
        const GameMsg::BattleRecord& record;
        Bytes bytes;
    } cases[] = {
        {opt, {0x08, 0x09, 0x10, 0x78, 0x18, 0x07, 0x20, 0x02, 0x28, 0x01, 0x30, 0x00}},
        {action, {0x08, 0x06, 0x10, 0x00, 0x18, 0x03, 0x20, 0x00, 0x28, 0x00, 0x32, 0x00}},
        {rate, {0x08, 0x00, 0x10, 0x02, 0x18, 0x00, 0x20, 0x00}},
        {emptyWords, {0x0A, 0x00}},
        {absentWords, {}},
        {token, {0x08, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes out;
        ASSERT_TRUE(Encode(c.record, out)) << c.record.Name();
        EXPECT_EQ(out, c.bytes) << c.record.Name();
    }
}

// A record has two sets of initial values: those it is constructed with and those Clear() gives
// it. A new MsgUserToken has Action 0 and no PsUser, while a cleared one has ACTION_REQUEST and an
// empty text. Decode clears first, so what it returns follows the second set.
TEST(BattleRecordsTest, StartingValuesAndClearedDefaults) {
    GameMsg::MsgUserToken token;
    EXPECT_EQ(token.Action, 0);
    EXPECT_FALSE(token.PsUser.has_value());
    GameMsg::MsgAction action;
    EXPECT_EQ(action.StrData, std::optional<std::string>(""));
    GameMsg::MsgHero::HEROINFO hero;
    EXPECT_EQ(hero.CriteBase, 1000u);
    EXPECT_EQ(hero.CriteBaseEx, 1000u);
    EXPECT_FALSE(hero.IduserPs.has_value());

    // Empty bodies read as the defaults of the tables.
    std::string error;
    ASSERT_TRUE(Decode(token, {}, &error)) << error;
    EXPECT_EQ(token.Action, GameMsg::MsgUserToken::ACTION_REQUEST);
    EXPECT_EQ(token.PsUser, std::optional<std::string>(""));
    EXPECT_EQ(token.Token, std::optional<std::string>(""));
    GameMsg::MsgLoginBSRate rate;
    // Only field 1 is sent, so Action shows its cleared default, although a missing number might
    // be expected to read as 0.
    ASSERT_TRUE(Decode(rate, {0x08, 0x05}));  // no field 2
    EXPECT_EQ(rate.Action, GameMsg::MsgLoginBSRate::ACTION_ALL_USER);
    EXPECT_EQ(rate.Iduser, 5u);
    GameMsg::MsgPM pm;
    ASSERT_TRUE(Decode(pm, {}));
    EXPECT_EQ(pm.Words, std::optional<std::string>(""));

    // A HEROINFO without fields 10 and 11 keeps 1000; its absent text stays absent.
    GameMsg::MsgHero heroes;
    // 1A is field 3 with a length, 02 its byte count, and 08 01 sets Iduser to 1 in a single
    // nested entry.
    ASSERT_TRUE(Decode(heroes, {0x1A, 0x02, 0x08, 0x01}, &error)) << error;
    ASSERT_EQ(heroes.Infolist.size(), 1u);
    EXPECT_EQ(heroes.Infolist[0].Iduser, 1u);
    EXPECT_EQ(heroes.Infolist[0].CriteBase, 1000u);
    EXPECT_EQ(heroes.Infolist[0].CriteBaseEx, 1000u);
    EXPECT_FALSE(heroes.Infolist[0].IduserPs.has_value());
}

TEST(BattleRecordsTest, ReadRulesForKeysAndRepeats) {
    std::string error;
    GameMsg::MsgBattleOpt opt;
    // Field 1 sent length-delimited (0x0A), an unknown field 15, a known key written in two bytes:
    // all skipped; a single field twice keeps the last.
    ASSERT_TRUE(Decode(opt, {0x0A, 0x01, 0x05, 0x78, 0x03, 0x88, 0x00, 0x04, 0x10, 0x01, 0x10, 0x02}, &error)) << error;
    // The bytes 88 00 decode to 8, the key of field 1 as a varint, yet the 4 behind them is not
    // stored: a known key counts only in its one-byte form. Action therefore keeps its cleared
    // value.
    EXPECT_EQ(opt.Action, GameMsg::MsgBattleOpt::actionNone);
    EXPECT_EQ(opt.FrameNum, 2u);
    // Unknown fields of every wire type are skipped.
    ASSERT_TRUE(Decode(opt, {0x79, 1, 2, 3, 4, 5, 6, 7, 8, 0x7D, 1, 2, 3, 4, 0x18, 0x09}, &error)) << error;
    // 0x79 is field 15 with eight fixed bytes and 0x7D the same field with four. The key 18 that
    // follows is only found if the skips consume exactly 8 and 4 bytes.
    EXPECT_EQ(opt.IdUser, 9u);

    // Repeated fields keep every element in order.
    GameMsg::MsgSimClientApplyIns ins;
    // Each list element carries its own key 0x10, and InsType (08 02) may stand between them; the
    // repeated 3 is kept as a second element.
    ASSERT_TRUE(Decode(ins, {0x10, 0x03, 0x08, 0x02, 0x10, 0x01, 0x10, 0x03}));
    EXPECT_EQ(ins.HeroType, (std::vector<std::uint32_t>{3, 1, 3}));
    EXPECT_EQ(ins.InsType, 2u);

    // An enumeration takes the low 32 bits of a varint of up to ten bytes.
    GameMsg::MsgErrorCode code;
    // The fifth byte 0x10 is shifted by 28 bits and gives 2^32, which falls away when the low 32
    // bits are taken, leaving 5. A uint32 field would refuse such a value.
    ASSERT_TRUE(Decode(code, {0x10, 0x85, 0x80, 0x80, 0x80, 0x10}, &error)) << error;  // 2^32 * 1 + 5
    EXPECT_EQ(code.ErrorCode, 5);
    code.ErrorCode = static_cast<GameMsg::MsgErrorCode::ErrorType>(-1);
    Bytes bytes;
    ASSERT_TRUE(Encode(code, bytes));
    // A negative enumeration is sign-extended to 64 bits, which takes ten varint bytes. FrameNum
    // adds 2, the key of ErrorCode 1 and IdData 2, so 15 in all.
    EXPECT_EQ(bytes.size(), 2u + 1u + 10u + 2u);
    GameMsg::MsgErrorCode back;
    ASSERT_TRUE(Decode(back, bytes));
    EXPECT_EQ(back.ErrorCode, -1);
}

TEST(BattleRecordsTest, MalformedBodiesFail) {
    struct Case {
        const char* what;
        // A pointer, because Decode clears and fills the record; cases may share one for the same
        // reason.
        GameMsg::BattleRecord* record;
        Bytes bytes;
        const char* error;
    };
    GameMsg::MsgBattleOpt opt;
    GameMsg::MsgHero hero;
    GameMsg::MsgSimClientApplyInsRet ret;
    GameMsg::MsgLoginBSRate rate;
    GameMsg::MsgPM pm;
    // The expected text separates two limits: bytes that exist but lie beyond a nested record's
    // declared count give "Read past max limit", while bytes that do not exist give "end of the
    // stream". A uint32 has room for just four bits in its fifth byte (4 * 7 + 4 = 32), so 0x0F is
    // accepted there, as in the huge text count, and 0x1F is not.
    const Case cases[] = {
        {"field 0", &opt, {0x00}, "Invalid field id: 0, something went wrong in the stream"},
        {"field 0 after a field", &opt, {0x08, 0x01, 0x00, 0x01}, "Invalid field id: 0"},
        // HEROINFO declares 2 bytes but its last field (a text of 3) ends beyond them.
        {"nested count short", &hero, {0x1A, 0x02, 0x12, 0x03, 'a', 'b', 'c'}, "Read past max limit"},
        {"end inside nested", &hero, {0x1A, 0x05, 0x08, 0x01}, "end of the stream"},
        {"end inside nested field", &hero, {0x1A, 0x01, 0x08}, "end of the stream"},
        {"uint32 of six bytes", &opt, {0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, "larger VarInt"},
        {"uint32 fifth byte too big", &opt, {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, "larger VarInt"},
        {"truncated uint32", &opt, {0x10, 0x80}, "end of the stream"},
        {"bool 2", &ret, {0x08, 0x02}, "Invalid boolean value"},
        {"bool missing", &ret, {0x08}, "end of the stream"},
        {"text past the end", &pm, {0x0A, 0x05, 'a'}, "end of the stream"},
        {"huge text count", &pm, {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, "end of the stream"},
        {"nested count past the end", &rate, {0x2A, 0x7F, 0x08}, "end of the stream"},
        {"group wire type", &opt, {0x0B, 0x0C}, "Unknown wire type"},
        {"skipped length past the end", &opt, {0x7A, 0x09, 0x00}, "end of the stream"},
        {"skipped fixed64 short", &opt, {0x79, 0x00}, "end of the stream"},
        {"key of six bytes", &opt, {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "larger VarInt"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Decode(*c.record, c.bytes, &error)) << c.what;
        // A substring is enough, so the table may hold only the telling part of a message.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(BattleRecordsTest, RequiredPlatformIdIsCheckedOnWriteOnly) {
    GameMsg::MsgHero heroes;
    // The new entry has no IduserPs, and that alone must make the write of the whole MsgHero fail.
    heroes.Infolist.emplace_back();
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(Encode(heroes, bytes, &error));
    EXPECT_EQ(error, "Required by proto specification. (Parameter 'IduserPs')");
    // Decoding does not check its presence.
    GameMsg::MsgHero read;
    // 1A 00 is a nested record of zero bytes; it still adds one entry to the list.
    EXPECT_TRUE(Decode(read, {0x1A, 0x00}));
    ASSERT_EQ(read.Infolist.size(), 1u);
    EXPECT_FALSE(read.Infolist[0].IduserPs.has_value());
}

// The reference message's fields by their schema names, read through reflection: numbers and
// enumerations as numbers, an unset text as null, lists as arrays, nested messages as objects.
NetDriver::JsonObject ByName(const google::protobuf::Message& message) {
    using FD = google::protobuf::FieldDescriptor;
    const auto* descriptor = message.GetDescriptor();
    const auto* reflection = message.GetReflection();
    NetDriver::JsonObject json = NetDriver::JsonObject::object();
    // Walks the schema and not the set fields, so a field left unset still gets its member, as a
    // default value, null or an empty list.
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FD* field = descriptor->field(i);
        // The index matters for lists only; single fields are read with 0 and ignore it.
        auto value = [&](int index) -> NetDriver::JsonObject {
            const bool list = field->is_repeated();
            switch (field->cpp_type()) {
                case FD::CPPTYPE_UINT32:
                    return list ? reflection->GetRepeatedUInt32(message, field, index)
                                : reflection->GetUInt32(message, field);
                case FD::CPPTYPE_BOOL:
                    return list ? reflection->GetRepeatedBool(message, field, index)
                                : reflection->GetBool(message, field);
                case FD::CPPTYPE_ENUM:
                    return list ? reflection->GetRepeatedEnumValue(message, field, index)
                                : reflection->GetEnumValue(message, field);
                case FD::CPPTYPE_STRING:
                    if (list) return reflection->GetRepeatedString(message, field, index);
                    // GetString would return the default text for an unset field, and an absent
                    // text could then not be told from an empty one.
                    if (!reflection->HasField(message, field)) return nullptr;
                    return reflection->GetString(message, field);
                case FD::CPPTYPE_MESSAGE:
                    return ByName(list ? reflection->GetRepeatedMessage(message, field, index)
                                       : reflection->GetMessage(message, field));
                // A field type without a case fails the test here, so a schema that gains one
                // cannot pass with a null in its place.
                default: ADD_FAILURE() << "no such type in the catalogue: " << field->full_name(); return nullptr;
            }
        };
        if (field->is_repeated()) {
            NetDriver::JsonObject list = NetDriver::JsonObject::array();
            for (int k = 0; k < reflection->FieldSize(message, field); ++k) list.push_back(value(k));
            json[field->name()] = std::move(list);
        } else {
            json[field->name()] = value(0);
        }
    }
    return json;
}

// Sets every field of the reference message through reflection, each to a value no other field of
// the message holds (lists get two elements), so that two fields exchanged on one side show.
void FillDistinct(google::protobuf::Message& message, std::uint32_t& next) {
    using FD = google::protobuf::FieldDescriptor;
    const auto* descriptor = message.GetDescriptor();
    const auto* reflection = message.GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FD* field = descriptor->field(i);
        for (int k = 0; k < (field->is_repeated() ? 2 : 1); ++k) {
            // The counter is passed by reference through the recursion, so nested records go on
            // counting where the outer one stopped. Every element uses up a number, even a bool or
            // an enumeration that does not show it.
            const std::uint32_t n = next++;
            switch (field->cpp_type()) {
                // With the counter starting at 1, the first field gets 101 if it is a number, the
                // second 102, or "text2" if it is a text.
                case FD::CPPTYPE_UINT32:
                    if (field->is_repeated())
                        reflection->AddUInt32(&message, field, 100 + n);
                    else
                        reflection->SetUInt32(&message, field, 100 + n);
                    break;
                // SetBool and SetEnumValue work on single fields only. A schema with a repeated
                // bool or enumeration needs AddBool or AddEnumValue here, since protobuf
                // reflection treats the mismatch as a fatal error.
                case FD::CPPTYPE_BOOL: reflection->SetBool(&message, field, true); break;
                case FD::CPPTYPE_ENUM: {
                    // The last value of the type: never 0, so an enumeration differs from a cleared one.
                    const auto* type = field->enum_type();
                    reflection->SetEnumValue(&message, field, type->value(type->value_count() - 1)->number());
                    break;
                }
                case FD::CPPTYPE_STRING:
                    if (field->is_repeated())
                        reflection->AddString(&message, field, "text" + std::to_string(n));
                    else
                        reflection->SetString(&message, field, "text" + std::to_string(n));
                    break;
                case FD::CPPTYPE_MESSAGE:
                    // AddMessage and MutableMessage return a message owned by its parent, so
                    // filling it in place is enough and nothing has to be stored back.
                    FillDistinct(field->is_repeated() ? *reflection->AddMessage(&message, field)
                                                      : *reflection->MutableMessage(&message, field),
                                 next);
                    break;
                default: ADD_FAILURE() << "no such type in the catalogue: " << field->full_name();
            }
        }
    }
}

// Members keyed by name alone (their order aside).
nlohmann::json Named(const NetDriver::JsonObject& json) { return nlohmann::json::parse(json.dump()); }

// Our record against the reference schema, field by field by name, both ways: the reference's
// encoding read by us, and our encoding read by the reference's generated reader.
template <class Ours, class Reference>
void AgreesWithReference(const Ours& record, const Reference& reference) {
    // The templates run for many record types from the same lines; the trace adds the record's
    // name to a failure.
    SCOPED_TRACE(record.Name());
    Bytes bytes;
    ASSERT_TRUE(Encode(record, bytes));
    Reference theirs;
    // ParseFromArray also returns false when a required field is missing, so success means more
    // than readable bytes.
    ASSERT_TRUE(theirs.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_TRUE(theirs.IsInitialized());
    // ByName lists members in schema order and ToJson in the record's own; Named puts both into
    // sorted maps, so only names and values count.
    EXPECT_EQ(Named(ByName(theirs)), Named(record.ToJson())) << "our encoding, read by the reference";

    const std::string encoded = reference.SerializeAsString();
    Ours ours;
    std::string error;
    // This direction does not use our writer, so a mistake made alike in Write and Read cannot
    // hide itself.
    ASSERT_TRUE(Decode(ours, Bytes(encoded.begin(), encoded.end()), &error)) << error;
    EXPECT_EQ(Named(ours.ToJson()), Named(ByName(reference))) << "the reference's encoding, read by us";
}

// Each record filled with chosen values: read back by us, and compared by name with the reference.
template <class Ours, class Reference>
void RoundTrip(const Ours& record) {
    SCOPED_TRACE(record.Name());
    Bytes bytes;
    ASSERT_TRUE(Encode(record, bytes));
    Ours back;
    std::string error;
    ASSERT_TRUE(Decode(back, bytes, &error)) << error;
    // Both sides come from the same record type, so they are compared directly, without Named.
    EXPECT_EQ(back.ToJson(), record.ToJson());

    Reference reference;
    // This reference is built from our own bytes and would carry over a wrong field number
    // unnoticed; it is the comparison by name with record.ToJson() in the call below that reveals
    // it.
    ASSERT_TRUE(reference.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    AgreesWithReference(record, reference);
}

// Every record, filled through the reference schema with a distinct value per field.
template <class Ours, class Reference>
void AgreesByName() {
    // The values start on the schema's side. A field our record lacks would be skipped by Decode,
    // then turn up in the reference's members without a partner in ours.
    Reference reference;
    std::uint32_t next = 1;
    FillDistinct(reference, next);
    const std::string encoded = reference.SerializeAsString();
    Ours record;
    std::string error;
    ASSERT_TRUE(Decode(record, Bytes(encoded.begin(), encoded.end()), &error)) << error;
    // The record now holds the decoded values, so encoding it again covers the way from us to the
    // reference with the same data.
    AgreesWithReference(record, reference);
}

// A record type is covered only by its own line here, so a new one needs an entry in this list
// and, with values of its own, in the test below.
TEST(BattleRecordsTest, EveryFieldAgreesWithTheReferenceByName) {
    namespace R = GameMsg::Reference;
    AgreesByName<GameMsg::MsgSimClientApplyIns, R::MsgSimClientApplyIns>();
    AgreesByName<GameMsg::MsgSimClientApplyInsRet, R::MsgSimClientApplyInsRet>();
    AgreesByName<GameMsg::MsgUserToken, R::MsgUserToken>();
    AgreesByName<GameMsg::MsgLoginBSRate, R::MsgLoginBSRate>();
    AgreesByName<GameMsg::MsgHero, R::MsgHero>();
    AgreesByName<GameMsg::MsgSycFrameNum, R::MsgSycFrameNum>();
    AgreesByName<GameMsg::MsgBattleOpt, R::MsgBattleOpt>();
    AgreesByName<GameMsg::MsgErrorCode, R::MsgErrorCode>();
    AgreesByName<GameMsg::MsgPvpInsEnd, R::MsgPvpInsEnd>();
    AgreesByName<GameMsg::MsgAction, R::MsgAction>();
    AgreesByName<GameMsg::MsgUserReconnectOptRet, R::MsgUserReconnectOptRet>();
    AgreesByName<GameMsg::MsgPM, R::MsgPM>();
    AgreesByName<GameMsg::MsgPing, R::MsgPing>();
}

TEST(BattleRecordsTest, EveryRecordRoundTrips) {
    namespace R = GameMsg::Reference;
    GameMsg::MsgSimClientApplyIns ins;
    ins.InsType = 4;
    // The zero must be written like any other element, and 4294967295 is the largest uint32,
    // taking all five varint bytes.
    ins.HeroType = {11, 0, 4294967295u};
    RoundTrip<GameMsg::MsgSimClientApplyIns, R::MsgSimClientApplyIns>(ins);

    GameMsg::MsgSimClientApplyInsRet ret;
    ret.Result = true;
    // The empty text has to survive as an element of its own. The last one is a single three-byte
    // character; texts used here must be valid UTF-8, since Named sends them through
    // nlohmann::json::parse, which rejects anything else.
    ret.UserPsId = {"alpha", "", "\xE5\x90\x8D"};
    RoundTrip<GameMsg::MsgSimClientApplyInsRet, R::MsgSimClientApplyInsRet>(ret);

    GameMsg::MsgUserToken token;
    token.Clear();
    token.Action = GameMsg::MsgUserToken::ACTION_FAILED;
    token.PsUser = "user-1";
    token.Token = "805917";
    RoundTrip<GameMsg::MsgUserToken, R::MsgUserToken>(token);

    GameMsg::MsgLoginBSRate rate;
    rate.Clear();
    rate.Iduser = 3;
    rate.Action = GameMsg::MsgLoginBSRate::ACTION_INS_START_BAT;
    rate.BattleTime = 180;
    rate.IsClientReconnect = 1;
    rate.Camp.resize(2);
    rate.Camp[0].Iduser = 3;
    rate.Camp[0].CampType = 1;
    rate.Camp[0].PsId = "p3";
    // Has to come back as null and not as an empty text, beside an entry that has one.
    rate.Camp[1].Iduser = 4;  // PsId absent
    RoundTrip<GameMsg::MsgLoginBSRate, R::MsgLoginBSRate>(rate);

    GameMsg::MsgHero heroes;
    heroes.FrameNum = 1;
    // Above 2^31, so a detour through a signed 32-bit number would show as a negative value.
    heroes.RndSeed = 0xDEADBEEF;
    for (int i = 0; i < 2; ++i) {
        auto& h = heroes.Infolist.emplace_back();
        h.Iduser = static_cast<std::uint32_t>(10 + i);
        // Needed in each entry, as the write is refused without it.
        h.IduserPs = "ps" + std::to_string(i);
        h.Camp = static_cast<std::uint32_t>(i);
        h.Life = 20;
        h.Money = 100;
        h.HeroTypeId = {101, 102, 103};
        h.HeroLev = {1, 2, 3};
        h.InitiativeTalentId = {7};
        h.PassiveTalentId = {8, 9};
        // Both differ from the preset 1000. The explicit 0 in CriteBaseEx must be written and read
        // as 0; if zeros were left out, the reader would restore 1000.
        h.CriteBase = 1500;
        h.CriteBaseEx = 0;
    }
    RoundTrip<GameMsg::MsgHero, R::MsgHero>(heroes);

    GameMsg::MsgSycFrameNum sync;
    // Lies between 2^14 and 2^21, so its varint takes three bytes.
    sync.FrameNum = 300000;
    RoundTrip<GameMsg::MsgSycFrameNum, R::MsgSycFrameNum>(sync);

    GameMsg::MsgBattleOpt opt;
    opt.Action = GameMsg::MsgBattleOpt::actionCastSupperSkill;
    opt.FrameNum = 50;
    opt.IdUser = 60;
    opt.Data1 = 70;
    opt.Data2 = 80;
    opt.Data3 = 90;
    RoundTrip<GameMsg::MsgBattleOpt, R::MsgBattleOpt>(opt);

    GameMsg::MsgErrorCode code;
    code.FrameNum = 12;
    code.ErrorCode = GameMsg::MsgErrorCode::errorCopyFail;
    code.IdData = 3;
    RoundTrip<GameMsg::MsgErrorCode, R::MsgErrorCode>(code);

    GameMsg::MsgPvpInsEnd end;
    end.FrameNum = 999;
    end.WinCamp = 1;
    RoundTrip<GameMsg::MsgPvpInsEnd, R::MsgPvpInsEnd>(end);

    GameMsg::MsgAction action;
    action.Action = GameMsg::MsgAction::actionMD5Check;
    action.FrameNum = 1;
    action.IdData1 = 2;
    action.IdData2 = 3;
    action.IdData3 = 4;
    action.StrData = "md5";
    RoundTrip<GameMsg::MsgAction, R::MsgAction>(action);

    GameMsg::MsgUserReconnectOptRet replay;
    // The values differ within each entry, so two exchanged fields would show: for i = 1 they are
    // 1, 10, 2, 3, 4, 5 and 6, for i = 3 they are 3, 30, 4, 5, 6, 7 and 8. The entries differ from
    // each other as well, which also checks their order.
    for (std::uint32_t i = 1; i <= 3; ++i) {
        auto& o = replay.BattleOpt.emplace_back();
        o.Action = i;
        o.FrameNum = i * 10;
        o.IdUser = i + 1;
        o.Data1 = i + 2;
        o.Data2 = i + 3;
        o.Data3 = i + 4;
        o.Data4 = i + 5;
    }
    RoundTrip<GameMsg::MsgUserReconnectOptRet, R::MsgUserReconnectOptRet>(replay);

    GameMsg::MsgPM pm;
    pm.Words = "add gold 100";
    RoundTrip<GameMsg::MsgPM, R::MsgPM>(pm);

    GameMsg::MsgPing ping;
    ping.Time = 123456;
    RoundTrip<GameMsg::MsgPing, R::MsgPing>(ping);
}

TEST(BattleRecordsTest, JsonTextReplacesInvalidUtf8) {
    GameMsg::MsgPM pm;
    // 0xFF occurs nowhere in valid UTF-8. ToJsonText puts U+FFFD, the bytes EF BF BD, in its
    // place, where nlohmann's default dump would throw.
    pm.Words = std::string("ok\xFF", 3);
    EXPECT_EQ(pm.ToJsonText(), "{\"Words\":\"ok\xEF\xBF\xBD\"}");
    GameMsg::MsgPM absent;
    EXPECT_EQ(absent.ToJsonText(), "{\"Words\":null}");
}

}  // namespace
