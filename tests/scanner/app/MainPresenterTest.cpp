/*
 * Drives the presenter the way the dialog would. Replies are fed into the device table with
 * feedFirst and feedSecond, rows are picked with click by their hidden number, and the handlers
 * are then called directly. Each test checks three things: what FakeMainView recorded, what the
 * table holds and selects, and which datagrams the fixture's sockets sent. The first suite covers
 * initialisation, search, list clicks, radio buttons, sorting, double-click, Exit and Enter.
 * SaveListTest writes the list through onSaveListAsCsv to a file of its own for each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "PresenterFixture.h"
#include "scanner/app/DeviceCsv.h"
#include "scanner/app/UiTexts.h"

namespace scanner::app::testing {
namespace {

using Names = std::vector<std::string>;

// ---- Initialisation --------------------------------------------------------

TEST_F(PresenterFixture, InitSetsTextsHelpAndColumnsAndLeavesThePortFieldEmpty) {
    // No handler is called here: the values checked are the ones the fixture's setup leaves
    // behind.
    EXPECT_EQ(view.texts[Control::ListTitle], uiTexts().listTitle);
    EXPECT_EQ(view.texts[Control::StaticRadio], uiTexts().staticMode);
    EXPECT_EQ(view.texts[Control::DhcpRadio], uiTexts().dhcpMode);
    EXPECT_EQ(view.texts[Control::NameLabel], uiTexts().nameLabel);
    EXPECT_EQ(view.texts[Control::AddressLabel], uiTexts().addressLabel);
    EXPECT_EQ(view.texts[Control::MaskLabel], uiTexts().maskLabel);
    EXPECT_EQ(view.texts[Control::GatewayLabel], uiTexts().gatewayLabel);
    EXPECT_EQ(view.texts[Control::Dns1Label], uiTexts().dns1Label);
    EXPECT_EQ(view.texts[Control::Dns2Label], uiTexts().dns2Label);
    EXPECT_EQ(view.texts[Control::PortLabel], uiTexts().portLabel);
    EXPECT_EQ(view.texts[Control::MacLabel], uiTexts().macLabel);
    EXPECT_EQ(view.texts[Control::SearchButton], uiTexts().search);
    EXPECT_EQ(view.texts[Control::ModifyButton], uiTexts().modify);
    EXPECT_EQ(view.texts[Control::ExitButton], uiTexts().exit);
    EXPECT_EQ(view.texts[Control::HelpPanel], helpText());
    // The port field starts as empty text and not as "0", because port 0 is shown as an empty
    // field.
    EXPECT_EQ(view.texts[Control::HttpPort], "");
    EXPECT_EQ(view.texts[Control::DeviceName], "");
    EXPECT_EQ(view.texts[Control::MacAddress], "");
    // A 400-pixel list: the hidden column, then w/2 + 22 and w/2 - 45.
    EXPECT_EQ(view.columns, (std::array<int, 3>{0, 222, 155}));
    EXPECT_TRUE(view.messages.empty());
}

// A second onInitDialog recomputes the columns from the new width.
TEST_F(PresenterFixture, ColumnWidthsTruncateAnOddWidth) {
    view.width = 301;
    presenter.onInitDialog();
    // Integer division of 301 gives 150, so the widths are 150 + 22 = 172 and 150 - 45 = 105.
    EXPECT_EQ(view.columns, (std::array<int, 3>{0, 172, 105}));
}

TEST_F(PresenterFixture, ReceiveThreadThatCannotStartIsReportedAndTheDialogCarriesOn) {
    // The fixture's thread start is made to fail. The messages from setup are cleared so that only
    // the second initialisation's report is counted.
    threadStarts = false;
    view.messages.clear();
    presenter.onInitDialog();
    // Exactly one message, after which the dialog still fills its fields and lays out its columns.
    EXPECT_EQ(view.messages,
              (std::vector<Message>{{uiTexts().rxThreadFailed, uiTexts().rxThreadCaption}}));
    EXPECT_EQ(view.texts[Control::HttpPort], "");
    EXPECT_TRUE(view.columns.has_value());
}

// ---- Search ----------------------------------------------------------------

TEST_F(PresenterFixture, SearchClearsTableListSelectionAndFieldsThenProbesBothPorts) {
    // One entry of each family plus a selection, so the search has something of every kind to
    // clear.
    feedFirst(firstFamilyCamera());
    feedSecond(secondFamilyRecorder());
    click(1);
    ASSERT_TRUE(table.selected());

    presenter.onSearch();

    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(table.selected());
    EXPECT_EQ(view.texts[Control::DeviceName], "");
    EXPECT_EQ(view.texts[Control::MacAddress], "");
    EXPECT_EQ(view.texts[Control::HttpPort], "");
    for (Control field :
         {Control::IpAddress, Control::SubnetMask, Control::Gateway, Control::Dns1, Control::Dns2})
        EXPECT_FALSE(view.shownAddress(field)) << "address field " << static_cast<int>(field);
    // One probe per family, in this order: 74 bytes to port 4022, then 193 bytes to port 4000.
    const auto datagrams = sent();
    ASSERT_EQ(datagrams.size(), 2u);
    EXPECT_EQ(datagrams[0].to.port, 4022);
    EXPECT_EQ(datagrams[0].bytes.size(), 74u);
    EXPECT_EQ(datagrams[1].to.port, 4000);
    EXPECT_EQ(datagrams[1].bytes.size(), 193u);

    // Numbering starts again at 1.
    feedSecond(secondFamilyRecorder());
    // Column 0 holds the hidden number. Row 0 shows "1" again because the clear restarted the
    // numbering.
    EXPECT_EQ(table.withRows([](const net::DeviceRows& r) { return r.text(0, 0); }), "1");
}

TEST_F(PresenterFixture, SearchKeepsRadioButtonsAndEnabledStates) {
    // The recorder reports DHCP, so after the click its address fields are disabled and, being
    // second family, so is DNS. The search must leave these states alone.
    feedSecond(secondFamilyRecorder());  // DHCP on
    click(1);
    presenter.onSearch();
    EXPECT_TRUE(view.isChecked(Control::DhcpRadio));
    EXPECT_FALSE(view.isEnabled(Control::IpAddress));
    EXPECT_FALSE(view.isEnabled(Control::Dns1));
}

// markBusyForTest makes onSearch return early. Entry, selection and fields all survive, and no
// probe goes out.
TEST_F(PresenterFixture, SearchDoesNothingWhileTheReceiveSideIsBusy) {
    feedFirst(firstFamilyCamera());
    click(1);
    table.markBusyForTest();
    presenter.onSearch();
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.selected());
    EXPECT_EQ(view.texts[Control::DeviceName], "CAM-01");
    EXPECT_TRUE(sent().empty());
}

// ---- Click on the list -----------------------------------------------------

TEST_F(PresenterFixture, ClickFillsEveryFieldFromTheEntry) {
    // Only a port other than the default shows up as digits; 8080 is used for that reason.
    auto camera = firstFamilyCamera();
    camera.httpPort = 8080;
    feedFirst(camera);
    click(1);

    EXPECT_EQ(view.texts[Control::DeviceName], "CAM-01");
    // The MAC is shown as lowercase hex pairs joined by colons.
    EXPECT_EQ(view.texts[Control::MacAddress], "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(view.texts[Control::HttpPort], "8080");
    EXPECT_EQ(view.shownAddress(Control::IpAddress), (Ipv4{192, 168, 1, 20}));
    EXPECT_EQ(view.shownAddress(Control::SubnetMask), (Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(view.shownAddress(Control::Gateway), (Ipv4{192, 168, 1, 1}));
    EXPECT_EQ(view.shownAddress(Control::Dns1), (Ipv4{8, 8, 8, 8}));
    EXPECT_EQ(view.shownAddress(Control::Dns2), (Ipv4{8, 8, 4, 4}));
    EXPECT_TRUE(view.isEnabled(Control::Dns1));
    EXPECT_TRUE(view.isEnabled(Control::Dns2));
    EXPECT_TRUE(view.isVisible(Control::StaticRadio));
    EXPECT_TRUE(view.isVisible(Control::DhcpRadio));
    EXPECT_TRUE(view.isChecked(Control::StaticRadio));
    EXPECT_FALSE(view.isChecked(Control::DhcpRadio));
    for (Control field : {Control::IpAddress, Control::SubnetMask, Control::Gateway})
        EXPECT_TRUE(view.isEnabled(field));
}

TEST_F(PresenterFixture, DhcpDeviceDisablesItsAddressFieldsButNotDns) {
    // The two cameras differ in their last MAC byte, so they become two entries. click(2) picks
    // the DHCP one.
    feedFirst(firstFamilyCamera());
    auto dhcpCamera = firstFamilyCamera();
    dhcpCamera.mac[5] = 0x60;
    dhcpCamera.dhcp = true;
    feedFirst(dhcpCamera);
    click(2);
    EXPECT_TRUE(view.isChecked(Control::DhcpRadio));
    EXPECT_FALSE(view.isChecked(Control::StaticRadio));
    for (Control field : {Control::IpAddress, Control::SubnetMask, Control::Gateway})
        EXPECT_FALSE(view.isEnabled(field));
    // DHCP disables only address, mask and gateway; DNS stays editable.
    EXPECT_TRUE(view.isEnabled(Control::Dns1));
}

TEST_F(PresenterFixture, SecondFamilyDeviceHasNoDnsShowsItDisabledAsZeroAndCutsTheNameTo18) {
    auto recorder = secondFamilyRecorder();
    // 19 characters, so the shown name is cut to the first 18.
    recorder.name = "ABCDEFGHIJKLMNOPQRS";  // 19 characters
    recorder.httpPort = 0;
    feedSecond(recorder);
    click(1);
    EXPECT_EQ(view.texts[Control::DeviceName], "ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(view.texts[Control::HttpPort], "");
    EXPECT_FALSE(view.isEnabled(Control::Dns1));
    EXPECT_FALSE(view.isEnabled(Control::Dns2));
    EXPECT_EQ(view.shownAddress(Control::Dns1), (Ipv4{0, 0, 0, 0}));
    EXPECT_EQ(view.shownAddress(Control::Dns2), (Ipv4{0, 0, 0, 0}));
}

TEST_F(PresenterFixture, DeviceWithoutIpModeHidesTheButtonsSetToItsOwnModeAndEnablesTheFields) {
    auto dhcpCamera = firstFamilyCamera();
    dhcpCamera.dhcp = true;
    feedFirst(dhcpCamera);
    auto plain = firstFamilyCamera();
    plain.mac[5] = 0x61;
    // The reply is fed at 60 bytes long, which leaves out the IP-mode byte that longer replies
    // carry.
    feedFirst(plain, 60);  // no IP-mode byte: the entry's DHCP on stays off
    click(1);
    // Confirms the radios were on DHCP, so the click on entry 2 visibly resets them to static.
    ASSERT_TRUE(view.isChecked(Control::DhcpRadio));

    click(2);
    EXPECT_FALSE(view.isVisible(Control::StaticRadio));
    EXPECT_FALSE(view.isVisible(Control::DhcpRadio));
    EXPECT_FALSE(view.isChecked(Control::DhcpRadio));
    EXPECT_TRUE(view.isChecked(Control::StaticRadio));
    for (Control field : {Control::IpAddress, Control::SubnetMask, Control::Gateway})
        EXPECT_TRUE(view.isEnabled(field));
}

// text is the hidden-number text the list hands over for the clicked spot; nullopt means the click
// hit no row.
struct MissedClick {
    const char* label;
    std::optional<std::string> text;
};

void PrintTo(const MissedClick& c, std::ostream* os) {
    *os << c.label;
}

class ClickThatSelectsNothing : public PresenterFixture,
                                public ::testing::WithParamInterface<MissedClick> {};

TEST_P(ClickThatSelectsNothing, LeavesSelectionAndFieldsAsTheyWere) {
    feedFirst(firstFamilyCamera());
    feedSecond(secondFamilyRecorder());
    click(1);
    // Snapshot after a valid click, so any change the missed click makes shows up as a difference.
    const auto textsBefore = view.texts;
    const auto addressesBefore = view.addresses;

    presenter.onListClick(GetParam().text);

    EXPECT_EQ(view.texts, textsBefore);
    EXPECT_EQ(view.addresses, addressesBefore);
    // The selection must still be entry 1; a missed click neither clears nor moves it.
    ASSERT_TRUE(table.selected());
    EXPECT_EQ(table.selected()->nameText(), "CAM-01");
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickThatSelectsNothing,
                         ::testing::Values(MissedClick{"EmptySpace", std::nullopt},
                                           MissedClick{"EmptyText", ""}, MissedClick{"Zero", "0"},
                                           MissedClick{"Negative", "-2"},
                                           MissedClick{"NoDigits", "x"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Only two entries exist, so number 7 matches none and entry 2 stays selected and shown.
TEST_F(PresenterFixture, ClickOnANumberNoEntryHasKeepsThePreviousSelection) {
    feedFirst(firstFamilyCamera());
    feedSecond(secondFamilyRecorder());
    click(2);
    click(7);
    ASSERT_TRUE(table.selected());
    EXPECT_EQ(table.selected()->nameText(), "QZ-NVR");
    EXPECT_EQ(view.texts[Control::DeviceName], "QZ-NVR");
}

// With an empty table nothing can be selected, and the fields stay blank.
TEST_F(PresenterFixture, ClickOnAnEmptyListSelectsNothing) {
    click(1);
    EXPECT_FALSE(table.selected());
    EXPECT_EQ(view.texts[Control::DeviceName], "");
}

TEST_F(PresenterFixture, SelectionFollowsASecondFamilyDeviceThatAnswersAgain) {
    feedSecond(secondFamilyRecorder());
    click(1);
    auto renamed = secondFamilyRecorder();
    renamed.name = "RENAMED";
    // The same MAC answers again with a new name. The presenter must follow the new entry, not
    // keep the old one.
    feedSecond(renamed);  // the entry is replaced by a new one
    presenter.onDoubleClick();
    // The URL carries the recorder's address and port 81, taken from the replacing entry.
    EXPECT_EQ(view.urls, (Names{"http://10.0.0.5:81"}));
    ASSERT_TRUE(table.selected());
    EXPECT_EQ(table.selected()->nameText(), "RENAMED");
}

// ---- Radio buttons ---------------------------------------------------------

TEST_F(PresenterFixture, RadioButtonsSwitchTheAddressFieldsButNeverDns) {
    feedFirst(firstFamilyCamera());
    click(1);
    // Only the radios and the enabled states change; the shown addresses are not touched.
    presenter.onDhcpClicked();
    EXPECT_TRUE(view.isChecked(Control::DhcpRadio));
    EXPECT_FALSE(view.isChecked(Control::StaticRadio));
    for (Control field : {Control::IpAddress, Control::SubnetMask, Control::Gateway})
        EXPECT_FALSE(view.isEnabled(field));
    EXPECT_TRUE(view.isEnabled(Control::Dns1));

    presenter.onStaticClicked();
    EXPECT_TRUE(view.isChecked(Control::StaticRadio));
    EXPECT_FALSE(view.isChecked(Control::DhcpRadio));
    for (Control field : {Control::IpAddress, Control::SubnetMask, Control::Gateway})
        EXPECT_TRUE(view.isEnabled(field));
    EXPECT_TRUE(view.isEnabled(Control::Dns1));
}

// ---- Header click and double-click -----------------------------------------

TEST_F(PresenterFixture, HeaderClickReordersRowsButKeepsTableAndSelection) {
    // The names are picked so that the name sort order is the reverse of arrival order.
    auto a = firstFamilyCamera();
    a.name = "B-CAM";
    auto b = secondFamilyRecorder();
    b.name = "A-NVR";
    feedFirst(a);
    feedSecond(b);
    click(1);

    // Column 1 is the name column. The first click sorts descending and the second ascending.
    presenter.onHeaderClick(1);
    EXPECT_EQ(rowNames(), (Names{"B-CAM", "A-NVR"}));
    presenter.onHeaderClick(1);
    EXPECT_EQ(rowNames(), (Names{"A-NVR", "B-CAM"}));
    // Sorting moves rows only, so the selection and the shown fields stay on the same entry.
    EXPECT_EQ(table.selected()->nameText(), "B-CAM");
    EXPECT_EQ(view.texts[Control::DeviceName], "B-CAM");

    // The hidden number still finds the entry after the reorder.
    click(2);
    EXPECT_EQ(view.texts[Control::DeviceName], "A-NVR");
}

TEST_F(PresenterFixture, SearchDoesNotResetTheSortDirection) {
    auto a = firstFamilyCamera();
    a.name = "A";
    auto b = secondFamilyRecorder();
    b.name = "B";
    feedFirst(a);
    feedSecond(b);
    // After the search, the next header click is counted as the second click, which would not
    // happen if onSearch reset the direction.
    presenter.onHeaderClick(1);  // first click: descending on screen
    presenter.onSearch();
    feedFirst(a);
    feedSecond(b);
    presenter.onHeaderClick(1);  // second click: ascending
    EXPECT_EQ(rowNames(), (Names{"A", "B"}));
}

TEST_F(PresenterFixture, DoubleClickOpensTheSelectedDeviceUntilSearchClearsIt) {
    // With nothing selected, a double-click opens nothing.
    presenter.onDoubleClick();
    EXPECT_TRUE(view.urls.empty());

    feedFirst(firstFamilyCamera());  // port 80
    feedSecond(secondFamilyRecorder());
    click(2);
    presenter.onHeaderClick(2);
    // The double-click uses the selected entry, not the row under the pointer, so the earlier
    // reorder does not matter.
    presenter.onDoubleClick();  // on empty space after a reorder: the selected device still
    EXPECT_EQ(view.urls, (Names{"http://10.0.0.5:81"}));
    click(1);
    presenter.onDoubleClick();
    // Port 80 is the default, so the URL has no port part.
    EXPECT_EQ(view.urls.back(), "http://192.168.1.20");

    presenter.onSearch();
    presenter.onDoubleClick();
    // The search cleared the selection, so this double-click adds no URL.
    EXPECT_EQ(view.urls.size(), 2u);
}

// ---- Exit, Enter, window menu ----------------------------------------------

TEST_F(PresenterFixture, ExitReleasesTheTableAndClosesTheDialog) {
    feedFirst(firstFamilyCamera());
    click(1);
    // Exit empties the table and drops the selection before asking the view to close, once.
    presenter.onExit();
    EXPECT_EQ(view.closed, 1);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.selected());
}

TEST_F(PresenterFixture, EnterNeverClosesTheDialogNorLosesTheEdits) {
    feedFirst(firstFamilyCamera());
    click(1);
    // The edits must survive Enter, and so must the emptied port field that follows.
    view.setText(Control::DeviceName, "EDITED");
    presenter.onEnter();
    view.texts[Control::HttpPort] = "";
    presenter.onEnter();
    // Enter neither closes the dialog, nor sends, nor refills the fields from the entry.
    EXPECT_EQ(view.closed, 0);
    EXPECT_EQ(view.texts[Control::DeviceName], "EDITED");
    EXPECT_TRUE(table.selected());
    EXPECT_TRUE(sent().empty());
}

TEST_F(PresenterFixture, TheAboutCommandOpensTheAboutBox) {
    // Menu ids are the view's business; the presenter only hears onAbout().
    EXPECT_EQ(view.aboutShown, 0);
    presenter.onAbout();
    EXPECT_EQ(view.aboutShown, 1);
}

}  // namespace
}  // namespace scanner::app::testing

namespace scanner::app::testing {
namespace {

// "Save list as CSV…" from the dialog's menu.
class SaveListTest : public PresenterFixture {
protected:
    // Reads in binary so that line endings are compared byte for byte with formatDeviceCsv.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // One file per test: ctest runs the cases of this suite side by side, and
    // one of them removes its file.
    std::string path = ::testing::TempDir() + "brevik-list-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
};

// The saved file must match formatDeviceCsv of the current entries, and the save dialog must be
// offered "devices.csv".
TEST_F(SaveListTest, WritesTheSameColumnsAsTheCommandLine) {
    feedFirst(firstFamilyCamera());
    feedSecond(secondFamilyRecorder());
    view.savePath = path;
    presenter.onSaveListAsCsv();
    EXPECT_EQ(view.events.back(), "save:devices.csv");
    EXPECT_EQ(read(path), formatDeviceCsv(table.entries()));
    EXPECT_NE(read(path).find("CAM-01"), std::string::npos);
    EXPECT_TRUE(view.messages.empty());
}

// A device names itself; a spreadsheet would run a name that starts like a
// formula. The saved cell keeps the name's text and cannot be evaluated.
TEST_F(SaveListTest, NamesThatLookLikeFormulasAreSavedAsText) {
    // The leading "=" and "@" would be read as formulas. The saved cell must be quoted, start with
    // an apostrophe and double its inner quotes.
    auto camera = firstFamilyCamera();
    camera.name = "=HYPERLINK(\"a\")";
    feedFirst(camera);
    auto recorder = secondFamilyRecorder();
    recorder.name = "@SUM(1,2)";
    feedSecond(recorder);
    view.savePath = path;
    presenter.onSaveListAsCsv();
    const std::string saved = read(path);
    EXPECT_NE(saved.find(",\"'=HYPERLINK(\"\"a\"\")\","), std::string::npos) << saved;
    EXPECT_NE(saved.find(",\"'@SUM(1,2)\","), std::string::npos) << saved;
    // Neither name may appear unquoted right after a comma.
    EXPECT_EQ(saved.find(",=HYPERLINK"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(",@SUM"), std::string::npos) << saved;
}

TEST_F(SaveListTest, CancelWritesNothing) {
    // A file left by an earlier run is removed, so that only a write by this run could make the
    // file exist.
    std::remove(path.c_str());
    feedFirst(firstFamilyCamera());
    // savePath was not set, so the dialog answers as cancelled.
    presenter.onSaveListAsCsv();
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(SaveListTest, AFileThatCannotBeWrittenIsReported) {
    // The folder does not exist, so opening fails. The message joins the fixed text with the
    // system's error description.
    view.savePath = ::testing::TempDir() + "no-such-folder/list.csv";
    presenter.onSaveListAsCsv();
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, "The list could not be saved: No such file or directory");
    EXPECT_EQ(view.messages[0].caption, "Brevik");
}

}  // namespace
}  // namespace scanner::app::testing
