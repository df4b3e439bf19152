/*
 * Turns a host text into a numeric address and tells whether it is IPv6. Literal addresses are
 * recognised first and need no lookup; other non-empty names go to the system resolver, which can
 * block the calling thread.
 */
#include "net/Socket.h"

#include "engine/EngineLogger.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace NetDriver {

bool Socket::Domain2IP(const std::string& domain, std::string& addressOut, bool& bIPv6) {
    // Both outputs are reset first, so a failure leaves an empty address and a false flag.
    addressOut.clear();
    bIPv6 = false;
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, domain.c_str(), &v4) == 1) {
        addressOut = domain;
        return true;
    }
    if (inet_pton(AF_INET6, domain.c_str(), &v6) == 1) {
        addressOut = domain;
        bIPv6 = true;
        return true;
    }
    if (domain.empty()) {
        Engine::EngineLogger::LogError("Domain2IP Error  empty host");
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the resolver from repeating each address per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(domain.c_str(), nullptr, &hints, &result);
    if (rc != 0) {
        Engine::EngineLogger::LogError("Domain2IP Error " + domain + " " + gai_strerror(rc));
        return false;
    }
    bool found = false;
    for (addrinfo* a = result; a && !found; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ai_family == AF_INET &&
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text)) {
            addressOut = text;
            found = true;
        } else if (a->ai_family == AF_INET6 &&
                   inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text)) {
            addressOut = text;
            bIPv6 = true;
            found = true;
        }
    }
    // The list belongs to the caller after a successful lookup; the address was already copied out
    // as text.
    freeaddrinfo(result);
    if (found) Engine::EngineLogger::LogWarningFormat("Domain2IP: {0} parse {1} {2}", domain, addressOut, bIPv6);
    return found;
}

}  // namespace NetDriver
