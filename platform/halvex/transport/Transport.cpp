// The battle transport over ENet. One client at a time; its service thread waits on the socket,
// services the host under the lock and then runs the callbacks with no lock held, so a callback
// may call back into the entry points (sending, or even disposing).
#define HALVEX_BUILD
#include "halvex/transport/Transport.h"

#include "halvex/FrameReader.h"
#include "halvex/Halvex.h"

#include <enet/enet.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kWaitMillis = 5;  // the service thread's longest sleep on the socket
// Goes to ENet as the minimum timeout of the peer, with kPeerTimeoutMillis as the maximum; both
// apply to the attempt and to the standing link.
constexpr std::uint32_t kConnectTimeoutMillis = 2000;
constexpr std::uint32_t kPeerTimeoutMillis = 3000;  // silence after which the server counts as lost
constexpr std::size_t kChannels = 2;

void Log(const char* text, const char* detail = "") { std::fprintf(stderr, "[Halvex] %s%s\n", text, detail); }

struct Event {
    enum Kind { Read, Connect, ConnectFail, Disconnect } kind;
    std::int32_t error = 0;
    ENetPacket* packet = nullptr;  // Read: destroyed after the callback
};

// The state of the one client. The atomics are also read without the lock, by the checks of the
// service thread and by the status queries; host and peer are touched only under it.
struct Client {
    std::mutex mutex;  // guards the ENet host and peer, the callbacks and the thread handle
    ENetHost* host = nullptr;
    // Set from a successful Raknet_Connect until the DISCONNECT event or Shutdown; while it is
    // set, a second connect is refused.
    ENetPeer* peer = nullptr;
    HandleReadCallBack onRead = nullptr;
    OnConnectCallBack onConnect = nullptr;
    OnConnectFailCallBack onConnectFail = nullptr;
    OnDisConnectCallBack onDisConnect = nullptr;
    bool threaded = true;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<unsigned> generation{0};  // bumped by every Init: an older service thread stops
    std::atomic<std::int32_t> state{RAKNET_STATUS_NONE};
    bool localClose = false;  // the disconnect being reported was asked for here
};

Client g_client;
std::once_flag g_enetOnce;
std::atomic<bool> g_enetReady{false};

// Under the lock: drains every pending ENet event into `out`.
void CollectEvents(std::vector<Event>& out) {
    if (!g_client.host) return;
    ENetEvent ev;
    while (enet_host_service(g_client.host, &ev, 0) > 0) {
        // Read anew for each event, before the switch changes it: if a connect and a disconnect
        // arrive in one drain, the second is reported as Disconnect and not as ConnectFail.
        const bool wasConnecting = g_client.state.load() == RAKNET_STATUS_CONNECTING;
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                g_client.state = RAKNET_STATUS_CONNECTED;
                out.push_back({Event::Connect, 0, nullptr});
                break;
            case ENET_EVENT_TYPE_RECEIVE: out.push_back({Event::Read, 0, ev.packet}); break;
            case ENET_EVENT_TYPE_DISCONNECT:
                g_client.peer = nullptr;
                // ENet reports a failed attempt as a disconnect as well; the state tells the two
                // apart.
                if (wasConnecting) {
                    g_client.state = RAKNET_STATUS_CONNECT_FAIL;
                    out.push_back({Event::ConnectFail, RAKNET_ERROR_REFUSED, nullptr});
                } else {
                    g_client.state = RAKNET_STATUS_DISCONNECT;
                    // ENet passes on the number the other side gave when it closed, and 0 after a
                    // timeout, so only a non-zero number is reported as a close by the server.
                    const std::int32_t error = g_client.localClose ? RAKNET_ERROR_LOCAL
                                               : ev.data != 0      ? RAKNET_ERROR_CLOSED
                                                                   : RAKNET_ERROR_LOST;
                    out.push_back({Event::Disconnect, error, nullptr});
                }
                g_client.localClose = false;
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
}

// Without the lock: the callbacks, then the packets go back to ENet.
bool Current(unsigned generation) {
    // The stop flag alone is not enough: Raknet_Init clears it for the new thread, and an older
    // thread still inside a callback would then go on. Its generation no longer matches, for
    // example 3 against 4, so it ends.
    return !g_client.stop.load(std::memory_order_acquire) &&
           g_client.generation.load(std::memory_order_acquire) == generation;
}

void Deliver(std::vector<Event>& events, unsigned generation) {
    for (Event& e : events) {
        // Asked before each event because the callback before it may have disposed or restarted
        // the client. The remaining packets are still destroyed, or they would leak.
        if (!Current(generation)) {
            if (e.packet) enet_packet_destroy(e.packet);
            continue;
        }
        switch (e.kind) {
            case Event::Read: {
                const auto* data = static_cast<const std::uint8_t*>(e.packet->data);
                const auto length = static_cast<std::uint32_t>(e.packet->dataLength);
                // The id as the frame's head gives it; a packet shorter than a head has none.
                const std::uint16_t type = Halvex::PeekFrameId(data, length);
                // The data lies inside the packet, which is destroyed right after, so the callback
                // must copy what it wants to keep.
                if (g_client.onRead) g_client.onRead(data, length, type);
                enet_packet_destroy(e.packet);
                break;
            }
            case Event::Connect:
                if (g_client.onConnect) g_client.onConnect();
                break;
            case Event::ConnectFail:
                if (g_client.onConnectFail) g_client.onConnectFail(e.error);
                break;
            case Event::Disconnect:
                if (g_client.onDisConnect) g_client.onDisConnect(e.error);
                break;
        }
    }
    events.clear();
}

void ServiceLoop(unsigned generation) {
    std::vector<Event> events;
    while (Current(generation)) {
        ENetSocket socket;
        {
            std::lock_guard lock(g_client.mutex);
            if (!g_client.host || !Current(generation)) break;
            // Copied so that the wait below needs no lock. The socket stays open meanwhile,
            // because Shutdown joins this thread before it destroys the host.
            socket = g_client.host->socket;
        }
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        // Gives up after kWaitMillis, and the host is serviced either way, since that is where
        // ENet does its resends and notices a silent peer.
        enet_socket_wait(socket, &condition, kWaitMillis);
        {
            std::lock_guard lock(g_client.mutex);
            if (!Current(generation)) break;
            CollectEvents(events);
        }
        Deliver(events, generation);
    }
    for (Event& e : events)
        if (e.packet) enet_packet_destroy(e.packet);
}

// Stops the thread and frees the host. Called with no lock held.
void Shutdown() {
    g_client.stop.store(true, std::memory_order_release);
    std::thread thread;
    {
        // The handle is moved out under the lock, but the join happens outside it: ServiceLoop
        // takes the same mutex and could not finish otherwise.
        std::lock_guard lock(g_client.mutex);
        thread = std::move(g_client.thread);
    }
    if (thread.joinable()) {
        // Disposing from inside a callback: the thread ends by itself once the callback returns,
        // and delivers nothing more (the stop flag is checked before every callback).
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    std::lock_guard lock(g_client.mutex);
    if (g_client.peer) {
        // Tells the server at once and resets the peer without an event, so onDisConnect is not
        // called for a dispose.
        enet_peer_disconnect_now(g_client.peer, 0);
        g_client.peer = nullptr;
    }
    if (g_client.host) {
        enet_host_destroy(g_client.host);
        g_client.host = nullptr;
    }
    g_client.onRead = nullptr;
    g_client.onConnect = nullptr;
    g_client.onConnectFail = nullptr;
    g_client.onDisConnect = nullptr;
    g_client.state = RAKNET_STATUS_NONE;
}

}  // namespace

namespace halvex::transport {

bool SendToServer(const std::uint8_t* frame, std::uint32_t length) {
    if (!frame || length == 0) return false;
    std::lock_guard lock(g_client.mutex);
    if (!g_client.peer || g_client.state.load() != RAKNET_STATUS_CONNECTED) return false;
    // ENet copies the frame here, so the caller may reuse its buffer. Once enet_peer_send succeeds
    // ENet owns the packet; after a failure it must be destroyed here.
    ENetPacket* packet = enet_packet_create(frame, length, ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return false;
    if (enet_peer_send(g_client.peer, 0, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    enet_host_flush(g_client.host);
    return true;
}

bool IsConnected() { return g_client.state.load() == RAKNET_STATUS_CONNECTED; }

}  // namespace halvex::transport

extern "C" {

HALVEX_API int32_t Raknet_Init(HandleReadCallBack cbHandleRead, OnConnectCallBack cbOnConnect,
                               OnConnectFailCallBack cbOnConnectFail, OnDisConnectCallBack cbOnDisConnect,
                               int32_t bThread, int32_t ipv6) {
    // Runs once per process; a failed start is not tried again, and later calls then return 0 too.
    std::call_once(g_enetOnce, [] {
        if (enet_initialize() == 0) g_enetReady = true;
    });
    if (!g_enetReady) {
        Log("Raknet_Init: the network layer did not start");
        return 0;
    }
    Shutdown();
    if (ipv6) {
        Log("Raknet_Init: IPv6 is not supported by this transport");
        return 0;
    }
    std::lock_guard lock(g_client.mutex);
    g_client.host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!g_client.host) {
        Log("Raknet_Init: no client host");
        return 0;
    }
    g_client.onRead = cbHandleRead;
    g_client.onConnect = cbOnConnect;
    g_client.onConnectFail = cbOnConnectFail;
    g_client.onDisConnect = cbOnDisConnect;
    g_client.threaded = bThread != 0;
    g_client.localClose = false;
    // Raised before stop is cleared: in the other order, an older thread could find stop false and
    // its own generation still current, and go on.
    const unsigned generation = g_client.generation.fetch_add(1) + 1;
    g_client.stop = false;
    if (g_client.threaded) {
        // The new thread's first lock waits until this function returns, so it finds everything
        // set.
        g_client.thread = std::thread(ServiceLoop, generation);
    }
    return 1;
}

// 1 means the attempt has begun; its outcome comes later through onConnect or onConnectFail.
HALVEX_API int32_t Raknet_Connect(const char* host, uint32_t port) {
    if (!host || port == 0 || port > 65535) {
        Log("Raknet_Connect: no address");
        return 0;
    }
    if (std::strchr(host, ':')) {
        Log("Raknet_Connect: IPv6 address refused: ", host);
        return 0;
    }
    std::lock_guard lock(g_client.mutex);
    if (!g_client.host) {
        Log("Raknet_Connect: not initialised");
        return 0;
    }
    if (g_client.peer) {
        Log("Raknet_Connect: an attempt or link already exists");
        return 0;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, host) != 0) {
        Log("Raknet_Connect: not a numeric IPv4 address: ", host);
        return 0;
    }
    address.port = static_cast<enet_uint16>(port);
    g_client.peer = enet_host_connect(g_client.host, &address, kChannels, 0);
    if (!g_client.peer) {
        Log("Raknet_Connect: no peer");
        return 0;
    }
    enet_peer_timeout(g_client.peer, 0, kConnectTimeoutMillis, kPeerTimeoutMillis);
    // Set under the lock before an event can be collected, so that CollectEvents finds CONNECTING
    // when the attempt fails.
    g_client.state = RAKNET_STATUS_CONNECTING;
    enet_host_flush(g_client.host);
    return 1;
}

HALVEX_API int32_t Raknet_GetConnectState(void) { return g_client.state.load(); }

// Type 2 and above goes reliably on channel 0, the same as SendToServer; type 1 and below goes
// unreliably on channel 1. Without a standing link the message is dropped silently.
HALVEX_API void Raknet_SendMsg(const uint8_t* data, uint32_t length, int16_t type) {
    if (!data || length == 0) return;
    std::lock_guard lock(g_client.mutex);
    if (!g_client.peer || g_client.state.load() != RAKNET_STATUS_CONNECTED) return;
    const enet_uint32 flags = type >= 2 ? ENET_PACKET_FLAG_RELIABLE : 0;
    // Unreliable sends go on their own channel, so they never hold up the ordered one.
    const enet_uint8 channel = type >= 2 ? 0 : 1;
    ENetPacket* packet = enet_packet_create(data, length, flags);
    if (!packet) return;
    if (enet_peer_send(g_client.peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
        return;
    }
    enet_host_flush(g_client.host);
}

// For a standing link this only asks for the close; peer and state change when the DISCONNECT
// event is collected.
HALVEX_API void Raknet_Disconnect(void) {
    std::lock_guard lock(g_client.mutex);
    if (!g_client.peer) return;
    g_client.localClose = true;
    enet_peer_disconnect(g_client.peer, 0);
    enet_host_flush(g_client.host);
}

// Does nothing while a service thread is in use, so callbacks do not come from two threads. The
// generation is taken together with the events, so a dispose in one callback stops the rest.
HALVEX_API void Raknet_UpdateMsg(void) {
    std::vector<Event> events;
    unsigned generation;
    {
        std::lock_guard lock(g_client.mutex);
        if (g_client.threaded || !g_client.host) return;
        generation = g_client.generation.load();
        CollectEvents(events);
    }
    Deliver(events, generation);
}

HALVEX_API void Raknet_Dispose(void) { Shutdown(); }

}  // extern "C"
