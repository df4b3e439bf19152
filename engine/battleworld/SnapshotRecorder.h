#pragma once
// A frame-stamped history of one value: (frame, value) entries in recording order. Single-entry
// histories hold at most one entry per frame; multi-entry histories keep every recorded value. The
// history knows nothing of the battle world: a frame is whatever integer the caller stamps with.
#include "engine/battleworld/ISnapshotClearable.h"
#include "util/Exceptions.h"

#include <concepts>
#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Engine {

template <class T>
struct SnapshotItem {
    int FrameRate = 0;
    T Value{};

    SnapshotItem() = default;
    SnapshotItem(int frameRate, T value) : FrameRate(frameRate), Value(std::move(value)) {}

    bool Equals(const SnapshotItem& other) const { return FrameRate == other.FrameRate && Value == other.Value; }
    friend bool operator==(const SnapshotItem& a, const SnapshotItem& b) { return a.Equals(b); }
};

namespace detail {

// The value's own text form: decimal for integers, True/False for booleans, ToString() of a
// record or of the object an entity reference points to (empty for null).
template <class T>
std::string SnapshotValueText(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_pointer_v<T>) {
        if (!value) return std::string();
        return value->ToString();
    } else if constexpr (std::is_convertible_v<const T&, std::string>) {
        return std::string(value);
    } else if constexpr (requires {
                             { value.ToString() } -> std::convertible_to<std::string>;
                         }) {
        return value.ToString();
    } else {
        // A record without a text form of its own reads as its type's name.
        return typeid(T).name();
    }
}

}  // namespace detail

template <class T>
class SnapshotRecorder : public ISnapshotClearable {
public:
    using Item = SnapshotItem<T>;

    explicit SnapshotRecorder(bool isMulti) : isMulti_(isMulti) { ResetBound(); }

    void SetDefValue(T defValue) { defValue_ = std::move(defValue); }
    const T& DefValue() const { return defValue_; }
    bool IsMulti() const { return isMulti_; }

    // Keeps room for `count` entries, so that recording up to that many never allocates.
    void Reserve(int count) {
        if (count > 0) snapshots_.reserve(static_cast<std::size_t>(count));
    }

    void Take(int frameRate, T value) {
        if (!isMulti_) {
            // The entry of the current frame normally stands last. While the frames stand in
            // order, a later frame than the last one cannot be in the list at all.
            const bool later = ordered_ && !snapshots_.empty() && frameRate > snapshots_.back().FrameRate;
            for (std::size_t i = later ? 0 : snapshots_.size(); i-- > 0;) {
                if (snapshots_[i].FrameRate == frameRate) {
                    snapshots_[i].Value = std::move(value);
                    return;
                }
            }
        }
        Append(frameRate, std::move(value));
    }

    // The value in force at `frameRate`: the entry stamped with it, else the latest one before it,
    // else the default value (with recordFrameRate 0).
    T FindValue(int frameRate, int& recordFrameRate) const {
        recordFrameRate = 0;
        const std::size_t count = snapshots_.size();
        if (ordered_) {
            // Frames in order: the walk below stops at the first entry at or after frameRate.
            const std::size_t i = FirstAtOrAfter(frameRate);
            if (i < count && snapshots_[i].FrameRate == frameRate) {
                recordFrameRate = frameRate;
                return snapshots_[i].Value;
            }
            if (i == 0) return defValue_;
            recordFrameRate = snapshots_[i - 1].FrameRate;
            return snapshots_[i - 1].Value;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const Item& item = snapshots_[i];
            if (item.FrameRate == frameRate) {
                recordFrameRate = item.FrameRate;
                return item.Value;
            }
            if (item.FrameRate > frameRate) {
                if (i == 0) return defValue_;
                recordFrameRate = snapshots_[i - 1].FrameRate;
                return snapshots_[i - 1].Value;
            }
            if (i + 1 == count) {
                recordFrameRate = item.FrameRate;
                return item.Value;
            }
        }
        return defValue_;
    }
    T FindValue(int frameRate) const {
        int ignored = 0;
        return FindValue(frameRate, ignored);
    }

    // Calls findAction(frame, value) for every entry stamped exactly with `frameRate`, in list order.
    template <class F>
    void FindValues(int frameRate, F&& findAction) const {
        // A copy is handed over: the callback may record into this history (a command posting).
        for (std::size_t i = 0; i < snapshots_.size(); ++i) {
            if (snapshots_[i].FrameRate != frameRate) continue;
            const Item item = snapshots_[i];
            findAction(item.FrameRate, item.Value);
        }
    }

    // Removes every entry at or after `frameRate`, one by one in list order, calling
    // findAction(frame, value) after each removal; false when there was none. Works whatever the
    // order of the list. The callback may change the history.
    template <class F>
    bool RollbackValues(int frameRate, F&& findAction) {
        // The scratch list is reused between calls; a call made from inside a callback uses its own.
        std::vector<Item> local;
        // Ordered and nothing at that frame or later: no entry to take out.
        if (ordered_ && (snapshots_.empty() || snapshots_.back().FrameRate < frameRate)) return false;
        std::vector<Item>& queue = scratchBusy_ ? local : scratch_;
        queue.clear();
        for (const Item& item : snapshots_) {
            if (item.FrameRate >= frameRate) queue.push_back(item);
        }
        if (queue.empty()) return false;
        struct Release {
            bool* busy;
            bool was;
            ~Release() { *busy = was; }
        } release{&scratchBusy_, scratchBusy_};
        scratchBusy_ = true;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const Item item = queue[q];
            RemoveFirstEqual(item);
            findAction(item.FrameRate, item.Value);
        }
        queue.clear();
        return true;
    }
    bool RollbackValues(int frameRate) {
        return RollbackValues(frameRate, [](int, const T&) {});
    }

    // The value of the last entry; the default value when empty.
    T Value() const { return snapshots_.empty() ? defValue_ : snapshots_.back().Value; }
    // The frame of the last entry; -1 when empty.
    int FrameRate() const { return snapshots_.empty() ? -1 : snapshots_.back().FrameRate; }
    int Count() const { return static_cast<int>(snapshots_.size()); }

    Item Get(int index) const {
        if (index < 0 || index >= Count()) {
            throw Util::ArgumentOutOfRangeException("index", "Index was out of range.");
        }
        return snapshots_[static_cast<std::size_t>(index)];
    }

    bool ClearPredictedDirty(int frameRate) override {
        if (ordered_) {
            // Usually nothing was recorded at the landing frame or later: one look at the end. The
            // bound then becomes the last frame, so the next, earlier landing passes this history by.
            const bool dropped = !snapshots_.empty() && snapshots_.back().FrameRate >= frameRate;
            if (dropped) {
                const std::size_t i = FirstAtOrAfter(frameRate);
                snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(i), snapshots_.end());
            }
            ResetBound();
            if (!snapshots_.empty()) RaiseBound(snapshots_.back().FrameRate);
            return dropped;
        }
        for (std::size_t i = 0; i < snapshots_.size(); ++i) {
            if (snapshots_[i].FrameRate >= frameRate) {
                snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(i), snapshots_.end());
                return true;
            }
        }
        return false;
    }

    bool ClearBeforeDirty(int frameRate) override {
        return ClearBeforeDirty(frameRate, [](int, const T&) {});
    }
    // The same, calling callback(frame, value) for each entry to be removed before any is removed.
    template <class F>
    bool ClearBeforeDirty(int frameRate, F&& callback) {
        std::size_t walked = 0;
        while (walked < snapshots_.size() && snapshots_[walked].FrameRate < frameRate) {
            callback(snapshots_[walked].FrameRate, snapshots_[walked].Value);
            ++walked;
        }
        if (walked == 0) return false;
        snapshots_.erase(snapshots_.begin(), snapshots_.begin() + static_cast<std::ptrdiff_t>(walked));
        return true;
    }

    // Removes the first entry equal to `item` (same frame, equal value).
    bool Remove(const Item& item) { return RemoveFirstEqual(item); }

    // Removes every entry; the mode, the default value and the reserved room stay.
    void Clear() override {
        snapshots_.clear();
        ordered_ = true;
        ResetBound();
    }

    // "frameRate:3,value:[5],frameRate:7,value:[9]"; empty for an empty history.
    std::string ToString() const {
        std::string text;
        for (std::size_t i = 0; i < snapshots_.size(); ++i) {
            text += "frameRate:";
            text += std::to_string(snapshots_[i].FrameRate);
            text += ",value:[";
            text += detail::SnapshotValueText(snapshots_[i].Value);
            text += ']';
            if (i + 1 != snapshots_.size()) text += ',';
        }
        return text;
    }

private:
    void Append(int frameRate, T value) {
        if (!snapshots_.empty() && frameRate < snapshots_.back().FrameRate) ordered_ = false;
        snapshots_.emplace_back(frameRate, std::move(value));
        RaiseBound(frameRate);
    }

    // The index of the first entry whose frame is at or after frameRate; frames must be in order.
    std::size_t FirstAtOrAfter(int frameRate) const {
        std::size_t low = 0, high = snapshots_.size();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (snapshots_[mid].FrameRate < frameRate) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        return low;
    }

    bool RemoveFirstEqual(const Item& item) {
        for (std::size_t i = 0; i < snapshots_.size(); ++i) {
            if (snapshots_[i] == item) {
                snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }

    T defValue_{};
    bool isMulti_;
    std::vector<Item> snapshots_;  // owned; recording order
    std::vector<Item> scratch_;    // RollbackValues' queue, reused
    bool scratchBusy_ = false;
    // Whether frames never decrease along the list (what recording at the current frame keeps);
    // removals keep it, an out-of-order recording drops it until the history is cleared.
    bool ordered_ = true;
};

}  // namespace Engine
