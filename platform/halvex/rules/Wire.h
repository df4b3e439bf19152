#pragma once
// The battle frames the rules read and write: a 4-byte head (total length, message id, both
// 16-bit little-endian) and a protobuf body, decoded by the library's frame reader.
#include "halvex/FrameReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HalvexRules {

// The frame limits and message ids are the library's one set (FrameReader.h).
using Halvex::kMsgAction;
using Halvex::kMsgBattleOpt;
using Halvex::kMsgHero;
using Halvex::kMsgLoginBSRate;
using Halvex::kMsgPvpInsEnd;
using Halvex::kMsgSycFrameNum;
using Halvex::kMsgUserReconnectOptRet;
using Halvex::kMsgUserToken;
constexpr std::size_t kMaxFrameBody = Halvex::kFrameMaxBody;

// MsgUserToken.Action, MsgLoginBSRate.Action and MsgAction.Action values.
enum : std::int32_t {
    kUserTokenOk = 2,
};
enum : std::int32_t {
    kLoginRateAllUser = 1,
};
enum : std::int32_t {
    kActionRetreat = 1,
    kActionQueryBattleData = 2,
    kActionSendBattleDataStart = 3,
    kActionSendBattleDataOver = 4,
};

struct HeroInfo {
    std::uint32_t userId = 0;
    std::string psUser;
    std::uint32_t camp = 0;
    std::uint32_t life = 0;
    std::uint32_t money = 0;
    std::vector<std::uint32_t> heroTypeId;
    std::vector<std::uint32_t> heroLev;
    std::vector<std::uint32_t> initiativeTalentId;
    std::vector<std::uint32_t> passiveTalentId;
    std::uint32_t criteBase = 1000;
    std::uint32_t criteBaseEx = 1000;
};

struct HeroMsg {
    std::uint32_t frameNum = 0;
    std::uint32_t rndSeed = 0;
    std::vector<HeroInfo> infos;
};

struct LoginRateMsg {
    std::uint32_t idUser = 0;
    std::int32_t action = 0;
    std::uint32_t battleTime = 0;
    std::uint32_t isClientReconnect = 0;
};

// MsgBattleOpt (1007) and BattleOpt (inside 1011) share these fields.
struct OptMsg {
    std::int32_t action = 0;
    std::uint32_t frameNum = 0;
    std::uint32_t idUser = 0;
    std::uint32_t data1 = 0;
    std::uint32_t data2 = 0;
    std::uint32_t data3 = 0;
};

struct ActionMsg {
    std::int32_t action = 0;
    std::uint32_t frameNum = 0;
    std::uint32_t idData1 = 0;
    std::uint32_t idData2 = 0;
    std::uint32_t idData3 = 0;
};

struct EndMsg {
    std::uint32_t frameNum = 0;
    std::uint32_t winCamp = 0;
};

// Splits a whole frame: false when it is shorter than its head, its head's length differs or its body
// is larger than a battle frame's.
bool SplitFrame(const std::uint8_t* frame, std::size_t len, std::uint16_t& id, const std::uint8_t*& body,
                std::size_t& bodyLen);

// Body decoders: false on a malformed body (the record is then unusable).
bool DecodeHero(const std::uint8_t* body, std::size_t len, HeroMsg& out);
bool DecodeUserToken(const std::uint8_t* body, std::size_t len, std::int32_t& action);
bool DecodeLoginRate(const std::uint8_t* body, std::size_t len, LoginRateMsg& out);
bool DecodeFrameNum(const std::uint8_t* body, std::size_t len, std::uint32_t& frameNum);
bool DecodeOpt(const std::uint8_t* body, std::size_t len, OptMsg& out);
bool DecodeOptList(const std::uint8_t* body, std::size_t len, std::vector<OptMsg>& out);
bool DecodeAction(const std::uint8_t* body, std::size_t len, ActionMsg& out);
bool DecodeEnd(const std::uint8_t* body, std::size_t len, EndMsg& out);

// Whole frames, head included (every field written, defaults too).
std::vector<std::uint8_t> EncodeHero(const HeroMsg& msg);
// The roster as as many 1005s as the body limit needs, players in order, each with the seed; one
// player too large for a frame alone still gets a frame of its own (the reader then drops it).
std::vector<std::vector<std::uint8_t>> EncodeHeroFrames(const HeroMsg& msg);
std::vector<std::uint8_t> EncodeUserToken(std::int32_t action);
std::vector<std::uint8_t> EncodeLoginRate(const LoginRateMsg& msg);
std::vector<std::uint8_t> EncodeFrameNum(std::uint32_t frameNum);
std::vector<std::uint8_t> EncodeOpt(const OptMsg& msg);
std::vector<std::uint8_t> EncodeOptList(const std::vector<OptMsg>& opts);
std::vector<std::uint8_t> EncodeAction(const ActionMsg& msg);
std::vector<std::uint8_t> EncodeEnd(const EndMsg& msg);

}  // namespace HalvexRules
