/*
 * Translates battle messages between their framed protobuf bytes and plain structs. On the way in,
 * SplitFrame separates the message id from the body and the caller picks the matching Decode
 * function, which walks the fields through ReadFields. On the way out, each Encode function fills
 * a Writer, which reserves room for the head and completes it in Frame once the size is known.
 * Nested records go through a second Writer whose Body is embedded as a delimited field. Field
 * numbers are written out separately in decoders and encoders, so a change to one side needs the
 * same change in the other.
 */
#include "halvex/rules/Wire.h"

namespace HalvexRules {

namespace {

using Halvex::ProtoFields;

// Protobuf's int32 and uint32 keep the low 32 bits of a varint.
std::uint32_t U32(const ProtoFields& f) { return static_cast<std::uint32_t>(f.Value()); }
// Cutting to 32 bits before the signed cast restores negative values: -1 travels as 64 set bits
// and comes back as -1.
std::int32_t I32(const ProtoFields& f) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(f.Value())); }

// Reads every field of a body; `field` takes the fields it knows and answers false on a malformed one.
template <class F>
bool ReadFields(const std::uint8_t* data, std::size_t len, F&& field) {
    // Next also stops on broken input, so Failed is asked after the loop to tell a clean end from
    // a malformed body. An empty body is valid and leaves the caller's defaults in place.
    ProtoFields f(data, len);
    while (f.Next())
        if (!field(f)) return false;
    return !f.Failed();
}

// A length-delimited field's bytes.
const std::uint8_t* Data(const ProtoFields& f) { return reinterpret_cast<const std::uint8_t*>(f.Bytes().data()); }

// Builds one message in a growing byte buffer. Fields appear in the order of the calls, and the
// buffer starts with an unfilled head that Frame completes and Body leaves out.
class Writer {
public:
    explicit Writer(std::uint16_t id) : id_(id) { bytes_.resize(Halvex::kFrameHead); }

    // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02. Zero still writes one byte.
    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<std::uint8_t>(v));
    }
    void U32(std::uint32_t number, std::uint32_t v) {
        // The tag is the field number shifted by three, with wire type 0 in the low bits: field 1
        // gives 0x08.
        Varint(number << 3);
        Varint(v);
    }
    // An enumeration is a signed 32-bit value: negative ones take ten bytes.
    void I32(std::uint32_t number, std::int32_t v) {
        Varint(number << 3);
        Varint(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
    }
    void Delimited(std::uint32_t number, const std::vector<std::uint8_t>& body) {
        // Wire type 2 marks a byte count followed by that many bytes: field 3 gives the tag 0x1A.
        Varint((number << 3) | 2);
        Varint(body.size());
        bytes_.insert(bytes_.end(), body.begin(), body.end());
    }
    void Text(std::uint32_t number, const std::string& text) {
        Varint((number << 3) | 2);
        Varint(text.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }

    // The body without a head.
    std::vector<std::uint8_t> Body() const { return {bytes_.begin() + Halvex::kFrameHead, bytes_.end()}; }

    // Call it after the last field, because the length it stores counts the head and everything
    // written so far. That length has 16 bits, so a frame must not exceed 65535 bytes. A total of
    // 300 is stored as 2C 01, low byte first.
    std::vector<std::uint8_t> Frame() {
        const auto total = static_cast<std::uint16_t>(bytes_.size());
        bytes_[0] = static_cast<std::uint8_t>(total & 0xFF);
        bytes_[1] = static_cast<std::uint8_t>(total >> 8);
        bytes_[2] = static_cast<std::uint8_t>(id_ & 0xFF);
        bytes_[3] = static_cast<std::uint8_t>(id_ >> 8);
        return bytes_;
    }

private:
    std::uint16_t id_;
    std::vector<std::uint8_t> bytes_;
};

// Fields with an unknown number or an unexpected wire type are passed over, not refused. A
// repeated scalar keeps its last value, and a field left out keeps the struct's default, such as
// 1000 for criteBase.
bool DecodeHeroInfo(const std::uint8_t* data, std::size_t len, HeroInfo& info) {
    return ReadFields(data, len, [&](const ProtoFields& f) {
        if (f.Field() == 2 && f.Wire() == 2) {
            info.psUser.assign(f.Bytes());
            return true;
        }
        if (f.Wire() != 0) return true;
        switch (f.Field()) {
            case 1: info.userId = U32(f); break;
            case 3: info.camp = U32(f); break;
            case 4: info.life = U32(f); break;
            case 5: info.money = U32(f); break;
            // The four lists expect one tag and one varint per element, as EncodeHero writes them.
            // They grow independently, so nothing here makes heroLev as long as heroTypeId.
            case 6: info.heroTypeId.push_back(U32(f)); break;
            case 7: info.heroLev.push_back(U32(f)); break;
            case 8: info.initiativeTalentId.push_back(U32(f)); break;
            case 9: info.passiveTalentId.push_back(U32(f)); break;
            case 10: info.criteBase = U32(f); break;
            case 11: info.criteBaseEx = U32(f); break;
            default: break;
        }
        return true;
    });
}

// Does not reset out; both callers hand in a fresh OptMsg, so missing fields read as 0.
bool DecodeOptFields(const std::uint8_t* data, std::size_t len, OptMsg& out) {
    return ReadFields(data, len, [&](const ProtoFields& f) {
        if (f.Wire() != 0) return true;
        switch (f.Field()) {
            case 1: out.action = I32(f); break;
            case 2: out.frameNum = U32(f); break;
            case 3: out.idUser = U32(f); break;
            case 4: out.data1 = U32(f); break;
            case 5: out.data2 = U32(f); break;
            case 6: out.data3 = U32(f); break;
            default: break;
        }
        return true;
    });
}

// Shared by the single message and the list entries, so both keep the numbering that
// DecodeOptFields reads.
void WriteOptFields(Writer& w, const OptMsg& msg) {
    w.I32(1, msg.action);
    w.U32(2, msg.frameNum);
    w.U32(3, msg.idUser);
    w.U32(4, msg.data1);
    w.U32(5, msg.data2);
    w.U32(6, msg.data3);
}

}  // namespace

bool SplitFrame(const std::uint8_t* frame, std::size_t len, std::uint16_t& id, const std::uint8_t*& body,
                std::size_t& bodyLen) {
    const auto view = Halvex::ReadFrame(frame, len);
    // The outputs are left untouched on failure, so the caller must not use them then.
    if (!view) return false;
    id = static_cast<std::uint16_t>(view->msgId);
    body = view->body;
    bodyLen = view->bodyLength;
    return true;
}

bool DecodeHero(const std::uint8_t* body, std::size_t len, HeroMsg& out) {
    out = HeroMsg{};
    return ReadFields(body, len, [&](const ProtoFields& f) {
        // Each occurrence of field 3 adds one player. The entry is appended before it is decoded,
        // so after a failure the list may end in a half-filled player.
        if (f.Field() == 3 && f.Wire() == 2) return DecodeHeroInfo(Data(f), f.Bytes().size(), out.infos.emplace_back());
        if (f.Wire() != 0) return true;
        if (f.Field() == 1) out.frameNum = U32(f);
        if (f.Field() == 2) out.rndSeed = U32(f);
        return true;
    });
}

bool DecodeLoginRate(const std::uint8_t* body, std::size_t len, LoginRateMsg& out) {
    out = LoginRateMsg{};
    return ReadFields(body, len, [&](const ProtoFields& f) {
        if (f.Wire() != 0) return true;
        switch (f.Field()) {
            case 1: out.idUser = U32(f); break;
            case 2: out.action = I32(f); break;
            case 3: out.battleTime = U32(f); break;
            case 4: out.isClientReconnect = U32(f); break;
            default: break;
        }
        return true;
    });
}

bool DecodeUserToken(const std::uint8_t* body, std::size_t len, std::int32_t& action) {
    // Set before reading, so an empty body succeeds with action 1.
    action = 1;  // a request when the field is left out
    return ReadFields(body, len, [&](const ProtoFields& f) {
        if (f.Wire() == 0 && f.Field() == 1) action = I32(f);
        return true;
    });
}

bool DecodeFrameNum(const std::uint8_t* body, std::size_t len, std::uint32_t& frameNum) {
    // A missing field and an explicit 0 look the same to the caller: both give 0 and true.
    frameNum = 0;
    return ReadFields(body, len, [&](const ProtoFields& f) {
        if (f.Wire() == 0 && f.Field() == 1) frameNum = U32(f);
        return true;
    });
}

bool DecodeOpt(const std::uint8_t* body, std::size_t len, OptMsg& out) {
    out = OptMsg{};
    return DecodeOptFields(body, len, out);
}

bool DecodeOptList(const std::uint8_t* body, std::size_t len, std::vector<OptMsg>& out) {
    // Clearing first lets the caller reuse a vector; the records then keep their order in the
    // body.
    out.clear();
    return ReadFields(body, len, [&](const ProtoFields& f) {
        if (f.Field() != 1 || f.Wire() != 2) return true;
        return DecodeOptFields(Data(f), f.Bytes().size(), out.emplace_back());
    });
}

bool DecodeAction(const std::uint8_t* body, std::size_t len, ActionMsg& out) {
    out = ActionMsg{};
    return ReadFields(body, len, [&](const ProtoFields& f) {
        // Also skips the text field 6 that EncodeAction writes, since its wire type is 2.
        if (f.Wire() != 0) return true;
        switch (f.Field()) {
            case 1: out.action = I32(f); break;
            case 2: out.frameNum = U32(f); break;
            case 3: out.idData1 = U32(f); break;
            case 4: out.idData2 = U32(f); break;
            case 5: out.idData3 = U32(f); break;
            default: break;
        }
        return true;
    });
}

bool DecodeEnd(const std::uint8_t* body, std::size_t len, EndMsg& out) {
    out = EndMsg{};
    return ReadFields(body, len, [&](const ProtoFields& f) {
        if (f.Wire() != 0) return true;
        if (f.Field() == 1) out.frameNum = U32(f);
        if (f.Field() == 2) out.winCamp = U32(f);
        return true;
    });
}

std::vector<std::uint8_t> EncodeHero(const HeroMsg& msg) {
    Writer w(kMsgHero);
    w.U32(1, msg.frameNum);
    w.U32(2, msg.rndSeed);
    for (const HeroInfo& info : msg.infos) {
        // The id 0 never reaches the wire: only Frame writes an id, and this writer is used for
        // its Body alone.
        Writer inner(0);
        inner.U32(1, info.userId);
        inner.Text(2, info.psUser);
        inner.U32(3, info.camp);
        inner.U32(4, info.life);
        inner.U32(5, info.money);
        for (auto v : info.heroTypeId) inner.U32(6, v);
        for (auto v : info.heroLev) inner.U32(7, v);
        for (auto v : info.initiativeTalentId) inner.U32(8, v);
        for (auto v : info.passiveTalentId) inner.U32(9, v);
        inner.U32(10, info.criteBase);
        inner.U32(11, info.criteBaseEx);
        w.Delimited(3, inner.Body());
    }
    return w.Frame();
}

std::vector<std::uint8_t> EncodeLoginRate(const LoginRateMsg& msg) {
    Writer w(kMsgLoginBSRate);
    w.U32(1, msg.idUser);
    w.I32(2, msg.action);
    w.U32(3, msg.battleTime);
    w.U32(4, msg.isClientReconnect);
    return w.Frame();
}

// Packs players greedily. Each one is added to the current part, which is then encoded again to
// measure it, while last holds the newest encoding that was accepted. If two players fit but three
// do not, A, B, C gives the frames {A, B} and {C}.
std::vector<std::vector<std::uint8_t>> EncodeHeroFrames(const HeroMsg& msg) {
    std::vector<std::vector<std::uint8_t>> frames;
    HeroMsg part;
    part.frameNum = msg.frameNum;
    part.rndSeed = msg.rndSeed;
    std::vector<std::uint8_t> last;
    for (const HeroInfo& info : msg.infos) {
        part.infos.push_back(info);
        std::vector<std::uint8_t> frame = EncodeHero(part);
        // The size includes the head, so the head is added to the body limit. The count test keeps
        // a lone oversized player from starting another split, when last would have no frame to
        // push.
        if (frame.size() > Halvex::kFrameHead + kMaxFrameBody && part.infos.size() > 1) {
            frames.push_back(std::move(last));
            // The player that overflowed the part opens the next one, so nobody is lost or sent
            // twice.
            part.infos.assign(1, info);
            frame = EncodeHero(part);
        }
        last = std::move(frame);
    }
    // Sends the part still pending. An empty roster never entered the loop, so it yields one frame
    // with the frame number and seed but no players.
    frames.push_back(last.empty() ? EncodeHero(part) : std::move(last));
    return frames;
}

std::vector<std::uint8_t> EncodeUserToken(std::int32_t action) {
    Writer w(kMsgUserToken);
    // Written as a signed value, matching the I32 read in DecodeUserToken.
    w.I32(1, action);
    return w.Frame();
}

std::vector<std::uint8_t> EncodeFrameNum(std::uint32_t frameNum) {
    Writer w(kMsgSycFrameNum);
    w.U32(1, frameNum);
    return w.Frame();
}

std::vector<std::uint8_t> EncodeOpt(const OptMsg& msg) {
    Writer w(kMsgBattleOpt);
    WriteOptFields(w, msg);
    return w.Frame();
}

std::vector<std::uint8_t> EncodeOptList(const std::vector<OptMsg>& opts) {
    Writer w(kMsgUserReconnectOptRet);
    // An empty list produces a frame that is only a head, which DecodeOptList reads back as no
    // records.
    for (const OptMsg& opt : opts) {
        Writer inner(0);
        WriteOptFields(inner, opt);
        w.Delimited(1, inner.Body());
    }
    return w.Frame();
}

std::vector<std::uint8_t> EncodeAction(const ActionMsg& msg) {
    Writer w(kMsgAction);
    w.I32(1, msg.action);
    w.U32(2, msg.frameNum);
    w.U32(3, msg.idData1);
    w.U32(4, msg.idData2);
    w.U32(5, msg.idData3);
    // Empty text still takes two bytes, the tag 0x32 and a length of 0, so the field is present on
    // the wire.
    w.Text(6, std::string());
    return w.Frame();
}

std::vector<std::uint8_t> EncodeEnd(const EndMsg& msg) {
    Writer w(kMsgPvpInsEnd);
    // Zeros are written too: a winCamp of 0 goes out as 0x10 0x00.
    w.U32(1, msg.frameNum);
    w.U32(2, msg.winCamp);
    return w.Frame();
}

}  // namespace HalvexRules
