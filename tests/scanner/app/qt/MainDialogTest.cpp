/*
 * End-to-end tests of the main dialog on the DialogTest fixture. Devices are heard into the table,
 * the test waits for the model to show them, and then clicks and keys drive the dialog. Outgoing
 * datagrams recorded by the fake sockets are decoded to check the commands and probes sent. The
 * scripted prompts record warnings, questions, messages and opened URLs. Further tests pin down
 * layout, tab order, fonts, dialog-unit rounding, cross-thread row delivery, tooltips and CSV
 * export.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <thread>

#include "common/qt/DialogUnits.h"
#include "common/qt/Ipv4Edit.h"
#include "scanner/app/UiTexts.h"
#include "scanner/app/qt/Fonts.h"
#include "tests/scanner/app/qt/DialogTestSupport.h"

namespace {

using common::qt::Ipv4Edit;
using scanner::app::Control;
using scanner::protocol::Family;
using namespace qt_testing;

// The cast is only valid for controls that are line edits; it is used here for the name, MAC and
// HTTP port fields.
QString fieldText(const scanner::app::qt::MainDialog& dialog, Control control) {
    return static_cast<QLineEdit*>(dialog.control(control))->text();
}

TEST_F(DialogTest, OpensWithTextsColumnsAndFocusInPlace) {
    const auto& texts = scanner::app::uiTexts();
    EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(texts.windowTitle));
    EXPECT_EQ(static_cast<QPushButton*>(dialog->control(Control::SearchButton))->text(),
              QString::fromLatin1(texts.search));
    EXPECT_EQ(static_cast<QLabel*>(dialog->control(Control::HelpPanel))->text(),
              QString::fromLatin1(scanner::app::helpText()));
    // Before any row is chosen, the HTTP port field is empty.
    EXPECT_EQ(fieldText(*dialog, Control::HttpPort), QString());
    EXPECT_EQ(model().headerData(1, Qt::Horizontal).toString(),
              QString::fromLatin1(texts.nameColumn));

    // Column 0 is hidden at width 0, and the other two split the list width with fixed offsets: a
    // width of 400 gives 222 and 155.
    const int width = list().width();
    QHeaderView* header = list().horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 0);
    EXPECT_EQ(header->sectionSize(1), width / 2 + 22);
    EXPECT_EQ(header->sectionSize(2), width / 2 - 45);

    // DialogUnits converts dialog-template units to pixels using the dialog font, so the expected
    // geometry follows the font.
    const common::qt::DialogUnits units(scanner::app::qt::dialogFont());
    EXPECT_EQ(dialog->size(), units.size(383, 310));
    EXPECT_EQ(list().geometry(), units.rect(7, 28, 214, 173));

    // The IP address control is a composite widget, so the focus is checked as one of its children
    // rather than the control itself.
    EXPECT_TRUE(dialog->control(Control::IpAddress)->isAncestorOf(dialog->focusWidget()));
    // The icon comes from the SVG asset built into the program, at every size the window uses.
    EXPECT_EQ(dialog->windowIcon().availableSizes(),
              (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
}

TEST_F(DialogTest, TabVisitsEveryControlInReadingOrderAndLeavesTheList) {
    // From the first focus (the IP address) round the whole dialog once: the
    // list is one stop, not a walk through its cells, even with rows in it.
    hear(table, device(1, "Cam-1"));
    hear(table, device(2, "Cam-2"));
    ASSERT_TRUE(waitForRows(2));
    // Fifteen stops ending on IpAddress again, which shows that Tab wraps around the dialog and
    // that the list takes only one stop.
    const std::vector<Control> expected{
        Control::IpAddress,   Control::HttpPort,     Control::DeviceName,   Control::SubnetMask,
        Control::Dns1,        Control::MacAddress,   Control::Gateway,      Control::Dns2,
        Control::DeviceList,  Control::SearchButton, Control::ModifyButton, Control::ExitButton,
        Control::StaticRadio, Control::DhcpRadio,    Control::IpAddress};
    std::vector<Control> visited;
    // Scans the Control values from 0 up to DeviceList for the widget that is the focus or
    // contains it, so it can name only controls numbered no higher than DeviceList.
    const auto owner = [&](QWidget* focus) {
        for (int c = 0; c <= static_cast<int>(Control::DeviceList); ++c) {
            QWidget* widget = dialog->control(static_cast<Control>(c));
            if (widget == focus || widget->isAncestorOf(focus)) return static_cast<Control>(c);
        }
        ADD_FAILURE() << "focus on an unexpected widget";
        // ListTitle never appears in expected, so a stray focus also makes the final comparison
        // fail.
        return Control::ListTitle;
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The owner is recorded before each Tab, so visited[0] is the focus the dialog opened
        // with.
        visited.push_back(owner(dialog->focusWidget()));
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
}

// The second device gets its own port and MAC, so the fields can be checked against values that
// differ from the helper's defaults.
TEST_F(DialogTest, ClickOnARowFillsTheFieldsAndEmptySpaceChangesNothing) {
    auto first = device(20, "Lobby");
    first.httpPort = 8080;
    first.mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    hear(table, device(10, "Door"));
    hear(table, first);
    ASSERT_TRUE(waitForRows(2));

    clickRow(1);
    EXPECT_EQ(fieldText(*dialog, Control::DeviceName), QStringLiteral("Lobby"));
    EXPECT_EQ(fieldText(*dialog, Control::MacAddress), QStringLiteral("00:1a:2b:3c:4d:5e"));
    EXPECT_EQ(fieldText(*dialog, Control::HttpPort), QStringLiteral("8080"));
    // The IP field shows the device's helper-derived address, 192.168.1.20.
    EXPECT_EQ(dialog->view().address(Control::IpAddress), (common::Ipv4{192, 168, 1, 20}));

    // Below the last row: nothing under the pointer, the fields stay.
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {},
                      QPoint(rowPoint(1).x(), list().viewport()->height() - 3));
    // The click lands 3 pixels above the bottom of the viewport, below the last row, so no row is
    // hit and the fields must keep Lobby.
    EXPECT_EQ(fieldText(*dialog, Control::DeviceName), QStringLiteral("Lobby"));

    // Hovering over another row neither selects it nor changes the fields.
    QTest::mouseMove(list().viewport(), rowPoint(0));
    // Moving the pointer alone must not change the selection or the fields.
    EXPECT_EQ(fieldText(*dialog, Control::DeviceName), QStringLiteral("Lobby"));
}

TEST_F(DialogTest, KeyboardMovesSelectTheHighlightedDeviceForModify) {
    for (std::uint8_t n = 1; n <= 3; ++n) hear(table, device(n, "Cam-" + std::to_string(n)));
    ASSERT_TRUE(waitForRows(3));
    clickRow(0);
    list().setFocus();
    QTest::keyClick(&list(), Qt::Key_Down);
    QTest::keyClick(&list(), Qt::Key_Down);
    // The name is read from the row the list reports as current rather than assumed: two Down
    // presses from row 0 reach row 2.
    const QString highlighted = shown(list().currentIndex().row(), 1);
    EXPECT_EQ(highlighted, QStringLiteral("Cam-3"));
    EXPECT_EQ(fieldText(*dialog, Control::DeviceName), highlighted);

    // Ctrl+Up moves the cursor without highlighting: the fields stay.
    QTest::keyClick(&list(), Qt::Key_Up, Qt::ControlModifier);
    // Ctrl+Up moves only the current index, so the fields must still show the highlighted device.
    EXPECT_EQ(fieldText(*dialog, Control::DeviceName), highlighted);

    static_cast<QLineEdit*>(dialog->control(Control::DeviceName))
        ->setText(QStringLiteral("Renamed"));
    const std::size_t before = sentCount();
    QTest::mouseClick(dialog->control(Control::ModifyButton), Qt::LeftButton);
    const auto sent = sockets.sent();
    ASSERT_GT(sent.size(), before);
    // The first datagram after the click must be a command rather than a probe, carrying the new
    // name and device 3's MAC; device(3, "") has that MAC because the MAC depends only on the
    // number.
    const auto command = scanner::protocol::decodeCommand(Family::First, sent[before].bytes);
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->probe);
    EXPECT_EQ(command->name, "Renamed");
    EXPECT_EQ(command->mac, device(3, "").mac);
}

TEST_F(DialogTest, EnterOnARowOpensItsPageAndTheListHasTheMenu) {
    auto camera = device(5, "Gate");
    camera.httpPort = 8080;
    hear(table, device(4, "Door"));
    hear(table, camera);
    ASSERT_TRUE(waitForRows(2));
    list().setFocus();
    QTest::keyClick(&list(), Qt::Key_Down);  // the first row
    QTest::keyClick(&list(), Qt::Key_Down);
    QTest::keyClick(&list(), Qt::Key_Return);
    EXPECT_EQ(prompts.urls, std::vector<QString>{QStringLiteral("http://192.168.1.5:8080")});
    EXPECT_TRUE(dialog->isVisible());

    // Right-click on the list: the dialog's menu with About and Save.
    QStringList offered;
    // The zero-delay timer runs only once events are processed again. If a popup is open by then,
    // it collects the popup's action texts and closes it.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            for (QAction* action : popup->actions()) offered << action->text();
            popup->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, rowPoint(0),
                            list().viewport()->mapToGlobal(rowPoint(0)));
    QApplication::sendEvent(list().viewport(), &event);
    EXPECT_TRUE(offered.contains(dialog->saveCsvAction()->text()))
        << offered.join(u'|').toStdString();
    EXPECT_TRUE(offered.contains(dialog->aboutAction()->text()));
}

// Each address field is checked at its first and last part, since either can take the focus and a
// screen reader reads the name from it.
TEST_F(DialogTest, FieldsAreNamedAfterTheirLabels) {
    const std::pair<Control, const char*> fields[] = {{Control::IpAddress, "IP Address"},
                                                      {Control::SubnetMask, "Subnet Mask"},
                                                      {Control::Gateway, "Gateway"},
                                                      {Control::Dns1, "DNS 1"},
                                                      {Control::Dns2, "DNS 2"}};
    for (const auto& [field, name] : fields) {
        Ipv4Edit* edit = dialog->addressField(field);
        // The part that takes the focus carries the name a screen reader reads.
        EXPECT_EQ(edit->part(0)->accessibleName(), QString::fromLatin1(name));
        EXPECT_EQ(edit->part(3)->accessibleName(), QString::fromLatin1(name));
    }
    // The label for each plain field must have that field as its buddy, so the label's shortcut
    // moves the focus there.
    for (Control field : {Control::DeviceName, Control::HttpPort, Control::MacAddress}) {
        const auto* label = qobject_cast<QLabel*>(
            dialog->control(field == Control::DeviceName ? Control::NameLabel
                            : field == Control::HttpPort ? Control::PortLabel
                                                         : Control::MacLabel));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), dialog->control(field));
    }
}

TEST_F(DialogTest, SearchClearsListAndFieldsAndSendsBothProbes) {
    hear(table, device(10, "Door"));
    ASSERT_TRUE(waitForRows(1));
    clickRow(0);
    ASSERT_FALSE(fieldText(*dialog, Control::DeviceName).isEmpty());
    const std::size_t before = sentCount();

    QTest::mouseClick(dialog->control(Control::SearchButton), Qt::LeftButton);

    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(fieldText(*dialog, Control::DeviceName), QString());
    EXPECT_EQ(fieldText(*dialog, Control::MacAddress), QString());
    EXPECT_TRUE(dialog->addressField(Control::IpAddress)->isBlank());
    const auto sent = sockets.sent();
    // A search sends exactly two probes, the first to port 4022 and then one to port 4000, after
    // clearing the list and every field.
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(sent[before].to.port, 4022);
    EXPECT_EQ(sent[before + 1].to.port, 4000);
}

TEST_F(DialogTest, HeaderClicksReorderTheListBothWays) {
    std::uint8_t n = 1;
    for (const char* name : {"ABC", "abc", "Abd"}) hear(table, device(n++, name));
    ASSERT_TRUE(waitForRows(3));

    clickHeader(1);
    // The first click gives the names in descending character-code order: 'a' (0x61) sorts above
    // 'A' (0x41), and within "A..." 'b' (0x62) above 'B' (0x42). The second click reverses it.
    EXPECT_EQ((QStringList{shown(0, 1), shown(1, 1), shown(2, 1)}),
              (QStringList{QStringLiteral("abc"), QStringLiteral("Abd"), QStringLiteral("ABC")}));
    clickHeader(1);
    EXPECT_EQ((QStringList{shown(0, 1), shown(1, 1), shown(2, 1)}),
              (QStringList{QStringLiteral("ABC"), QStringLiteral("Abd"), QStringLiteral("abc")}));
}

TEST_F(DialogTest, DoubleClickOpensTheClickedDevicesPage) {
    auto camera = device(5, "Gate");
    camera.ip = {10, 0, 0, 5};
    camera.httpPort = 81;
    hear(table, camera);
    ASSERT_TRUE(waitForRows(1));

    // A double-click as the platform delivers it: a click, then the second press and release.
    clickRow(0);
    // A click followed by a double-click press and a release reproduces the event order of a real
    // double-click.
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, rowPoint(0));
    QTest::mouseRelease(list().viewport(), Qt::LeftButton, {}, rowPoint(0));
    EXPECT_EQ(prompts.urls, std::vector<QString>{QStringLiteral("http://10.0.0.5:81")});
}

TEST_F(DialogTest, ModifyAsksAboutTheGatewayAndSendsOnlyWhenTold) {
    hear(table, device(20, "Lobby"));
    ASSERT_TRUE(waitForRows(1));
    clickRow(0);
    dialog->addressField(Control::Gateway)->setAddress({192, 168, 2, 1});
    const std::size_t before = sentCount();

    // Answering no to the gateway question must send nothing and show no message; the question has
    // no owner widget.
    prompts.answers = {false};
    QTest::mouseClick(dialog->control(Control::ModifyButton), Qt::LeftButton);
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].caption,
              QString::fromLatin1(scanner::app::uiTexts().gatewayCaption));
    EXPECT_EQ(prompts.questionOwners[0], nullptr);
    EXPECT_EQ(sentCount(), before);
    EXPECT_TRUE(prompts.messages.empty());

    prompts.answers = {true};
    QTest::mouseClick(dialog->control(Control::ModifyButton), Qt::LeftButton);
    const auto sent = sockets.sent();
    // Answering yes sends the command first, followed by both probes, which is why exactly three
    // datagrams are expected.
    ASSERT_EQ(sent.size(), before + 3);  // the command, then both probes
    const auto command = scanner::protocol::decodeCommand(Family::First, sent[before].bytes);
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->probe);
    EXPECT_EQ(command->gatewayFlag, 1);
    EXPECT_EQ(command->gateway, (common::Ipv4{192, 168, 2, 1}));
    // After the command, the reboot notice is shown once and the list is emptied.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QString::fromLatin1(scanner::app::uiTexts().rebootNotice));
    EXPECT_EQ(model().rowCount(), 0);
}

TEST_F(DialogTest, RadioButtonsSwitchTheAddressFields) {
    auto dhcpDevice = device(9, "Yard", Family::Second);
    dhcpDevice.dhcp = true;
    hear(table, dhcpDevice);
    ASSERT_TRUE(waitForRows(1));
    clickRow(0);
    // A DHCP device of the second family selects the DHCP radio button and disables the IP address
    // field.
    EXPECT_TRUE(dialog->view().isChecked(Control::DhcpRadio));
    EXPECT_FALSE(dialog->control(Control::IpAddress)->isEnabled());

    QTest::mouseClick(dialog->control(Control::StaticRadio), Qt::LeftButton);
    EXPECT_TRUE(dialog->view().isChecked(Control::StaticRadio));
    EXPECT_FALSE(dialog->view().isChecked(Control::DhcpRadio));
    EXPECT_TRUE(dialog->control(Control::Gateway)->isEnabled());
    // A second click on a set button leaves it set.
    QTest::mouseClick(dialog->control(Control::StaticRadio), Qt::LeftButton);
    EXPECT_TRUE(dialog->view().isChecked(Control::StaticRadio));

    // Switching back to DHCP clears the static button and disables the subnet mask field again.
    QTest::mouseClick(dialog->control(Control::DhcpRadio), Qt::LeftButton);
    EXPECT_FALSE(dialog->view().isChecked(Control::StaticRadio));
    EXPECT_FALSE(dialog->control(Control::SubnetMask)->isEnabled());
}

TEST_F(DialogTest, EnterKeepsTheDialogOpenAndEscapeExits) {
    hear(table, device(3, "Hall"));
    ASSERT_TRUE(waitForRows(1));
    // Return in a text field must not close the dialog, as it would if it triggered a default
    // button.
    QTest::keyClick(dialog->control(Control::DeviceName), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());

    dialog->aboutAction()->trigger();
    EXPECT_EQ(prompts.abouts, 1);

    QTest::keyClick(dialog->control(Control::DeviceName), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // Escape rejects the dialog, and closing it empties the device table.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(DialogTest, CloseBoxExits) {
    hear(table, device(3, "Hall"));
    ASSERT_TRUE(waitForRows(1));
    // The cast makes close() go through QWidget, as the window's close box does.
    static_cast<QWidget*>(dialog.get())->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(DialogTest, RowsFromAnotherThreadArriveInOneDrainAndStayInStep) {
    constexpr int kDevices = 2000;
    std::thread receiver([&] {
        for (int i = 0; i < kDevices; ++i) {
            // The device number wraps every 250 devices, so MAC bytes 3 and 4 carry the index to
            // keep every MAC distinct: i = 300 gives number 51 with bytes 3 and 4 set to 1 and 44.
            auto settings =
                device(static_cast<std::uint8_t>(i % 250 + 1), "cam" + std::to_string(i));
            settings.mac[3] = static_cast<std::uint8_t>(i >> 8);
            settings.mac[4] = static_cast<std::uint8_t>(i);
            hear(table, settings);
        }
        // A known device answering again with a new name redraws its row.
        auto renamed = device(1, "renamed");
        // With bytes 3 and 4 at zero and number 1, this MAC equals device 0's, so the reply
        // renames an existing row and the count stays at 2000.
        renamed.mac[3] = 0;
        renamed.mac[4] = 0;
        hear(table, renamed);
    });
    receiver.join();
    // The GUI thread did not run in between: one post for the whole burst.
    EXPECT_EQ(model().drainsPosted(), 1);
    ASSERT_TRUE(waitForRows(kDevices));

    // The table's snapshot is compared row by row with the model's display text: number, name and
    // address.
    const auto rows = table.withRows([](scanner::net::DeviceRows& r) { return r.snapshot(); });
    ASSERT_EQ(static_cast<int>(rows.size()), model().rowCount());
    for (int i = 0; i < model().rowCount(); ++i) {
        const auto& expected = rows[static_cast<std::size_t>(i)];
        ASSERT_EQ(shown(i, 0).toStdString(), expected.number) << "row " << i;
        ASSERT_EQ(shown(i, 1).toStdString(), expected.name) << "row " << i;
        ASSERT_EQ(shown(i, 2).toStdString(), expected.address) << "row " << i;
    }
}

TEST(DialogFonts, FacesResolveToTheirSubstitutes) {
    const QFont list = scanner::app::qt::listFont();
    EXPECT_LE(QFontMetrics(list).height(), 16);
    // The list face must resolve to a family containing UMing, and Arial to Liberation Sans.
    EXPECT_TRUE(QFontInfo(list).family().contains(QStringLiteral("UMing")))
        << QFontInfo(list).family().toStdString();
    EXPECT_EQ(QFontInfo(scanner::app::qt::arialFont(9)).family(),
              QStringLiteral("Liberation Sans"));
}

TEST(DialogUnits, RoundLikeTheDialogTemplate) {
    const common::qt::DialogUnits units(7, 15);
    // Template units scale by 7/4 horizontally and 15/8 vertically, then round: y = 28 × 15 / 8 =
    // 52.5 becomes 53, and w = 45 × 7 / 4 = 78.75 becomes 79. For the size, 383 × 7 / 4 = 670.25
    // gives 670.
    EXPECT_EQ(units.rect(7, 28, 45, 173), QRect(12, 53, 79, 324));
    EXPECT_EQ(units.size(383, 310), QSize(670, 581));
}

TEST_F(DialogTest, RowTooltipNamesTheInterfaceAndAConflict) {
    const auto bytes = scanner::protocol::encodeFirstFamilyReply(
        device(1, "Cam-1"), scanner::protocol::ReplyKind::Status);
    scanner::net::deliverDatagram(table, Family::First, bytes, static_cast<int>(bytes.size()),
                                  {3, "eth0"});
    auto twin = device(2, "Cam-2");
    twin.ip = device(1, "").ip;
    hear(table, twin);
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(model().index(0, 1).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Interface: eth0\nAddress conflict: 192.168.1.1 is also used by "
                             "00:1a:2b:00:00:02"));
    EXPECT_EQ(model().columnCount(), 3) << "the list keeps its (hidden and) two columns";
}

TEST_F(DialogTest, SaveListAsCsvFromTheMenuWritesTheList) {
    hear(table, device(1, "Cam-1"));
    ASSERT_TRUE(waitForRows(1));
    ASSERT_NE(dialog->saveCsvAction(), nullptr);
    EXPECT_EQ(dialog->saveCsvAction()->text(), QStringLiteral("&Save list as CSV\u2026"));
    // The scripted prompt returns this path from the save dialog, so the file is written into the
    // test temporary directory.
    prompts.savePath = QString::fromStdString(::testing::TempDir() + "dialog-list.csv");
    dialog->saveCsvAction()->trigger();
    EXPECT_EQ(prompts.suggestedNames, std::vector<QString>{QStringLiteral("devices.csv")});
    QFile file(prompts.savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // The CSV must begin with the full header line ending in CRLF, and a data row must contain the
    // device's name.
    EXPECT_TRUE(
        csv.startsWith("family,mac,ip,mask,gateway,name,http_port,dns,ip_mode,interface,"
                       "conflict\r\n"));
    EXPECT_TRUE(csv.contains(",Cam-1,"));
}

}  // namespace
