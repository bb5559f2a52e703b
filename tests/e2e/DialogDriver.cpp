// Drives the real dialog, offscreen, over real sockets inside the test's "pc"
// namespace: the simulated devices must appear in the list, and a Modify made
// through the widgets must reach the device, which answers a later Search
// with its new name.
// Usage: e2e_dialog_driver EXPECTED_DEVICES NEW_NAME
// Exit 0 on success; every step it takes is printed.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "common/net/PosixSocketLayer.h"
#include "common/qt/UserPrompts.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/qt/DeviceListModel.h"
#include "scanner/app/qt/DeviceListView.h"
#include "scanner/app/qt/Fonts.h"
#include "scanner/app/qt/MainDialog.h"
#include "scanner/net/Scanner.h"

using scanner::app::Control;

namespace {

/// Answers every question with OK and remembers what was shown.
class AnsweringPrompts final : public common::qt::UserPrompts {
public:
    void message(QWidget*, const QString& text, const QString&) override { messages << text; }
    void warning(QWidget*, const QString& text, const QString&) override { messages << text; }
    void error(QWidget*, const QString& text, const QString&) override { messages << text; }
    bool okCancel(QWidget*, const QString&, const QString&) override { return true; }
    void about(QWidget*) override {}
    void openUrl(const QString&) override {}
    QStringList messages;
};

int rowWithName(const scanner::app::qt::DeviceListModel& model, const QString& name) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 1).data().toString() == name) return row;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s EXPECTED_DEVICES NEW_NAME\n", argv[0]);
        return 2;
    }
    const int expected = std::atoi(argv[1]);
    const QString newName = QString::fromLatin1(argv[2]);
    scanner::app::qt::installFontSubstitutes();

    common::net::PosixSocketLayer sockets;
    scanner::net::ConsoleDiagnostics diagnostics;
    // Built as brevik builds it.
    scanner::net::Scanner core(sockets, diagnostics);
    scanner::net::ReceiveEngine& engine = core.engine;
    AnsweringPrompts prompts;
    int result = 1;
    {
        scanner::app::qt::MainDialog dialog(
            core.table, core.channel,
            [&] {
                return engine.start(
                    scanner::net::ReceiveEngine::StartPlan::dialog([](int) { std::_Exit(3); }));
            },
            prompts);
        dialog.show();
        auto& model = *dialog.listModel();
        auto& list = *dialog.deviceList();

        const bool found = QTest::qWaitFor([&] { return model.rowCount() >= expected; }, 5000);
        std::printf("devices listed: %d of %d\n", model.rowCount(), expected);
        if (found) {
            // Click the first row, as a user would, and rename that device.
            const QPoint point = list.visualRect(model.index(0, 1)).center();
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, point);
            auto* name = qobject_cast<QLineEdit*>(dialog.control(Control::DeviceName));
            auto* mac = qobject_cast<QLineEdit*>(dialog.control(Control::MacAddress));
            std::printf("selected %s (%s)\n", qPrintable(name->text()), qPrintable(mac->text()));
            name->setText(newName);
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(Control::ModifyButton)),
                              Qt::LeftButton);
            const QString notice = QString::fromLatin1(scanner::app::uiTexts().rebootNotice);
            std::printf("after Modify: %s\n",
                        prompts.messages.contains(notice) ? "reboot notice shown" : "no notice");

            // The device is silent while it restarts; Search until it answers.
            bool renamed = false;
            for (int attempt = 0; attempt < 20 && !renamed; ++attempt) {
                renamed = QTest::qWaitFor([&] { return rowWithName(model, newName) >= 0; }, 500);
                if (!renamed)
                    QTest::mouseClick(
                        qobject_cast<QPushButton*>(dialog.control(Control::SearchButton)),
                        Qt::LeftButton);
            }
            std::printf("device answers as \"%s\": %s\n", qPrintable(newName),
                        renamed ? "yes" : "no");
            result = renamed && prompts.messages.contains(notice) ? 0 : 1;
        }
        engine.stop();
    }
    return result;
}
