// The scanner's dialog with 10,000 devices: GUI-thread time for a header
// click (read, sort, re-insert, model reset, repaint), for 10,000 rows that
// arrive from another thread, for scrolling, and the memory the devices take
// above the empty dialog. Runs on the offscreen platform; sends nothing
// anywhere (the socket layer below drops every datagram).

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/qt/UserPrompts.h"
#include "scanner/app/qt/DeviceListModel.h"
#include "scanner/app/qt/DeviceListView.h"
#include "scanner/app/qt/Fonts.h"
#include "scanner/app/qt/MainDialog.h"
#include "scanner/net/BroadcastSender.h"
#include "scanner/net/DeviceTable.h"
#include "scanner/net/ReceiveEngine.h"
#include "scanner/protocol/DeviceSide.h"

namespace {

using namespace scanner;

// Every measurement runs at this scale; replies() packs the index into the last three MAC octets
// and address octets, so the index must stay below 2^24 for each device to get its own MAC.
constexpr int kDevices = 10000;

/// Accepts every call and sends nothing.
class DroppingSocketLayer final : public common::net::SocketLayer {
public:
    // Every method ignores the handle it is given and reports success. sendTo claims the whole
    // datagram went out, so the sender sees no error. receive returns -1, so nothing comes in
    // through the socket path, and replies reach the table only through hear().
    common::net::SocketHandle createUdp() override { return 3; }
    int setOption(common::net::SocketHandle, common::net::SocketOption, int) override { return 0; }
    int bind(common::net::SocketHandle, const common::net::Endpoint&) override { return 0; }
    int waitReadable(std::span<const common::net::SocketHandle>, std::vector<bool>&) override {
        return 0;
    }
    int receive(common::net::SocketHandle, std::span<std::uint8_t>,
                common::net::Arrival*) override {
        return -1;
    }
    int sendTo(common::net::SocketHandle, std::span<const std::uint8_t> bytes,
               const common::net::Endpoint&, int) override {
        return static_cast<int>(bytes.size());
    }
    std::vector<common::net::NetworkInterface> interfaces() override { return {}; }
    int close(common::net::SocketHandle) override { return 0; }
    int lastError() override { return 0; }
    int errnoValue() override { return 0; }
    void sleepMs(int) override {}
    common::net::SocketHandle createWakeEvent() override { return 4; }
    void wake(common::net::SocketHandle) override {}
};

// Throws away both console text and message-box text, so nothing from the sender or channel
// appears during the run.
class SilentDiagnostics final : public net::Diagnostics {
public:
    void print(const std::string&) override {}
    void messageBox(const std::string&) override {}
};

// CPU time of the calling thread only, in milliseconds, so the receiver thread's decoding is left
// out of the GUI figures; for example tv_sec 2 and tv_nsec 500000000 give 2500.0.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Steady-clock time since the clock's own epoch; only the difference between two calls means
// anything.
double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Resident set size in kB, read from the VmRSS line. stol skips the spaces after the prefix and
// stops at " kB". Returns 0 when no such line is found.
long rssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Even indices become first-family replies and odd ones second-family replies. Index 300 gives MAC
// ending 00:01:2c and address 10.0.1.44. Names come from (i * 7919) % kDevices: i=1 gives
// camera-7919 and i=2 gives camera-5838, so sorting by name is a real reorder rather than index
// order. The largest product, 9999 * 7919, still fits in an int.
std::vector<std::vector<std::uint8_t>> replies() {
    std::vector<std::vector<std::uint8_t>> all;
    all.reserve(kDevices);
    for (int i = 0; i < kDevices; ++i) {
        protocol::DeviceSettings device;
        device.family = i % 2 ? protocol::Family::Second : protocol::Family::First;
        device.mac = {0x00,
                      0x1a,
                      0x2b,
                      static_cast<std::uint8_t>(i >> 16),
                      static_cast<std::uint8_t>(i >> 8),
                      static_cast<std::uint8_t>(i)};
        device.ip = {10, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                     static_cast<std::uint8_t>(i)};
        device.mask = {255, 0, 0, 0};
        device.name = "camera-" + std::to_string((i * 7919) % kDevices);
        all.push_back(device.family == protocol::Family::First
                          ? protocol::encodeFirstFamilyReply(device, protocol::ReplyKind::Status)
                          : protocol::encodeSecondFamilyReply(device));
    }
    return all;
}

// Runs on the receiver thread and hands each reply straight to the table. Byte 0 is read without a
// check, so an empty datagram must not reach this function.
void hear(net::DeviceTable& table, const std::vector<std::uint8_t>& bytes) {
    // Family by magic: first-family replies start with "DARuv".
    if (bytes[0] == 'D')
        scanner::net::deliverDatagram(table, scanner::protocol::Family::First, bytes,
                                      static_cast<int>(bytes.size()));
    else
        scanner::net::deliverDatagram(table, scanner::protocol::Family::Second, bytes,
                                      static_cast<int>(bytes.size()));
}

// Prints "ok" only when the value is strictly below the target; a value equal to the target reads
// OVER.
void report(const char* what, double value, const char* unit, double target) {
    std::printf("%-52s %9.1f %-3s (target < %.0f %s) %s\n", what, value, unit, target, unit,
                value < target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless QT_QPA_PLATFORM is already set, in which case the
    // caller's choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::qt::installFontSubstitutes();

    // All replies are encoded before any timer starts, so encoding cost stays out of every figure.
    const auto encoded = replies();
    DroppingSocketLayer sockets;
    SilentDiagnostics diagnostics;
    net::BroadcastSender sender(sockets, diagnostics);
    net::CommandChannel channel(sender);
    net::DeviceTable table;
    common::qt::SilentPrompts prompts;
    app::qt::MainDialog dialog(
        table, channel, [] { return true; }, prompts);
    dialog.show();
    // Exits with 1 when the window is never exposed, because paint timings on an unexposed window
    // would measure nothing.
    if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
    // Lets the first paints settle before the baseline RSS; the same 100 ms wait comes before the
    // full reading, so both readings are taken alike.
    QTest::qWait(100);
    const long emptyRss = rssKb();

    // Arrivals: the receive side hands over 10,000 replies as fast as it can;
    // the GUI thread's CPU time counts every drain and repaint until all show.
    app::qt::DeviceListModel& model = *dialog.listModel();
    // Both clocks start before the receiver thread exists, so the whole hand-over and every drain
    // it causes are counted.
    const double arrivalCpu0 = threadCpuMs();
    const double arrivalWall0 = wallMs();
    std::thread receiver([&] {
        for (const auto& bytes : encoded) hear(table, bytes);
    });
    {
        // A nested event loop lets the model process its posted drains while a 5 ms timer checks
        // the row count. It quits only at exactly kDevices rows and has no time limit.
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (model.rowCount() == kDevices) loop.quit();
        });
        check.start(5);
        loop.exec();
    }
    // By the time every row is shown, the thread has delivered all replies, so this join does not
    // wait on work still to be timed.
    receiver.join();
    // A synchronous repaint, so the final paint of the full list falls inside the measured CPU
    // time.
    dialog.repaint();
    const double arrivalCpu = threadCpuMs() - arrivalCpu0;
    const double arrivalWall = wallMs() - arrivalWall0;
    QTest::qWait(100);
    const long fullRss = rssKb();

    // Header clicks, alternating directions, each repainted before it counts as done.
    QHeaderView* header = dialog.deviceList()->horizontalHeader();
    std::vector<double> clicks;
    for (int i = 0; i < 6; ++i) {
        // Alternates columns 1 and 2 (i=0 gives 1, i=1 gives 2, i=2 gives 1), so each click
        // reorders by a different key than the one before.
        const int column = 1 + i % 2;
        // Clicks the middle of the section, away from its resize edges.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        const double t0 = threadCpuMs();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        dialog.repaint();
        clicks.push_back(threadCpuMs() - t0);
    }
    // After sorting, back() is the worst click and index 3 of the six is the upper of the two
    // middle values, reported as the median.
    std::sort(clicks.begin(), clicks.end());

    // Scrolling: page by page from top to bottom, each page painted.
    QScrollBar* bar = dialog.deviceList()->verticalScrollBar();
    bar->setValue(0);
    int pages = 0;
    const double scroll0 = threadCpuMs();
    // Pages down until the bar reaches its maximum; the page-step action clamps at the maximum, so
    // the loop ends.
    while (bar->value() < bar->maximum()) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        dialog.deviceList()->viewport()->repaint();
        ++pages;
    }
    // max(pages, 1) avoids dividing by zero when every row fits in one page and the maximum is 0.
    const double scrollPerPage = (threadCpuMs() - scroll0) / std::max(pages, 1);

    std::printf("bench_dialog: %d devices, offscreen\n", kDevices);
    report("arrivals: GUI-thread CPU until all rows shown", arrivalCpu, "ms", 500);
    std::printf("%-52s %9.1f ms (%d drains posted)\n", "arrivals: wall time", arrivalWall,
                model.drainsPosted());
    report("header click: GUI-thread CPU, worst of 6", clicks.back(), "ms", 100);
    std::printf("%-52s %9.1f ms\n", "header click: median", clicks[clicks.size() / 2]);
    std::printf("%-52s %9.2f ms (%d pages)\n", "scrolling: GUI-thread CPU per page", scrollPerPage,
                pages);
    // The kB difference divided by 1024 gives MB; for example 30720 kB becomes 30.0 MB.
    report("memory: RSS above the empty dialog", static_cast<double>(fullRss - emptyRss) / 1024.0,
           "MB", 50);
    return 0;
}
