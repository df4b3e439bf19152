// The rules' own frame reader and writer against the client's battle records: the same bytes both ways.
#include "halvex/rules/Wire.h"

#include "net/codec/MemoryStream.h"
#include "net/codec/ProtoReader.h"
#include "net/codec/ProtoWriter.h"
#include "net/messages/MsgAction.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgHero.h"
#include "net/messages/MsgUserReconnectOptRet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace HalvexRules;

// Gives the body alone, without a frame head. The check is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
Bytes Encode(const GameMsg::BattleRecord& record) {
    NetDriver::MemoryStream stream(64);
    {
        NetDriver::ProtoWriter writer(stream);
        EXPECT_TRUE(record.Write(writer));
    }
    return {stream.Data(), stream.Data() + stream.Length()};
}

// Clears the record first, so a field absent from the body cannot keep an older value and pass a
// check.
bool Decode(GameMsg::BattleRecord& record, const std::uint8_t* body, std::size_t len) {
    record.Clear();
    NetDriver::ProtoReader reader(body, static_cast<int>(len));
    return record.Read(reader);
}

// Drops the four head bytes, the length and the message id, so a frame can be set against a bare
// body. The frame must hold at least those four.
Bytes Body(const Bytes& frame) { return {frame.begin() + 4, frame.end()}; }

TEST(WireTest, RosterReadsLikeTheClientsRecord) {
    GameMsg::MsgHero msg;
    msg.FrameNum = 3;
    // Above 2147483647, the signed 32-bit maximum, so a reader that treats the seed as signed
    // would show up.
    msg.RndSeed = 4000000000u;
    auto& info = msg.Infolist.emplace_back();
    info.Iduser = 101;
    info.IduserPs = "ps-101";
    info.Camp = 1;
    info.Money = 250;
    info.HeroTypeId = {1001, 1004};
    info.HeroLev = {2, 3};
    info.InitiativeTalentId = {800001};
    info.CriteBase = 1500;
    const Bytes body = Encode(msg);
    HeroMsg out;
    ASSERT_TRUE(DecodeHero(body.data(), body.size(), out));
    EXPECT_EQ(out.rndSeed, 4000000000u);
    ASSERT_EQ(out.infos.size(), 1u);
    EXPECT_EQ(out.infos[0].userId, 101u);
    EXPECT_EQ(out.infos[0].psUser, "ps-101");
    EXPECT_EQ(out.infos[0].camp, 1u);
    EXPECT_EQ(out.infos[0].money, 250u);
    EXPECT_EQ(out.infos[0].heroTypeId, (std::vector<std::uint32_t>{1001, 1004}));
    EXPECT_EQ(out.infos[0].heroLev, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(out.infos[0].initiativeTalentId, (std::vector<std::uint32_t>{800001}));
    EXPECT_EQ(out.infos[0].criteBase, 1500u);

    // And the rules' writer is read by the client's record.
    const Bytes frame = EncodeHero(out);
    GameMsg::MsgHero back;
    // The frame was built from the decoded roster, so the values have passed through the rules'
    // reader and writer before the client's record sees them.
    const Bytes b = Body(frame);
    ASSERT_TRUE(Decode(back, b.data(), b.size()));
    ASSERT_EQ(back.Infolist.size(), 1u);
    EXPECT_EQ(back.Infolist[0].HeroLev, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(*back.Infolist[0].IduserPs, "ps-101");
}

TEST(WireTest, OperationFramesMatchTheClientsRecords) {
    // In order: action, frame number, user, first and second data value, as the checks below read
    // them back.
    OptMsg opt{2, 1044, 102, 3, 7, 0};
    const Bytes frame = EncodeOpt(opt);
    std::uint16_t id;
    const std::uint8_t* body;
    std::size_t len;
    ASSERT_TRUE(SplitFrame(frame.data(), frame.size(), id, body, len));
    EXPECT_EQ(id, 1007);
    GameMsg::MsgBattleOpt client;
    ASSERT_TRUE(Decode(client, body, len));
    EXPECT_EQ(client.Action, GameMsg::MsgBattleOpt::actionComposeCard);
    EXPECT_EQ(client.FrameNum, 1044u);
    EXPECT_EQ(client.IdUser, 102u);
    EXPECT_EQ(client.Data1, 3u);
    EXPECT_EQ(client.Data2, 7u);
    // Byte for byte what the client writes for the same record.
    EXPECT_EQ(Body(frame), Encode(client));

    GameMsg::MsgUserReconnectOptRet list;
    auto& o = list.BattleOpt.emplace_back();
    o.Action = 8;
    o.FrameNum = 1200;
    o.IdUser = 101;
    o.Data4 = 9;  // a field the rules do not read is skipped
    const Bytes listBody = Encode(list);
    std::vector<OptMsg> opts;
    ASSERT_TRUE(DecodeOptList(listBody.data(), listBody.size(), opts));
    ASSERT_EQ(opts.size(), 1u);
    EXPECT_EQ(opts[0].action, 8);
    EXPECT_EQ(opts[0].frameNum, 1200u);

    // Here 1010 is the frame number, checked below as FrameNum, not a message id.
    const Bytes query = EncodeAction({kActionQueryBattleData, 1010, 0, 0, 0});
    ASSERT_TRUE(SplitFrame(query.data(), query.size(), id, body, len));
    GameMsg::MsgAction action;
    ASSERT_TRUE(Decode(action, body, len));
    EXPECT_EQ(action.Action, GameMsg::MsgAction::actionQueryBattleData);
    EXPECT_EQ(action.FrameNum, 1010u);
}

TEST(WireTest, BadFramesAndBodiesAreRefused) {
    const Bytes tick = EncodeFrameNum(5);
    std::uint16_t id;
    const std::uint8_t* body;
    std::size_t len;
    // Truncated, longer than its head says, shorter than a head, oversized, null.
    EXPECT_FALSE(SplitFrame(tick.data(), tick.size() - 1, id, body, len));
    // The head still gives the old size, so one surplus byte is enough for a refusal: the length
    // has to match exactly.
    Bytes longer = tick;
    longer.push_back(0);
    EXPECT_FALSE(SplitFrame(longer.data(), longer.size(), id, body, len));
    EXPECT_FALSE(SplitFrame(tick.data(), 3, id, body, len));
    Bytes big(4 + 2000, 0);
    // Writes the true size, low byte first: 2004 is 0x07D4, so D4 then 07. The head agrees with
    // the buffer, and the refusal cannot come from a length mismatch.
    big[0] = static_cast<std::uint8_t>(big.size() & 0xFF);
    big[1] = static_cast<std::uint8_t>(big.size() >> 8);
    EXPECT_FALSE(SplitFrame(big.data(), big.size(), id, body, len));
    EXPECT_FALSE(SplitFrame(nullptr, 0, id, body, len));

    struct Case {
        const char* what;
        Bytes body;
    };
    // A protobuf tag is the field number times 8 plus the wire type. 0x1A is 26, field 3 with type
    // 2, a length-delimited value: in the third case it announces 5 bytes where one is left, in
    // the fifth the outer length is right but the inner varint breaks off. In the last, the tag is
    // 2^35 + 8, which shifted right by 3 gives 2^32 + 1.
    const Case cases[] = {
        {"varint never ends", {0x08, 0xFF, 0xFF}},
        {"field number 0", {0x00, 0x01}},
        {"length past the end", {0x1A, 0x05, 0x08}},
        {"unknown wire type", {0x0B, 0x01}},
        {"nested roster entry malformed", {0x1A, 0x02, 0x08, 0x80}},
        // Field 2^32 + 1: once read as field 1 when the number was cut to 32 bits.
        {"field number past protobuf's range", {0x88, 0x80, 0x80, 0x80, 0x80, 0x01, 0x05}},
    };
    for (const Case& c : cases) {
        // A new message for each case, so nothing left by one refused body reaches the next.
        HeroMsg hero;
        EXPECT_FALSE(DecodeHero(c.body.data(), c.body.size(), hero)) << c.what;
    }
    std::uint32_t frame = 0;
    // 0x10 is field 2 as a varint with value 5, and 0x08 is field 1 with value 7. The reader has
    // to step over the value as well as the tag of field 2 to arrive at the 7.
    const Bytes unknownField = {0x10, 0x05, 0x08, 0x07};
    EXPECT_TRUE(DecodeFrameNum(unknownField.data(), unknownField.size(), frame));
    EXPECT_EQ(frame, 7u);
}

}  // namespace
