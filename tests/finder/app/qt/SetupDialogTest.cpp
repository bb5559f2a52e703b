// The Setup and progress dialogs' widgets reach the right presenter handlers.

#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "common/qt/DialogUnits.h"
#include "common/qt/Ipv4Edit.h"
#include "tests/finder/app/qt/FinderDialogTest.h"

namespace finder_qt_testing {
namespace {

using finder::setup::SetupField;

// Fixture with typed access to the Setup dialog owned by the main dialog. field() hands back a
// plain widget, so edit() holds only for fields that are line edits and address() only for the
// five address fields.
class SetupDialogTest : public FinderDialogTest {
protected:
    // The Setup dialog exists before it is ever opened: the layout test below reads it without
    // calling openSetup.
    finder::setup::qt::SetupDialog& setup() { return *dialog->setupDialog(); }
    QLineEdit* edit(SetupField f) { return static_cast<QLineEdit*>(setup().field(f)); }
    common::qt::Ipv4Edit* address(SetupField f) {
        return static_cast<common::qt::Ipv4Edit*>(setup().field(f));
    }
    /// Opens Setup on the first row (Cam A) and runs session while it is open.
    void openSetup(std::function<void()> session) {
        // Selecting row 0 before pressing Setup makes the dialog open on that device's record,
        // which the field checks in the Modify test rely on.
        showWithRows();
        clickRow(0);
        // Set only once session has run, so a Setup press that never raised a modal fails the
        // expectation after the click instead of passing without checking anything.
        bool ran = false;
        // session is captured by copy and the rest by reference. The callback is armed before the
        // click, and the expectation right after the click relies on it having run by then.
        whenModal([&, session](QWidget* modal) {
            EXPECT_EQ(modal, &setup());
            session();
            ran = true;
            // The session may already have closed the dialog through Exit or close(). Escape is
            // sent only while it is still visible, so the modal ends either way.
            if (setup().isVisible()) QTest::keyClick(&setup(), Qt::Key_Escape);
        });
        QTest::mouseClick(button(finder::app::Button::Setup), Qt::LeftButton);
        EXPECT_TRUE(ran);
    }
};

TEST_F(SetupDialogTest, LayoutGroupsTabOrderAndMaskedPassword) {
    EXPECT_EQ(setup().windowTitle(), QStringLiteral("Setup"));
    QStringList groups;
    // Titles are collected in the order findChildren yields the boxes, so the comparison checks
    // the order of the groups as well as their names.
    for (auto* box : setup().findChildren<QGroupBox*>()) groups << box->title();
    EXPECT_EQ(
        groups,
        (QStringList{QStringLiteral("Authentication"), QStringLiteral("Basic Information"),
                     QStringLiteral("Network Information"), QStringLiteral("DNS Information")}));
    EXPECT_EQ(edit(SetupField::Password)->echoMode(), QLineEdit::Password);
    // With no validator the HTTP port accepts any text; the Modify test types "80x" into it and
    // relies on that.
    EXPECT_EQ(edit(SetupField::HttpPort)->validator(), nullptr);  // not restricted to digits
    EXPECT_TRUE(setup().modifyButton()->isDefault());
    // The expected size is given in dialog units derived from the dialog's own font, so it is
    // checked against the font rather than against fixed pixels.
    const common::qt::DialogUnits units(setup().font());
    EXPECT_EQ(setup().size(), units.size(262, 297));
    EXPECT_EQ(QFontInfo(setup().font()).family(), QStringLiteral("Liberation Sans"));
}

TEST_F(SetupDialogTest, FieldsAreNamedAfterTheirLabels) {
    const std::pair<SetupField, const char*> addresses[] = {
        {SetupField::IpAddress, "IP Address"},
        {SetupField::SubnetMask, "Subnet Mask"},
        {SetupField::Gateway, "Default Gateway"},
        {SetupField::Dns1, "Primary DNS address"},
        {SetupField::Dns2, "Secondary DNS address"}};
    // Each of the four parts of every address edit must carry the whole field's label as its
    // accessible name.
    for (const auto& [field, name] : addresses)
        for (int part = 0; part < 4; ++part)
            EXPECT_EQ(address(field)->part(part)->accessibleName(), QString::fromLatin1(name));
    // Only labels that are direct children of a group are checked. Each must have a buddy, and a
    // failure prints the label's text.
    for (auto* box : setup().findChildren<QGroupBox*>())
        for (auto* label : box->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
}

TEST_F(SetupDialogTest, TabRunsThroughTheInputsTopToBottomThenModifyThenExit) {
    const SetupField order[] = {
        SetupField::UserName,       SetupField::Password,   SetupField::DeviceName,
        SetupField::DeviceLocation, SetupField::HttpPort,   SetupField::RtspPort,
        SetupField::IpAddress,      SetupField::SubnetMask, SetupField::Gateway,
        SetupField::Dns1,           SetupField::Dns2};
    std::vector<QWidget*> expected;
    // The expected chain is the eleven inputs in layout order, then Modify, then Exit: thirteen
    // stops.
    for (SetupField f : order) expected.push_back(setup().field(f));
    expected.push_back(setup().modifyButton());
    expected.push_back(setup().exitButton());
    std::vector<QWidget*> visited;
    openSetup([&] {
        setup().field(SetupField::UserName)->setFocus();
        // The cap of 60 presses ends the walk if focus never reaches all thirteen stops. The walk
        // also stops as soon as thirteen have been recorded.
        for (int i = 0; i < 60 && visited.size() < expected.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            // An address field's parts count as the field.
            while (focus && std::find(expected.begin(), expected.end(), focus) == expected.end())
                focus = focus->parentWidget();
            // A repeat is dropped only when it follows itself. Tabbing through an address edit's
            // parts therefore records the field once, while a widget visited out of place still
            // shows up in the list.
            if (focus && (visited.empty() || visited.back() != focus)) visited.push_back(focus);
            // Tab goes to the widget that really has focus, such as an address part, not to the
            // field it was mapped up to.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    });
    EXPECT_EQ(visited, expected);
}

// Sets the result the scripted library posts back for this setup request.
TEST_F(SetupDialogTest, ModifyValidatesWritesAndShowsTheResult) {
    library.postedSetupCode = 4105;
    openSetup([&] {
        // The fields start from the selected record, and the user name starts empty.
        EXPECT_EQ(edit(SetupField::DeviceName)->text(), QStringLiteral("Cam A"));
        EXPECT_EQ(edit(SetupField::HttpPort)->text(), QStringLiteral("80"));
        EXPECT_EQ(address(SetupField::Gateway)->address(), (common::Ipv4{192, 168, 1, 1}));
        EXPECT_TRUE(edit(SetupField::UserName)->text().isEmpty());

        QTest::keyClicks(edit(SetupField::HttpPort), QStringLiteral("x"));  // "80x" passes
        edit(SetupField::RtspPort)->setText(QStringLiteral("80"));
        QTest::mouseClick(setup().modifyButton(), Qt::LeftButton);
        // Every prompt is logged as "message:" plus its text and a trailing "|".
        EXPECT_EQ(prompts.events.last(), QStringLiteral("message:Duplicate ports |"));
        // A leading space and a leading zero are accepted; the field is shown back as "554"
        // afterwards.
        edit(SetupField::RtspPort)->setText(QStringLiteral(" 0554"));
        edit(SetupField::UserName)->setText(QStringLiteral("admin"));
        edit(SetupField::Password)->setText(QStringLiteral("pw"));
        // Enter presses Modify, the default button.
        QTest::keyClick(edit(SetupField::DeviceName), Qt::Key_Return);
        EXPECT_EQ(prompts.events.last(), QStringLiteral("message:No permission.|"));
        EXPECT_EQ(edit(SetupField::HttpPort)->text(), QStringLiteral("80"));
        EXPECT_EQ(edit(SetupField::RtspPort)->text(), QStringLiteral("554"));
        EXPECT_TRUE(setup().modifyButton()->isEnabled());
        EXPECT_TRUE(setup().isVisible());  // stays open after a result
    });
    // There is only one record even though Modify was pressed twice: the duplicate-port press
    // stopped before anything reached the library.
    ASSERT_EQ(library.setupRecords.size(), 1u);
    EXPECT_EQ(kovra::fieldText(library.setupRecords[0].userName), "admin");
    EXPECT_EQ(library.setupRecords[0].rtspPort, 554);
    // Leaving searched again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countCalls("search") == 2; }, 5000));
}

TEST_F(SetupDialogTest, ModifyStaysDisabledWhileTheRequestIsPending) {
    // postTo cleared holds completions until the test releases the setup with finishSetup below.
    // completeSearchAtOnce is set alongside, so the search behind the rows is not held the same
    // way.
    library.postTo = nullptr;
    library.completeSearchAtOnce = true;
    openSetup([&] {
        bool progressSeen = false;
        whenModal([&](QWidget* modal) {
            // The modal that Modify raises must be the Setup dialog's own progress display, not
            // the main window's.
            progressSeen = modal == setup().progress();
            EXPECT_FALSE(setup().modifyButton()->isEnabled());
            // Return only dismisses the display. The request stays pending, so Modify remains
            // disabled until its result arrives.
            QTest::keyClick(modal, Qt::Key_Return);  // dismissed; not cancelled
        });
        QTest::mouseClick(setup().modifyButton(), Qt::LeftButton);
        EXPECT_TRUE(progressSeen);
        EXPECT_FALSE(setup().modifyButton()->isEnabled());
        // Releases the held result. Modify comes back enabled, and the result's message is shown.
        library.finishSetup(0);
        EXPECT_TRUE(setup().modifyButton()->isEnabled());
        EXPECT_EQ(prompts.events.last(), QStringLiteral("message:Success, device restarted.|"));
    });
}

TEST_F(SetupDialogTest, OkNeverClosesAndTheCloseBoxLeaves) {
    openSetup([&] {
        // accept() stands for the OK path and leaves the dialog open. close() stands for the close
        // box: it hides the dialog, and the leave triggers the second search.
        setup().accept();
        EXPECT_TRUE(setup().isVisible());
        setup().close();
        EXPECT_FALSE(setup().isVisible());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return countCalls("search") == 2; }, 5000));
}

TEST_F(SetupDialogTest, EnterOnTheFocusedExitButtonLeaves) {
    openSetup([&] {
        // With focus on Exit, Return leaves the dialog instead of pressing the default Modify
        // button, so no record is sent.
        setup().exitButton()->setFocus();
        QTest::keyClick(setup().exitButton(), Qt::Key_Return);
        EXPECT_FALSE(setup().isVisible());
    });
    EXPECT_TRUE(library.setupRecords.empty());
}

TEST_F(SetupDialogTest, ZeroGatewayIsPutBack) {
    openSetup([&] {
        // Clearing sets the gateway to 0.0.0.0. Modify refuses it, puts back the record's gateway
        // and writes nothing.
        address(SetupField::Gateway)->clear();
        QTest::mouseClick(setup().modifyButton(), Qt::LeftButton);
        EXPECT_EQ(prompts.events.last(), QStringLiteral("message:Gateway can't be 0.0.0.0|"));
        EXPECT_EQ(address(SetupField::Gateway)->address(), (common::Ipv4{192, 168, 1, 1}));
    });
    EXPECT_TRUE(library.setupRecords.empty());
}

TEST_F(FinderDialogTest, ProgressDialogAsDesigned) {
    auto* progress = dialog->progress();
    EXPECT_TRUE(progress->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(progress->isModal());
    EXPECT_EQ(progress->label()->text(), QStringLiteral("Processing ....."));
    EXPECT_EQ(progress->label()->alignment(), Qt::AlignCenter);
    // The first search is held, so its progress display stays modal until finishSearch in the
    // callback.
    library.postTo = nullptr;
    QFont shownFont;
    QPoint centre;
    whenModal([&](QWidget* modal) {
        // Font and position are taken while the display is up, because it closes once the search
        // finishes.
        shownFont = progress->label()->font();
        centre = modal->geometry().center();
        library.finishSearch();
    });
    dialog->show();
    // Releasing the search fills the list with the three records the library holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list().rowCount() == 3; }, 5000));
    EXPECT_EQ(QFontInfo(shownFont).family(), QStringLiteral("Carlito"));
    EXPECT_LE(QFontMetrics(shownFont).height(), 24);
    EXPECT_GE(QFontMetrics(shownFont).height(), 20);
    // The display's centre must lie within two pixels, in Manhattan distance, of the main dialog's
    // centre.
    EXPECT_LE((centre - dialog->geometry().center()).manhattanLength(), 2);
}

}  // namespace
}  // namespace finder_qt_testing
