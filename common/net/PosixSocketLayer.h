/*
 * Declares the Linux implementation of SocketLayer: an override for each pure operation, plus the
 * four multicast calls that the base class fails by default. It holds no state of its own. Each
 * handle it returns is a file descriptor that the caller owns and releases through close().
 */
#pragma once

#include "common/net/SocketLayer.h"

namespace common::net {

/// SocketLayer over BSD sockets; the wake event is an eventfd.
class PosixSocketLayer final : public SocketLayer {
public:
    SocketHandle createUdp() override;
    int setOption(SocketHandle socket, SocketOption option, int value) override;
    int bind(SocketHandle socket, const Endpoint& local) override;
    int setMulticastInterface(SocketHandle socket, const Ipv4& interfaceAddress) override;
    int joinMulticast(SocketHandle socket, const Ipv4& group,
                      const Ipv4& interfaceAddress) override;
    int setMulticastLink(SocketHandle socket, int interfaceIndex) override;
    int joinMulticastOnLink(SocketHandle socket, const Ipv4& group, int interfaceIndex) override;
    // Blocks in poll with no time-out; include a wake event in the set so another thread can end
    // the wait.
    int waitReadable(std::span<const SocketHandle> set, std::vector<bool>& ready) override;
    int receive(SocketHandle socket, std::span<std::uint8_t> buffer, Arrival* arrival) override;
    int sendTo(SocketHandle socket, std::span<const std::uint8_t> bytes, const Endpoint& to,
               int interfaceIndex) override;
    int close(SocketHandle socket) override;
    int lastError() override;
    int errnoValue() override;
    void sleepMs(int milliseconds) override;
    std::vector<NetworkInterface> interfaces() override;
    // Lists every non-loopback IPv4 address, replacing the base version, which gives only one
    // address per interface.
    std::vector<LocalAddress> localAddresses() override;
    SocketHandle createWakeEvent() override;
    void wake(SocketHandle event) override;
};

}  // namespace common::net
