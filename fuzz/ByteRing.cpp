// Drives a byte ring with a script of enqueues, dequeues and clears read from the input, checking it
// against a plain queue of records: every accepted record comes out whole and in order, the results
// and Size() match, and a dequeue never writes past the caller's buffer (each buffer is allocated to
// its exact size, so AddressSanitizer sees any overflow).
#include "host/Debug.h"
#include "util/ThreadSafeByteBuffer_SPSC.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using Util::ThreadSafeByteBuffer_SPSC;
using Result = ThreadSafeByteBuffer_SPSC::EnqueueResult;

struct Script {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
    bool Done() const { return pos >= size; }
    unsigned Byte() { return pos < size ? data[pos++] : 0u; }
    unsigned U16() {
        const unsigned lo = Byte();
        return lo | (Byte() << 8);
    }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Host::Debug::SetSink([](Host::LogType, std::string_view) {});  // drop warnings are expected here
        return true;
    }();
    (void)quiet;

    Script script{data, size};
    // Mostly small rings, where wraps are frequent; sometimes rings above the 16-bit record limit.
    const unsigned c = script.U16();
    const int capacity = (c & 0x8000u) ? 65536 + static_cast<int>(c & 0x7FFFu) : static_cast<int>(c % 300u);
    ThreadSafeByteBuffer_SPSC ring(capacity);

    std::deque<std::vector<std::uint8_t>> model;
    int modelSize = 0;
    std::uint32_t serial = 0;

    for (int ops = 0; !script.Done() && ops < 2000; ++ops) {
        const unsigned op = script.Byte();
        switch (op % 3) {
            case 0: {  // enqueue
                unsigned raw = script.U16();
                if (capacity < 300) raw %= 320u;
                const int length = (op & 0x80u)   ? -static_cast<int>(raw % 4u) - 1
                                   : (op & 0x40u) ? static_cast<int>(raw) + 0x8000
                                                  : static_cast<int>(raw);
                std::vector<std::uint8_t> payload(static_cast<std::size_t>(length > 0 ? length : 0));
                ++serial;
                for (std::size_t j = 0; j < payload.size(); ++j)
                    payload[j] = static_cast<std::uint8_t>(serial * 131u + j * 7u + (j >> 8));
                const Result got = ring.TryEnqueue(payload.data(), length);
                Result expected = Result::Accepted;
                if (length < 0 || length > ThreadSafeByteBuffer_SPSC::MaxRecordLength || length > capacity - 2)
                    expected = Result::NeverFits;
                else if (modelSize + length + 2 > capacity)
                    expected = Result::Full;
                Check(got == expected);
                if (got == Result::Accepted) {
                    modelSize += length + 2;
                    model.push_back(std::move(payload));
                }
                break;
            }
            case 1: {  // dequeue into a buffer of exactly `room` bytes
                const int room = static_cast<int>(capacity < 300 ? script.Byte() % 320u : script.U16() * 2u);
                auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(room));
                int length = -1;
                const bool got = ring.TryDequeue(room > 0 ? buffer.get() : nullptr, room, length);
                while (!model.empty() && static_cast<int>(model.front().size()) > room) {
                    modelSize -= static_cast<int>(model.front().size()) + 2;
                    model.pop_front();
                }
                if (model.empty()) {
                    Check(!got && length == 0);
                } else {
                    const auto& front = model.front();
                    Check(got && length == static_cast<int>(front.size()));
                    Check(front.empty() || std::memcmp(buffer.get(), front.data(), front.size()) == 0);
                    modelSize -= length + 2;
                    model.pop_front();
                }
                break;
            }
            default:
                ring.Clear();
                model.clear();
                modelSize = 0;
                break;
        }
        Check(ring.Size() == modelSize);
    }
    return 0;
}
