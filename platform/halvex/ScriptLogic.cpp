// Script mode: recorded command lines, one "frame<TAB>line" row each, emitted at their frames in place of
// the rules. Rows of frame 0 go out when every player is present (1004 action 1) or at the start at the
// latest; each tick (1006) after the start is one logic frame F: "63,F,0", then the rows of frame F. A 66
// ends the battle: nothing follows it.
#include "halvex/BattleLogic.h"
#include "halvex/FrameReader.h"
#include "halvex/rules/Wire.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace Halvex {

namespace {

struct Row {
    int frame = 0;
    std::string line;
};

class ScriptLogic final : public BattleLogic {
public:
    explicit ScriptLogic(std::string script) : script_(std::move(script)) {}

    int Init(int /*battleType*/, BattleHost& host) override {
        host_ = &host;
        std::string_view rest = script_;
        int rowNumber = 0;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view row = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            ++rowNumber;
            if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
            if (row.empty()) continue;
            const std::size_t tab = row.find('\t');
            int frame = -1;
            const char* first = row.data();
            const char* last = row.data() + (tab == std::string_view::npos ? 0 : tab);
            const auto parsed = std::from_chars(first, last, frame);
            if (tab == std::string_view::npos || tab == 0 || parsed.ec != std::errc() || parsed.ptr != last ||
                frame < 0 || tab + 1 == row.size() || row.find('\0') != std::string_view::npos) {
                Log("MainLogic_BattleInit refused: script row " + std::to_string(rowNumber) +
                    " is not frame<TAB>line: " + std::string(row));
                return 1;
            }
            rows_.push_back({frame, std::string(row.substr(tab + 1))});
        }
        std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.frame < b.frame; });
        return 0;
    }

    void OnFrame(int /*actorId*/, const std::uint8_t* frame, std::size_t length) override {
        const auto view = ReadFrame(frame, length);
        if (!view) {
            Log("script: malformed battle frame dropped (" + std::to_string(length) + " bytes)");
            return;
        }
        if (view->msgId == kMsgLoginBSRate) {
            HalvexRules::LoginRateMsg rate;
            if (HalvexRules::DecodeLoginRate(view->body, view->bodyLength, rate) &&
                rate.action == HalvexRules::kLoginRateAllUser)
                EmitUpTo(0);
        } else if (view->msgId == kMsgSycFrameNum && started_ && !ended_) {
            ++frame_;
            host_->Emit("63," + std::to_string(frame_) + ",0");
            EmitUpTo(frame_);
        }
    }

    void OnOperation(std::string_view /*line*/) override {}  // the script already holds every effect

    void Start(bool /*reconnect*/) override {
        started_ = true;
        EmitUpTo(0);
    }

    void OnDisconnect() override {}

private:
    void EmitUpTo(int frame) {
        while (!ended_ && next_ < rows_.size() && rows_[next_].frame <= frame) {
            const std::string& line = rows_[next_++].line;
            host_->Emit(line);
            if (line.rfind("66,", 0) == 0) ended_ = true;
        }
    }

    std::string script_;
    std::vector<Row> rows_;
    std::size_t next_ = 0;
    BattleHost* host_ = nullptr;
    int frame_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<BattleLogic> MakeScriptLogic(std::string script) {
    return std::make_unique<ScriptLogic>(std::move(script));
}

}  // namespace Halvex
