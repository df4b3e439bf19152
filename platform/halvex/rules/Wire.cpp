#include "halvex/rules/Wire.h"

namespace HalvexRules {

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t len) : p_(data), end_(data + len) {}

    bool AtEnd() const { return p_ == end_; }

    bool Varint(std::uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_) return false;
            const std::uint8_t b = *p_++;
            value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }

    bool U32(std::uint32_t& value) {
        std::uint64_t v;
        if (!Varint(v)) return false;
        value = static_cast<std::uint32_t>(v);
        return true;
    }

    bool I32(std::int32_t& value) {
        std::uint64_t v;
        if (!Varint(v)) return false;
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }

    // A length-delimited value: its bytes.
    bool Bytes(const std::uint8_t*& data, std::size_t& len) {
        std::uint64_t n;
        if (!Varint(n)) return false;
        if (n > static_cast<std::uint64_t>(end_ - p_)) return false;
        data = p_;
        len = static_cast<std::size_t>(n);
        p_ += len;
        return true;
    }

    bool Skip(std::uint32_t wireType) {
        std::uint64_t v;
        const std::uint8_t* d;
        std::size_t n;
        switch (wireType) {
            case 0: return Varint(v);
            case 1: return Advance(8);
            case 2: return Bytes(d, n);
            case 5: return Advance(4);
            default: return false;
        }
    }

private:
    bool Advance(std::size_t n) {
        if (n > static_cast<std::size_t>(end_ - p_)) return false;
        p_ += n;
        return true;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Reads every field; `field` answers 1 when it took the field, 0 to skip it, -1 on an error.
template <class F>
bool ReadFields(const std::uint8_t* data, std::size_t len, F&& field) {
    Reader r(data, len);
    while (!r.AtEnd()) {
        std::uint64_t key;
        if (!r.Varint(key)) return false;
        const auto number = static_cast<std::uint32_t>(key >> 3);
        const auto wire = static_cast<std::uint32_t>(key & 7);
        if (number == 0) return false;
        const int taken = field(r, number, wire);
        if (taken < 0) return false;
        if (taken == 0 && !r.Skip(wire)) return false;
    }
    return true;
}

int Take(bool ok) { return ok ? 1 : -1; }

class Writer {
public:
    explicit Writer(std::uint16_t id) : id_(id) { bytes_.resize(4); }

    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes_.push_back(static_cast<std::uint8_t>(v));
    }
    void U32(std::uint32_t number, std::uint32_t v) {
        Varint(number << 3);
        Varint(v);
    }
    // An enumeration is a signed 32-bit value: negative ones take ten bytes.
    void I32(std::uint32_t number, std::int32_t v) {
        Varint(number << 3);
        Varint(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
    }
    void Delimited(std::uint32_t number, const std::vector<std::uint8_t>& body) {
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
    std::vector<std::uint8_t> Body() const { return {bytes_.begin() + 4, bytes_.end()}; }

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

bool DecodeHeroInfo(const std::uint8_t* data, std::size_t len, HeroInfo& info) {
    return ReadFields(data, len, [&](Reader& r, std::uint32_t number, std::uint32_t wire) -> int {
        std::uint32_t v;
        if (number == 2) {
            if (wire != 2) return 0;
            const std::uint8_t* text;
            std::size_t n;
            if (!r.Bytes(text, n)) return -1;
            info.psUser.assign(reinterpret_cast<const char*>(text), n);
            return 1;
        }
        if (wire != 0) return 0;
        switch (number) {
            case 1: return Take(r.U32(info.userId));
            case 3: return Take(r.U32(info.camp));
            case 4: return Take(r.U32(info.life));
            case 5: return Take(r.U32(info.money));
            case 6: return r.U32(v) ? (info.heroTypeId.push_back(v), 1) : -1;
            case 7: return r.U32(v) ? (info.heroLev.push_back(v), 1) : -1;
            case 8: return r.U32(v) ? (info.initiativeTalentId.push_back(v), 1) : -1;
            case 9: return r.U32(v) ? (info.passiveTalentId.push_back(v), 1) : -1;
            case 10: return Take(r.U32(info.criteBase));
            case 11: return Take(r.U32(info.criteBaseEx));
            default: return 0;
        }
    });
}

bool DecodeOptFields(const std::uint8_t* data, std::size_t len, OptMsg& out) {
    return ReadFields(data, len, [&](Reader& r, std::uint32_t number, std::uint32_t wire) -> int {
        if (wire != 0) return 0;
        switch (number) {
            case 1: return Take(r.I32(out.action));
            case 2: return Take(r.U32(out.frameNum));
            case 3: return Take(r.U32(out.idUser));
            case 4: return Take(r.U32(out.data1));
            case 5: return Take(r.U32(out.data2));
            case 6: return Take(r.U32(out.data3));
            default: return 0;
        }
    });
}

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
    if (!frame || len < 4) return false;
    const std::size_t total = static_cast<std::size_t>(frame[0]) | (static_cast<std::size_t>(frame[1]) << 8);
    if (total != len || len - 4 > kMaxFrameBody) return false;
    id = static_cast<std::uint16_t>(frame[2] | (frame[3] << 8));
    body = frame + 4;
    bodyLen = len - 4;
    return true;
}

bool DecodeHero(const std::uint8_t* body, std::size_t len, HeroMsg& out) {
    out = HeroMsg{};
    return ReadFields(body, len, [&](Reader& r, std::uint32_t number, std::uint32_t wire) -> int {
        if (number == 3 && wire == 2) {
            const std::uint8_t* data;
            std::size_t n;
            if (!r.Bytes(data, n)) return -1;
            return Take(DecodeHeroInfo(data, n, out.infos.emplace_back()));
        }
        if (wire != 0) return 0;
        if (number == 1) return Take(r.U32(out.frameNum));
        if (number == 2) return Take(r.U32(out.rndSeed));
        return 0;
    });
}

bool DecodeLoginRate(const std::uint8_t* body, std::size_t len, LoginRateMsg& out) {
    out = LoginRateMsg{};
    return ReadFields(body, len, [&](Reader& r, std::uint32_t number, std::uint32_t wire) -> int {
        if (wire != 0) return 0;
        switch (number) {
            case 1: return Take(r.U32(out.idUser));
            case 2: return Take(r.I32(out.action));
            case 3: return Take(r.U32(out.battleTime));
            case 4: return Take(r.U32(out.isClientReconnect));
            default: return 0;
        }
    });
}

bool DecodeFrameNum(const std::uint8_t* body, std::size_t len, std::uint32_t& frameNum) {
    frameNum = 0;
    return ReadFields(body, len, [&](Reader& r, std::uint32_t number, std::uint32_t wire) -> int {
        if (wire != 0 || number != 1) return 0;
        return Take(r.U32(frameNum));
    });
}

bool DecodeOpt(const std::uint8_t* body, std::size_t len, OptMsg& out) {
    out = OptMsg{};
    return DecodeOptFields(body, len, out);
}

bool DecodeOptList(const std::uint8_t* body, std::size_t len, std::vector<OptMsg>& out) {
    out.clear();
    return ReadFields(body, len, [&](Reader& r, std::uint32_t number, std::uint32_t wire) -> int {
        if (number != 1 || wire != 2) return 0;
        const std::uint8_t* data;
        std::size_t n;
        if (!r.Bytes(data, n)) return -1;
        return Take(DecodeOptFields(data, n, out.emplace_back()));
    });
}

bool DecodeAction(const std::uint8_t* body, std::size_t len, ActionMsg& out) {
    out = ActionMsg{};
    return ReadFields(body, len, [&](Reader& r, std::uint32_t number, std::uint32_t wire) -> int {
        if (wire != 0) return 0;
        switch (number) {
            case 1: return Take(r.I32(out.action));
            case 2: return Take(r.U32(out.frameNum));
            case 3: return Take(r.U32(out.idData1));
            case 4: return Take(r.U32(out.idData2));
            case 5: return Take(r.U32(out.idData3));
            default: return 0;
        }
    });
}

bool DecodeEnd(const std::uint8_t* body, std::size_t len, EndMsg& out) {
    out = EndMsg{};
    return ReadFields(body, len, [&](Reader& r, std::uint32_t number, std::uint32_t wire) -> int {
        if (wire != 0) return 0;
        if (number == 1) return Take(r.U32(out.frameNum));
        if (number == 2) return Take(r.U32(out.winCamp));
        return 0;
    });
}

std::vector<std::uint8_t> EncodeHero(const HeroMsg& msg) {
    Writer w(kMsgHero);
    w.U32(1, msg.frameNum);
    w.U32(2, msg.rndSeed);
    for (const HeroInfo& info : msg.infos) {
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
    w.Text(6, std::string());
    return w.Frame();
}

std::vector<std::uint8_t> EncodeEnd(const EndMsg& msg) {
    Writer w(kMsgPvpInsEnd);
    w.U32(1, msg.frameNum);
    w.U32(2, msg.winCamp);
    return w.Frame();
}

}  // namespace HalvexRules
