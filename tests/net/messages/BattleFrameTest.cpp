/*
 * Pins down the byte layout of a battle frame: a four-byte head holding total length and message
 * id, then at most 1024 body bytes. The tests fill a frame through Reset, WriteFixedData or
 * WriteBody and package(), check it with BattleFrame::Accept, and read it back through a
 * BaseStructRecv view that points into the same bytes. ProtoBufShared keeps one buffer for the
 * whole process, so its size carries over from one test to the next.
 */
#include "net/messages/BattleFrame.h"

#include "common/BattleMessages.h"
#include "common/LogCapture.h"
#include "net/messages/BaseStructRecv.h"
#include "net/messages/BaseStructSend.h"
#include "net/messages/BattleMsg.h"
#include "net/messages/MsgBattleOpt.h"
#include "net/messages/MsgPM.h"
#include "net/messages/ProtoBufShared.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Head(const Bytes& frame) { return Bytes(frame.begin(), frame.begin() + 4); }

TEST(BattleFrameTest, PackedHeadsCarryTotalLengthAndId) {
    struct Case {
        int id;
        int bodyLength;
        Bytes head;
    } cases[] = {
        {1007, 10, {0x0E, 0x00, 0xEF, 0x03}},
        {1003, 0, {0x04, 0x00, 0xEB, 0x03}},
        {2000, 1024, {0x04, 0x04, 0xD0, 0x07}},
    };
    // Both halves of the head are low byte first: a body of 10 gives 10 + 4 = 14, so 0E 00, and
    // 1007 is 0x03EF, so EF 03.
    for (const auto& c : cases) {
        NetDriver::BaseStructSend frame;
        frame.Reset(c.id);
        const Bytes body(static_cast<std::size_t>(c.bodyLength), 0xAB);
        ASSERT_TRUE(frame.WriteFixedData(body.data(), c.bodyLength));
        frame.package();
        ASSERT_EQ(frame.buffer.size(), static_cast<std::size_t>(c.bodyLength + 4)) << c.id;
        EXPECT_EQ(Head(frame.buffer), c.head) << c.id;
        EXPECT_EQ(Bytes(frame.buffer.begin() + 4, frame.buffer.end()), body);
        // MakeHead takes the body length without the head and adds the 4 itself; the length sits
        // in the low 16 bits and the id in the high 16.
        EXPECT_EQ(NetDriver::BattleFrame::MakeHead(c.bodyLength, c.id),
                  static_cast<std::uint32_t>(c.head[0] | c.head[1] << 8 | c.head[2] << 16 | c.head[3] << 24));
    }
}

TEST(BattleFrameTest, BodyPastTheBufferIsRefusedWithoutWriting) {
    Testing::LogCapture log;
    NetDriver::BaseStructSend frame;
    frame.Reset(1012);
    const Bytes part(1000, 1);
    ASSERT_TRUE(frame.WriteFixedData(part.data(), 1000));
    // The refused call must leave mPosition at 1000, so that 24 more bytes still fit and fill the
    // buffer to exactly 1024.
    EXPECT_FALSE(frame.WriteFixedData(part.data(), 25));  // 1025 in all
    EXPECT_EQ(frame.mPosition, 1000);
    EXPECT_TRUE(log.Has(Host::LogType::Error, "WriteFixedData refused"));
    EXPECT_FALSE(frame.WriteFixedData(part.data(), -1));
    EXPECT_TRUE(frame.WriteFixedData(part.data(), 24));
    EXPECT_EQ(frame.mPosition, 1024);

    // A record whose encoding passes 1024 bytes produces no body.
    GameMsg::MsgPM big;
    // One key byte, two length bytes and 1100 characters make 1103, more than a frame body can
    // hold.
    big.Words = std::string(1100, 'x');
    NetDriver::BaseStructSend other;
    other.Reset(GameMsg::BattleMsg::_MSG_PM);
    EXPECT_FALSE(NetDriver::ProtoBufShared::WriteBody(big, other));
    EXPECT_EQ(other.mPosition, 0);
    // ... and the shared byte buffer keeps the larger size it took for it.
    EXPECT_GE(NetDriver::ProtoBufShared::GetBuffer(4).size(), 1103u);
}

TEST(BattleFrameTest, OnlyWellFormedFramesAreAccepted) {
    Testing::LogCapture log;
    const Bytes good = {0x06, 0x00, 0xEE, 0x03, 0x08, 0x07};  // 1006, FrameNum 7
    EXPECT_TRUE(NetDriver::BattleFrame::Accept(good.data(), 6, 1006));
    EXPECT_EQ(log.Count(Host::LogType::Error), 0);

    // Its zero head reads as id 0, the type passed with it, so a differing id cannot be what
    // refuses this one.
    const Bytes tooLong(1029, 0);
    struct Case {
        const char* what;
        const std::uint8_t* data;
        int length;
        int type;
    } bad[] = {
        {"null", nullptr, 6, 1006},
        {"shorter than a head", good.data(), 3, 1006},
        {"longer than 1028", tooLong.data(), 1029, 0},
        {"head length above delivered", good.data(), 5, 1006},
        {"head id differs", good.data(), 6, 1007},
        {"id beyond 16 bits", good.data(), 6, 1006 + 65536},
    };
    // 1006 + 65536 has the same low 16 bits as 1006, so Accept has to compare the whole type with
    // the id in the head.
    for (const auto& c : bad) {
        // Without this, the message logged for an earlier case would satisfy the check below.
        log.Clear();
        EXPECT_FALSE(NetDriver::BattleFrame::Accept(c.data, c.length, c.type)) << c.what;
        EXPECT_TRUE(log.Has(Host::LogType::Error, "Battle frame dropped")) << c.what;
    }
}

TEST(BattleFrameTest, WrittenFrameReadsBackThroughTheView) {
    const GameMsg::MsgBattleOpt sent = Testing::SelectTargetOperation(120);
    NetDriver::BaseStructSend frame;
    frame.Reset(GameMsg::BattleMsg::_MSG_BATTLE_OPT);
    ASSERT_TRUE(NetDriver::ProtoBufShared::WriteBody(sent, frame));
    frame.package();
    // Six fields of two bytes each make a body of 12; with the head that is 16, or 0x10.
    ASSERT_EQ(frame.buffer.size(), 16u);
    EXPECT_EQ(Head(frame.buffer), (Bytes{0x10, 0x00, 0xEF, 0x03}));

    const int length = static_cast<int>(frame.buffer.size());
    ASSERT_TRUE(NetDriver::BattleFrame::Accept(frame.buffer.data(), length, 1007));
    NetDriver::BaseStructRecv view(1007);
    // The view holds no copy: Body() is the frame's own address plus 4, so the frame must outlive
    // the view.
    view.PointAtFrame(frame.buffer.data(), length);
    EXPECT_EQ(view.mOffset, 4);
    EXPECT_EQ(view.mLength, 12);
    EXPECT_EQ(view.Body(), frame.buffer.data() + 4);

    GameMsg::MsgBattleOpt got;
    got.Data3 = 99;  // cleared by the read
    std::string error;
    ASSERT_TRUE(NetDriver::ProtoBufShared::ReadBody(view, got, error)) << error;
    EXPECT_EQ(got.ToJson(), sent.ToJson());

    view.mObj = NetDriver::JsonObject::object();
    view.Clear();
    EXPECT_EQ(view.iMsgID, -1);
    EXPECT_EQ(view.mOffset, 0);
    EXPECT_EQ(view.mLength, 0);
    EXPECT_EQ(view.mInteropObject.ptr, nullptr);
    EXPECT_FALSE(view.mObj.has_value());
    EXPECT_EQ(view.Body(), nullptr);
}

TEST(BattleFrameTest, SharedBufferOnlyGrows) {
    auto& first = NetDriver::ProtoBufShared::GetBuffer(10);
    EXPECT_GE(first.size(), 1024u);
    // The exact 5000 holds only while nothing in this process has asked for more before, since the
    // buffer is shared and does not shrink.
    EXPECT_EQ(NetDriver::ProtoBufShared::GetBuffer(5000).size(), 5000u);
    EXPECT_EQ(NetDriver::ProtoBufShared::GetBuffer(100).size(), 5000u);
}

TEST(BattleFrameTest, ReadStreamResetPointsWithoutCopying) {
    NetDriver::NativeMemoryStream stream;
    EXPECT_FALSE(stream.IsOpen());
    const std::uint8_t bytes[] = {1, 2, 3};
    stream.Reset(bytes, 3);
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.Data(), bytes);
    EXPECT_EQ(stream.Length(), 3);
    EXPECT_EQ(stream.Capacity(), 3);
    EXPECT_EQ(stream.Position(), 0);
    stream.Close();
    // Reset after Close opens the same object again, on other memory.
    stream.Reset(bytes + 1, 2);
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.Data(), bytes + 1);
}

}  // namespace
