/*
 * Shared fixture and helpers for the dialog tests. device builds sample settings whose MAC and IP
 * both follow a small number, and hear encodes them as a status reply and hands them to the
 * DeviceTable by the same path the receive thread uses. DialogTest builds the socket layer,
 * sender, command channel, table, prompts and dialog, then shows the dialog and waits until it is
 * exposed before each test. Rows reach the dialog's model only when queued drains run, which is
 * why tests call waitForRows before touching the list.
 */
#pragma once
// A real main dialog over a real presenter and device table, sending through
// the fake socket layer, with message boxes and the browser answered from a
// script.

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <deque>
#include <memory>
#include <vector>

#include "common/net/FakeSocketLayer.h"
#include "scanner/app/qt/DeviceListModel.h"
#include "scanner/app/qt/DeviceListView.h"
#include "scanner/app/qt/MainDialog.h"
#include "scanner/net/BroadcastSender.h"
#include "scanner/net/DeviceTable.h"
#include "scanner/net/ReceiveEngine.h"
#include "scanner/protocol/DeviceSide.h"
#include "tests/scanner/support/RecordingDiagnostics.h"
#include "tests/scanner/support/SampleDevices.h"
#include "tests/support/qt/ScriptedPrompts.h"
#include "tests/support/qt/TableClicks.h"

namespace qt_testing {

// The device number sets both the last MAC byte and the last IP octet: device(20) gives
// 00:1a:2b:00:00:14 and 192.168.1.20. Because n is 8-bit, n >> 8 is always 0.
inline scanner::protocol::DeviceSettings device(
    std::uint8_t n, std::string name,
    scanner::protocol::Family family = scanner::protocol::Family::First) {
    return testing_support::SampleDevice(family)
        .mac({0x00, 0x1a, 0x2b, 0x00, static_cast<std::uint8_t>(n >> 8), n})
        .ip({192, 168, 1, n})
        .name(std::move(name));
}

/// Hands a device's reply to the table as the receive thread would.
inline void hear(scanner::net::DeviceTable& table,
                 const scanner::protocol::DeviceSettings& settings) {
    // The encoded reply and its length go through deliverDatagram exactly as a received datagram
    // would.
    const auto bytes = scanner::protocol::encodeStatusReply(settings);
    scanner::net::deliverDatagram(table, settings.family, bytes, static_cast<int>(bytes.size()));
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog gets the table, the channel, a callable that always returns true, and the
        // scripted prompts, which record boxes and URLs instead of showing them.
        dialog = std::make_unique<scanner::app::qt::MainDialog>(
            table, channel, [] { return true; }, prompts);
        dialog->show();
        // Clicks and focus are only meaningful on an exposed window; a failed assertion here stops
        // the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    scanner::app::qt::DeviceListView& list() const { return *dialog->deviceList(); }
    scanner::app::qt::DeviceListModel& model() const { return *dialog->listModel(); }

    /// Lets queued drains run until the list shows count rows.
    bool waitForRows(int count) {
        // Processes events while polling for up to 5000 ms, so the queued table-to-model drains
        // can run; returns false on timeout.
        return QTest::qWaitFor([&] { return model().rowCount() == count; }, 5000);
    }

    QString shown(int row, int column) const {
        return model().index(row, column).data().toString();
    }

    QPoint rowPoint(int row) const { return qt_testing::rowPoint(list(), row); }
    void clickRow(int row) { qt_testing::clickRow(list(), row); }
    void clickHeader(int column) { qt_testing::clickHeader(list(), column); }

    // Counts every datagram the fake layer has recorded; tests read it before an action and
    // compare afterwards.
    std::size_t sentCount() const { return sockets.sent().size(); }

    // Members are built in declaration order, so the sender is made after the sockets and
    // diagnostics it refers to, and the channel after the sender. The dialog is declared last, so
    // it is destroyed first.
    testing_support::FakeSocketLayer sockets;
    testing_support::RecordingDiagnostics diagnostics;
    scanner::net::BroadcastSender sender{sockets, diagnostics};
    scanner::net::CommandChannel channel{sender};
    scanner::net::DeviceTable table;
    ScriptedPrompts prompts;
    std::unique_ptr<scanner::app::qt::MainDialog> dialog;
};

}  // namespace qt_testing
