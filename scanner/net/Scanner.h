#pragma once
// The scanner's engine as one object graph, built the same way by the dialog
// and the command line: the sender, the command record, the device table and
// the receive engine, wired to one socket layer and one diagnostics sink.

#include <string>
#include <vector>

#include "common/Octets.h"
#include "common/net/SocketLayer.h"
#include "scanner/net/BroadcastSender.h"
#include "scanner/net/DeviceTable.h"
#include "scanner/net/Diagnostics.h"
#include "scanner/net/ReceiveEngine.h"

namespace scanner::net {

struct Scanner {
    /// interfaces: the ones to send and listen on, as the user named them;
    /// empty for every usable one.
    Scanner(common::net::SocketLayer& sockets, Diagnostics& diagnostics,
            common::Ipv4 broadcast = common::net::kLimitedBroadcast,
            const std::vector<std::string>& interfaces = {})
        : sender(sockets, diagnostics, broadcast),
          channel(sender),
          engine(sockets, diagnostics, channel, table, receiveOptions(interfaces)) {
        sender.limitToInterfaces(interfaces);
        table.setLocalAddressSource([&sockets] { return sockets.localAddresses(); });
    }
    /// The receive thread ends before the table and channel it uses go.
    ~Scanner() { engine.stop(); }

    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    static ReceiveOptions receiveOptions(const std::vector<std::string>& interfaces) {
        ReceiveOptions options;
        options.interfaceNames = interfaces;
        return options;
    }

    BroadcastSender sender;
    CommandChannel channel;
    DeviceTable table;
    ReceiveEngine engine;
};

}  // namespace scanner::net
