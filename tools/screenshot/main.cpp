// Renders the scanner's dialog with devices listed and one selected, and its
// About box, for a look at the result. Sends nothing: the dialog runs over the
// fake socket layer and hears made-up replies.
//
// Usage: brevik_screenshot [QT OPTIONS] DIALOG.png [SCREEN.png]
//   DIALOG.png gets the dialog and DIALOG-about.png the About box; SCREEN.png,
//   when given, the whole screen through ImageMagick's import (needs an X
//   server, e.g. under xvfb-run).

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <string>

#include "common/net/FakeSocketLayer.h"
#include "common/qt/UserPrompts.h"
#include "scanner/app/qt/AboutBox.h"
#include "scanner/app/qt/DeviceListModel.h"
#include "scanner/app/qt/DeviceListView.h"
#include "scanner/app/qt/Fonts.h"
#include "scanner/app/qt/MainDialog.h"
#include "scanner/net/BroadcastSender.h"
#include "scanner/net/DeviceTable.h"
#include "scanner/net/ReceiveEngine.h"
#include "scanner/protocol/DeviceSide.h"

namespace {

using scanner::protocol::DeviceSettings;
using scanner::protocol::Family;

class QuietDiagnostics final : public scanner::net::Diagnostics {
public:
    void print(const std::string&) override {}
    void messageBox(const std::string&) override {}
};

void hear(scanner::net::DeviceTable& table, const DeviceSettings& settings) {
    const auto bytes = scanner::protocol::encodeStatusReply(settings);
    scanner::net::deliverDatagram(table, settings.family, bytes, static_cast<int>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt takes its own options (-style Adwaita-Dark, ...) out of argv first.
    QApplication application(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: brevik_screenshot [QT OPTIONS] DIALOG.png [SCREEN.png]\n");
        return 2;
    }
    scanner::app::qt::installFontSubstitutes();
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString screen = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();

    testing_support::FakeSocketLayer sockets;
    QuietDiagnostics diagnostics;
    scanner::net::BroadcastSender sender(sockets, diagnostics);
    scanner::net::CommandChannel channel(sender);
    scanner::net::DeviceTable table;
    common::qt::SilentPrompts prompts;
    scanner::app::qt::MainDialog dialog(
        table, channel, [] { return true; }, prompts);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return 1;

    // Names whose l, 1 and I must be told apart at a glance.
    const char* names[] = {"Lobby-Cam", "Hall-c143", "IPCAM-4022", "Warehouse 2",
                           "Gate Il1l", "NVR-Main",  "Stair B",    "Caf\xe9 Dock 7"};
    for (std::uint8_t i = 0; i < 24; ++i) {
        const auto n = static_cast<std::uint8_t>(10 + i * 7);
        DeviceSettings settings;
        settings.family = i % 3 == 2 ? Family::Second : Family::First;
        settings.mac = {0x00, 0x1a, 0x2b, 0x00, 0x00, n};
        settings.ip = {192, 168, 1, n};
        settings.mask = {255, 255, 255, 0};
        settings.gateway = {192, 168, 1, 1};
        settings.name = names[i % 8];
        settings.httpPort = i % 4 == 0 ? 8080 : 80;
        settings.dns1 = {8, 8, 8, 8};
        settings.dns2 = {192, 168, 1, 1};
        settings.dhcp = i % 5 == 1;
        hear(table, settings);
    }
    scanner::app::qt::DeviceListModel& model = *dialog.listModel();
    if (!QTest::qWaitFor([&] { return model.rowCount() == 24; }, 5000)) return 1;
    scanner::app::qt::DeviceListView& list = *dialog.deviceList();
    const auto rowPoint = [&](int row) { return list.visualRect(model.index(row, 1)).center(); };
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseMove(list.viewport(), rowPoint(5));
    QTest::qWait(200);
    if (!dialog.grab().save(path)) return 1;

    scanner::app::qt::AboutBox about(&dialog);
    about.show();
    QTest::qWait(100);
    if (!about.grab().save(
            QString(path).replace(QStringLiteral(".png"), QStringLiteral("-about.png"))))
        return 1;
    about.hide();

    if (!screen.isEmpty()) {
        dialog.move(0, 0);
        QTest::qWait(500);
        if (QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), screen}) != 0)
            return 1;
    }
    return 0;
}
