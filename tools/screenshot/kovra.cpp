// Renders the finder's dialogs for a look at the result: the main window with
// devices listed and one selected, the Setup dialog, the progress line and the
// About box. Loads no search library: a made-up one answers at once.
//
// Usage: kovra_screenshot [QT OPTIONS] MAIN.png [ROWS]
//   MAIN.png gets the main window with ROWS devices (default 14);
//   MAIN-setup.png, MAIN-progress.png and MAIN-about.png the others. Runs on any Qt platform
//   (offscreen, or an X server such as xvfb-run).

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/qt/QtDispatcher.h"
#include "common/qt/UserPrompts.h"
#include "finder/app/qt/AboutBox.h"
#include "finder/app/qt/MainDialog.h"
#include "finder/qt/FinderFonts.h"
#include "finder/qt/ProgressDialog.h"
#include "finder/setup/qt/SetupDialog.h"

namespace {

/// Searches find the same made-up devices; the search after the Setup dialog
/// closes is held until released, so that its progress line can be photographed.
class ShowcaseLibrary final : public finder::binding::SearchLibrary {
public:
    ShowcaseLibrary(common::Dispatcher& dispatcher, int rows) : m_dispatcher(dispatcher) {
        const char* names[] = {"Lobby Cam",
                               "Parking North",
                               "Caf\xC3\xA9 Entr\xC3\xA9"
                               "e",
                               "Warehouse 2",
                               "\xE5\xA4\xA7\xE9\x96\x80 Gate",
                               "NVR Main",
                               "Stair B",
                               "Dock 7"};
        const char* places[] = {"Floor 1", "Outside", "Front", "Hall B", "North", "Rack 3"};
        for (int i = 0; i < rows; ++i) {
            kovra::RecordFields r;
            const auto last = static_cast<std::uint8_t>(20 + i * 3);
            const auto high = static_cast<std::uint8_t>(i / 64);
            r.mac = {0x00, 0x1a, 0x2b, 0x3c, high, last};
            r.ip = {192, 168, static_cast<std::uint8_t>(1 + high), last};
            r.subnetMask = {255, 255, 255, 0};
            r.gateway = {192, 168, 1, 1};
            r.dns1 = {192, 168, 1, 1};
            r.dns2 = {8, 8, 8, 8};
            r.httpPort = i % 4 == 0 ? 8080 : 80;
            r.rtspPort = 554;
            kovra::writeText(r.deviceName, names[i % 8]);
            kovra::writeText(r.deviceLocation, places[i % 6]);
            kovra::writeText(r.firmwareVersion, i % 3 ? "v2.4.1b" : "v1.0.7");
            kovra::writeText(r.model, i % 2 ? "IPC-B" : "IPC-A");
            m_array.push_back(kovra::toC(r));
        }
    }

    bool holdNextSearch = false;
    std::function<void()> release;

    void setDuration(int) override {}
    int search(const finder::binding::RequesterToken& requester,
               finder::binding::SearchDoneFn done) override {
        auto finish = [this, alive = requester.watch(), done = std::move(done)] {
            if (!alive.expired()) done(lastResults());
        };
        if (holdNextSearch) {
            holdNextSearch = false;
            release = std::move(finish);
        } else {
            m_dispatcher.post(std::move(finish));
        }
        return KOVRA_SEARCH_STARTED;
    }
    finder::binding::SearchResults lastResults() const override {
        return {m_array.data(), static_cast<std::int32_t>(m_array.size())};
    }
    void setup(const kovra::RecordFields&, const finder::binding::RequesterToken&,
               finder::binding::SetupDoneFn) override {}
    bool setCredentials(std::string_view, std::string_view) override { return false; }
    void destroy() override {}

private:
    common::Dispatcher& m_dispatcher;
    std::vector<DeviceRecord> m_array;
};

QString sibling(const QString& path, const char* suffix) {
    return QString(path).replace(
        QStringLiteral(".png"),
        QStringLiteral("-") + QLatin1StringView(suffix) + QStringLiteral(".png"));
}

/// Runs fn once a modal window other than `not` is on screen.
void whenModal(QWidget* skip, std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, skip, fn] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == skip || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        fn(modal);
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv) {
    // Qt takes its own options (-style Adwaita-Dark, ...) out of argv first.
    QApplication application(argc, argv);
    const int rows = argc == 3 ? std::atoi(argv[2]) : 14;
    if (argc < 2 || argc > 3 || rows < 1 || rows > 10000) {
        std::fprintf(stderr, "usage: kovra_screenshot [QT OPTIONS] MAIN.png [ROWS]\n");
        return 2;
    }
    finder::qt::installFontSubstitutes();
    const QString path = QString::fromLocal8Bit(argv[1]);

    QObject dispatchContext;
    common::qt::QtDispatcher dispatcher(dispatchContext);
    ShowcaseLibrary library(dispatcher, rows);
    common::qt::SilentPrompts prompts;
    finder::app::qt::MainDialog dialog(library, prompts);
    dialog.show();
    QTableWidget& list = *dialog.list();
    if (!QTest::qWaitFor([&] { return list.rowCount() == rows; }, 10000)) return 1;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(2, 1)).center());
    QTest::qWait(200);
    bool ok = dialog.grab().save(path);

    whenModal(nullptr, [&](QWidget* setup) {
        static_cast<QLineEdit*>(dialog.setupDialog()->field(finder::setup::SetupField::UserName))
            ->setText(QStringLiteral("admin"));
        static_cast<QLineEdit*>(dialog.setupDialog()->field(finder::setup::SetupField::Password))
            ->setText(QStringLiteral("secret"));
        QTest::qWait(200);
        ok = setup->grab().save(sibling(path, "setup")) && ok;
        library.holdNextSearch = true;
        whenModal(setup, [&](QWidget* progress) {
            QTest::qWait(200);
            ok = progress->grab().save(sibling(path, "progress")) && ok;
            library.release();
        });
        QTest::keyClick(setup, Qt::Key_Escape);
    });
    QTest::mouseClick(dialog.button(finder::app::Button::Setup), Qt::LeftButton);

    finder::app::qt::AboutBox about(&dialog);
    about.show();
    QTest::qWait(100);
    ok = about.grab().save(sibling(path, "about")) && ok;
    std::printf("%s\n", ok ? "screenshots written" : "a screenshot could not be written");
    return ok ? 0 : 1;
}
