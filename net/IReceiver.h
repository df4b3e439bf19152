#pragma once
// The two halves of every network message: a receiver decodes on the receiving thread and applies
// the message on the main thread; a sender writes a payload into an outgoing frame.
#include "net/SocketTypes.h"

#include <any>
#include <string>
#include <string_view>

namespace NetDriver {

class BaseStructRecv;
class BaseStructSend;

// The failure a read reports when the message lacks a required value.
inline constexpr std::string_view kRequiredMissing = "Required by proto specification.";

class IReceiver {
public:
    virtual ~IReceiver() = default;
    virtual int MsgID() const = 0;
    // Decodes from the view (receiving thread). False with the failure in `error`.
    virtual bool Read(const BaseStructRecv& view, std::string& error) = 0;
    // Applies the message (main thread). May throw; the battle handler catches and logs.
    virtual void Process() = 0;
    virtual int GetFrame() const { return 0; }
};

class ISender {
public:
    virtual ~ISender() = default;
    virtual int MsgID() const = 0;
    // Accepts the payload when it is of this sender's kind; the payload must outlive the send.
    virtual bool Build(const std::any& data) = 0;
    virtual bool Send(BaseStructSend& frame) = 0;
    virtual PacketReliability GetPackageMode() const { return PacketReliability::RELIABLE_ORDERED; }
};

}  // namespace NetDriver
