/*
 * Builds a MainPresenter on a real BroadcastSender, CommandChannel and DeviceTable, with a fake
 * socket layer underneath and a FakeMainView on top, so tests can drive it end to end. Tests
 * encode device replies with the protocol encoders and push them into the table through
 * deliverDatagram. They then inspect the table rows or the datagrams the sockets recorded. Members
 * are built in declaration order, so the sender, channel, table and view all exist before the
 * presenter that refers to them.
 */
#pragma once
// A presenter wired to a real device table and command channel over the fake
// socket layer, with a device of each family to feed it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMainView.h"
#include "common/net/FakeSocketLayer.h"
#include "scanner/app/MainPresenter.h"
#include "scanner/net/ReceiveEngine.h"
#include "scanner/protocol/DeviceSide.h"
#include "tests/scanner/support/RecordingDiagnostics.h"
#include "tests/scanner/support/SampleDevices.h"

namespace scanner::app::testing {

using common::Ipv4;
using protocol::DeviceSettings;
using protocol::Family;

// A first-family sample device with both DNS servers set explicitly.
inline DeviceSettings firstFamilyCamera() {
    return testing_support::SampleDevice(Family::First).dns({8, 8, 8, 8}, {8, 8, 4, 4});
}

inline DeviceSettings secondFamilyRecorder() {
    return testing_support::SampleDevice(Family::Second)
        .mac({0x00, 0x11, 0x22, 0x33, 0x44, 0x55})
        .ip({10, 0, 0, 5})
        .mask({255, 0, 0, 0})
        .gateway({10, 0, 0, 1})
        .name("QZ-NVR")
        .port(81)
        .dhcp(true);
}

class PresenterFixture : public ::testing::Test {
protected:
    // The init list relies on sockets and diagnostics being declared before sender, and sender
    // before channel; onInitDialog runs only after every member, including presenter, is
    // constructed.
    PresenterFixture() : sender(sockets, diagnostics), channel(sender) {
        // Nothing started: tests feed the table themselves.
        presenter.onInitDialog();
    }

    /// A first-family status reply of the given length.
    void feedFirst(const DeviceSettings& device, std::size_t length = 70) {
        // The length is passed straight to the encoder, so a test can ask for a shorter or longer
        // reply than the default 70.
        const auto bytes =
            protocol::encodeFirstFamilyReply(device, protocol::ReplyKind::Status, length);
        scanner::net::deliverDatagram(table, scanner::protocol::Family::First, bytes,
                                      static_cast<int>(bytes.size()));
    }
    // ipModeByte is forwarded unchanged to encodeSecondFamilyReply.
    void feedSecond(const DeviceSettings& device, std::size_t length = 62,
                    std::optional<std::uint8_t> ipModeByte = {}) {
        const auto bytes = protocol::encodeSecondFamilyReply(device, length, ipModeByte);
        scanner::net::deliverDatagram(table, scanner::protocol::Family::Second, bytes,
                                      static_cast<int>(bytes.size()));
    }
    // The row number is sent as decimal text, e.g. 3 becomes "3".
    void click(int number) { presenter.onListClick(std::to_string(number)); }

    std::vector<testing_support::SentDatagram> sent() const { return sockets.sent(); }
    // Reads column 1 of every row inside withRows, copying the texts out so nothing refers to the
    // rows afterwards.
    std::vector<std::string> rowNames() {
        return table.withRows([](const net::DeviceRows& rows) {
            std::vector<std::string> names;
            for (int i = 0; i < rows.count(); ++i) names.push_back(rows.text(i, 1));
            return names;
        });
    }
    int rowCount() {
        return table.withRows([](const net::DeviceRows& rows) { return rows.count(); });
    }

    testing_support::FakeSocketLayer sockets;
    testing_support::RecordingDiagnostics diagnostics;
    net::BroadcastSender sender;
    net::CommandChannel channel;
    net::DeviceTable table;
    FakeMainView view;
    // Read afresh by the presenter's callback on each call, so a test can set it to false to make
    // the receive thread appear to fail.
    bool threadStarts = true;
    // Declared last so that view, table, channel and threadStarts already exist when this
    // initializer runs.
    MainPresenter presenter{view, table, channel, [this] { return threadStarts; }};
};

}  // namespace scanner::app::testing
