/*
 * Tests Ipv4Edit, a field of four parts that holds one IPv4 address. The parameterised cases show
 * the edit in a window and send key clicks to whichever part holds the focus. They then compare
 * the text of all four parts with what the address control would show. Two plain tests check how
 * blank parts read back, and how a disabled field draws and refuses keys.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <optional>

#include "common/qt/Ipv4Edit.h"

namespace {

using common::qt::Ipv4Edit;

// One typing scenario: the keys sent, the expected text of the four parts afterwards, and the
// field's starting state; name labels the instance.
struct TypingCase {
    const char* name;
    const char* keys;  // '<' is Backspace
    std::array<const char*, 4> parts;
    /// What the field shows before typing; none: blank.
    std::optional<common::Ipv4> shown = std::nullopt;
    /// Where the cursor stands in the first part: its start (a click at the
    /// left) or its end (where setting the text leaves it).
    bool cursorAtStart = false;
};

void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << c.name;
}

class Ipv4EditTyping : public ::testing::TestWithParam<TypingCase> {};

/// Sends each key to whichever part has the focus, as a user's keyboard would.
void type(Ipv4Edit& edit, const char* keys) {
    // The focus target is looked up again for every key, because typing itself moves the focus
    // from part to part. Once the focus has left the edit, the assertion stops typing by returning
    // from this helper only, not from the test.
    for (const char* key = keys; *key; ++key) {
        QWidget* target = edit.window()->focusWidget();
        ASSERT_TRUE(edit.isAncestorOf(target));
        if (*key == '<')
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClick(target, *key);
    }
}

TEST_P(Ipv4EditTyping, MovesBetweenPartsLikeTheAddressControl) {
    QWidget window;
    Ipv4Edit edit(&window);
    edit.setGeometry(0, 0, 160, 24);
    if (GetParam().shown) edit.setAddress(*GetParam().shown);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit.setFocus();
    if (GetParam().cursorAtStart) edit.part(0)->setCursorPosition(0);

    type(edit, GetParam().keys);
    // Each part is compared on its own, and the streamed index names the part in a failure
    // message.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(edit.part(i)->text().toStdString(), GetParam().parts[static_cast<std::size_t>(i)])
            << "part " << i;
}

// Traces: "192168" fills part 0 with 192, and the next digits go to part 1 without any dot. In
// "1..2" the second dot finds part 1 empty and stays there, so the 2 lands in part 1. "300" is
// capped at 255. In "12.<<3" two Backspaces leave 1 in part 0, so the 3 makes 13. The 4 of "1234"
// finds the fourth part full and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Keys, Ipv4EditTyping,
    ::testing::Values(TypingCase{"ThreeDigitsMoveOn", "192168", {"192", "168", "", ""}},
                      TypingCase{"DotsMoveOn", "10.0.0.5", {"10", "0", "0", "5"}},
                      TypingCase{"DotOnAnEmptyPartStays", "1..2", {"1", "2", "", ""}},
                      TypingCase{"OverLimitBecomes255", "300", {"255", "", "", ""}},
                      TypingCase{"LettersAreRefused", "1a2", {"12", "", "", ""}},
                      TypingCase{"BackspaceAtStartGoesBack", "12.<<3", {"13", "", "", ""}},
                      TypingCase{"FourthPartTakesNoMore", "1.2.3.1234", {"1", "2", "3", "123"}},
                      // A shown 0 is replaced by the first digit typed, wherever the cursor is.
                      TypingCase{"MaskOverZerosFromTheStart",
                                 "255.255.255.0",
                                 {"255", "255", "255", "0"},
                                 common::Ipv4{0, 0, 0, 0},
                                 true},
                      TypingCase{"AddressOverZerosFromTheStart",
                                 "10.99.0.1",
                                 {"10", "99", "0", "1"},
                                 common::Ipv4{0, 0, 0, 0},
                                 true},
                      TypingCase{"AddressOverZerosFromTheEnd",
                                 "10.99.0.1",
                                 {"10", "99", "0", "1"},
                                 common::Ipv4{0, 0, 0, 0}},
                      // Other digits stay: typing extends them as before.
                      TypingCase{"DigitsAfterANonZeroPartAreKept",
                                 "2",
                                 {"52", "0", "0", "0"},
                                 common::Ipv4{5, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ipv4Edit, BlankPartsReadAsZeroAndTheWholeFieldBlanks) {
    Ipv4Edit edit;
    edit.setAddress({192, 168, 1, 20});
    EXPECT_EQ(edit.address(), (common::Ipv4{192, 168, 1, 20}));
    edit.part(2)->clear();
    EXPECT_EQ(edit.address(), (common::Ipv4{192, 168, 0, 20}));
    EXPECT_FALSE(edit.isBlank());
    edit.clear();
    EXPECT_TRUE(edit.isBlank());
    EXPECT_EQ(edit.address(), (common::Ipv4{0, 0, 0, 0}));
}

TEST(Ipv4Edit, DisabledFieldIsGreyAndTakesNoInput) {
    QWidget window;
    Ipv4Edit edit(&window);
    edit.setGeometry(0, 0, 160, 24);
    edit.setAddress({10, 0, 0, 1});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Samples a point two pixels right of part 0's left edge at mid-height, once before and once
    // after disabling.
    const QPoint inside(edit.part(0)->geometry().left() + 2, edit.height() / 2);
    const QColor enabled = edit.grab().toImage().pixelColor(inside);

    edit.setEnabled(false);
    const QColor disabled = edit.grab().toImage().pixelColor(inside);
    EXPECT_NE(enabled, disabled);
    // Once disabled, that point must show the disabled window colour from the window's palette.
    EXPECT_EQ(disabled, window.palette().color(QPalette::Disabled, QPalette::Window));
    EXPECT_FALSE(edit.part(3)->isEnabled());
    QTest::keyClick(edit.part(3), '9');
    EXPECT_EQ(edit.address(), (common::Ipv4{10, 0, 0, 1}));
}

}  // namespace
