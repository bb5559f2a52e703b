/*
 * Tests SetupPresenter, which opens a dialog for one device record, checks the user's edits,
 * writes them into the record and asks the search library to apply them while a progress display
 * waits for the result code. Each test passes its user session as a script to open();
 * doModalForDevice runs it inside the view's runModal. The fake view keeps field texts and
 * addresses in maps, and the fake progress writes to the same event log, so tests can check how
 * enabling Modify, the progress display and messages interleave. The library fake records its
 * calls and gives a result either when the test calls finishSetup or straight away during the
 * setup call when completeSetupAtOnce is set. Further cases cover stale or late results, closing
 * and owner notification, settings the device did not report, and credentials taken from a login.
 */
#include <gtest/gtest.h>

#include <map>

#include "finder/setup/SetupPresenter.h"
#include "finder/setup/SetupTexts.h"
#include "tests/finder/support/FakeSearchLibrary.h"

namespace finder::setup {
namespace {

using finder::testing::FakeSearchLibrary;
using finder::testing::sampleRecord;

/// Records what is shown; runModal runs the test's script as the user's session.
struct FakeSetupView final : SetupView {
    std::map<SetupField, std::string> texts;
    // nullopt marks a cleared address box, so tests can tell a blank box from one that holds a
    // typed address.
    std::map<SetupField, std::optional<common::Ipv4>> addresses;
    bool modifyEnabled = true;
    std::vector<std::string> events;
    std::vector<std::string> messages;
    std::function<void()> whileOpen;
    int ended = 0;

    void setText(SetupField f, const std::string& t) override { texts[f] = t; }
    // A field that was never set reads as an empty string.
    std::string text(SetupField f) const override {
        auto it = texts.find(f);
        return it == texts.end() ? std::string() : it->second;
    }
    void setAddress(SetupField f, const common::Ipv4& a) override { addresses[f] = a; }
    void clearAddress(SetupField f) override { addresses[f] = std::nullopt; }
    common::Ipv4 address(SetupField f) const override {
        auto it = addresses.find(f);
        return it == addresses.end() || !it->second ? common::Ipv4{} : *it->second;
    }
    bool noticeShown = false;
    std::optional<std::string> noticeLoginWhyNot;
    // whyNot is nullopt when a login can be offered; otherwise it holds the reason text the notice
    // shows.
    void showUnreadNotice(bool shown, const std::optional<std::string>& whyNot) override {
        noticeShown = shown;
        noticeLoginWhyNot = whyNot;
    }
    // Logs every switch, so tests can see Modify turned off before the progress display and on
    // again when the result arrives.
    void setModifyEnabled(bool on) override {
        modifyEnabled = on;
        events.push_back(on ? "modify on" : "modify off");
    }
    // Kept in two lists: messages for the texts alone, events for their position among the other
    // calls.
    void showMessage(const std::string& text) override {
        messages.push_back(text);
        events.push_back("message " + text);
    }
    // Returns as soon as the script ends, so whatever the script leaves set is the state the
    // presenter sees when the dialog's modal run is over.
    void runModal() override {
        events.push_back("open");
        if (whileOpen) whileOpen();
    }
    void end() override {
        // Tests expect one end() per opening, even when Cancel is pressed twice.
        ++ended;
        events.push_back("end");
    }
};

struct FakeProgress final : ProgressView {
    // Bound to the view's log; this works because view is declared before progress in the fixture
    // and so exists first.
    std::vector<std::string>& events;
    std::function<void()> whileShown;
    bool shown = false;
    explicit FakeProgress(std::vector<std::string>& e) : events(e) {}
    void runModal() override {
        events.push_back("progress");
        shown = true;
        // With no script the display returns at once, which tests treat as the user dismissing it
        // while the request is still pending.
        if (whileShown) whileShown();
        // Unlike the fake in ProgressPresenterTest, this leaves no marker when nothing ended the
        // display.
        shown = false;
    }
    void end() override {
        events.push_back("progress end");
        shown = false;
    }
};

struct Owner final : CStatusCallBack2 {
    int calls = 0;
    // Counts exits from the dialog; tests expect exactly one per closed opening.
    void StatusCallBack() override { ++calls; }
};

class SetupPresenterTest : public ::testing::Test {
protected:
    FakeSetupView view;
    FakeProgress progress{view.events};
    FakeSearchLibrary library;
    // Built from the members declared above it, so their order in the class matters. The Latin-1
    // codeset decides how the credentials are encoded, as the one-byte password check in the
    // Modify test shows.
    SetupPresenter presenter{view, progress, library, Codeset("ISO-8859-1")};
    kovra::RecordFields record = sampleRecord("Lobby", "M1", 20);
    Owner owner;

    /// Opens the dialog and runs session inside it.
    void open(std::function<void()> session) {
        // Stored before the call because runModal runs it from inside doModalForDevice.
        view.whileOpen = std::move(session);
        presenter.doModalForDevice(record, owner);
    }
};

TEST_F(SetupPresenterTest, OpeningShowsTheRecordAndEmptyCredentials) {
    // The name holds UTF-8 bytes, and the dialog must show exactly the same bytes.
    kovra::writeText(record.deviceName, "Caf\xC3\xA9 \xE5\xA4\xA7");
    record.httpPort = 8080;
    // Credentials left over from an earlier use must be blank when the dialog opens.
    view.texts[SetupField::UserName] = "left over";
    view.texts[SetupField::Password] = "left over";
    open([&] {
        EXPECT_EQ(view.texts[SetupField::DeviceName], "Caf\xC3\xA9 \xE5\xA4\xA7");
        EXPECT_EQ(view.texts[SetupField::DeviceLocation], "Hall");
        EXPECT_EQ(view.texts[SetupField::HttpPort], "8080");
        EXPECT_EQ(view.texts[SetupField::RtspPort], "554");
        EXPECT_EQ(view.address(SetupField::IpAddress), (common::Ipv4{192, 168, 1, 20}));
        EXPECT_EQ(view.address(SetupField::SubnetMask), (common::Ipv4{255, 255, 255, 0}));
        EXPECT_EQ(view.address(SetupField::Gateway), (common::Ipv4{192, 168, 1, 1}));
        EXPECT_EQ(view.address(SetupField::Dns1), (common::Ipv4{8, 8, 8, 8}));
        EXPECT_EQ(view.address(SetupField::Dns2), (common::Ipv4{8, 8, 4, 4}));
        EXPECT_EQ(view.texts[SetupField::UserName], "");
        EXPECT_EQ(view.texts[SetupField::Password], "");
        EXPECT_TRUE(view.modifyEnabled);
    });
}

TEST_F(SetupPresenterTest, ModifyWritesTheRecordThenAsksTheLibrary) {
    open([&] {
        view.texts[SetupField::UserName] = "admin";
        view.texts[SetupField::Password] = "p\xC3\xA4ss";
        view.texts[SetupField::DeviceName] = "Gate \xE5\xA4\xA7";
        view.texts[SetupField::DeviceLocation] = "Yard";
        view.texts[SetupField::HttpPort] = "8080";
        view.texts[SetupField::RtspPort] = "8554";
        view.addresses[SetupField::IpAddress] = common::Ipv4{10, 0, 0, 9};
        view.addresses[SetupField::SubnetMask] = common::Ipv4{255, 0, 0, 0};
        view.addresses[SetupField::Gateway] = common::Ipv4{10, 0, 0, 1};
        view.addresses[SetupField::Dns1] = common::Ipv4{10, 0, 0, 2};
        view.addresses[SetupField::Dns2] = std::nullopt;  // blank reads 0.0.0.0
        // The result arrives while the progress display is up, so the presenter has to end the
        // display itself.
        progress.whileShown = [&] { library.finishSetup(0); };
        presenter.onModify();
    });
    // The request duration is set first and the setup request follows; the test checks this order.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"duration 20000", "setup"}));
    ASSERT_EQ(library.setupRecords.size(), 1u);
    const auto& sent = library.setupRecords[0];
    // The caller's record is updated in place, and the library receives a record equal to it.
    EXPECT_EQ(sent, record);  // written in place, and the library got the same values
    EXPECT_EQ(sent.ip, (common::Ipv4{10, 0, 0, 9}));
    EXPECT_EQ(sent.subnetMask, (common::Ipv4{255, 0, 0, 0}));
    EXPECT_EQ(sent.gateway, (common::Ipv4{10, 0, 0, 1}));
    EXPECT_EQ(sent.dns1, (common::Ipv4{10, 0, 0, 2}));
    EXPECT_EQ(sent.dns2, (common::Ipv4{}));
    EXPECT_EQ(sent.httpPort, 8080);
    EXPECT_EQ(sent.rtspPort, 8554);
    EXPECT_EQ(kovra::fieldText(sent.deviceName), "Gate \xE5\xA4\xA7");
    EXPECT_EQ(kovra::fieldText(sent.deviceLocation), "Yard");
    EXPECT_EQ(kovra::fieldText(sent.userName), "admin");
    EXPECT_EQ(kovra::fieldText(sent.password), "p\xE4ss");  // Latin-1, one byte for ä
    EXPECT_EQ(sent.mac, sampleRecord("", "", 20).mac);      // never touched
    EXPECT_EQ(kovra::fieldText(sent.model), "M1");
    // Modify goes off before the progress display and comes back on when the result arrives, which
    // happens before the display ends; the message comes last.
    EXPECT_EQ(view.events,
              (std::vector<std::string>{"modify on", "open", "modify off", "progress", "modify on",
                                        "progress end", "message Success, device restarted."}));
}

struct ResultCase {
    const char* name;
    std::uint32_t code;
    // nullopt for codes that have no text: those still end the wait but say nothing.
    std::optional<std::string> message;
};

class SetupResultTest : public SetupPresenterTest,
                        public ::testing::WithParamInterface<ResultCase> {};

TEST_P(SetupResultTest, EachCodeEndsTheWaitAndSpeaksItsMessage) {
    open([&] {
        progress.whileShown = [&] {
            EXPECT_FALSE(view.modifyEnabled);  // disabled while the request is pending
            // The code is delivered while the display is up; the cases below include codes that
            // have no message.
            library.finishSetup(GetParam().code);
        };
        presenter.onModify();
        // Once onModify returns, Modify is on again and the display is gone, whatever the code
        // was.
        EXPECT_TRUE(view.modifyEnabled);
        EXPECT_FALSE(progress.shown);
    });
    std::vector<std::string> expected;
    if (GetParam().message) expected.push_back(*GetParam().message);
    EXPECT_EQ(view.messages, expected);
    EXPECT_EQ(owner.calls, 0);  // the dialog stays open after any result
}

// Only 0, 4104, 4105 and 4106 have texts; 4107 and 1 are silent yet still end the wait.
INSTANTIATE_TEST_SUITE_P(Codes, SetupResultTest,
                         ::testing::Values(ResultCase{"Success", 0, "Success, device restarted."},
                                           ResultCase{"Fail", 4104, "Fail."},
                                           ResultCase{"NoPermission", 4105, "No permission."},
                                           ResultCase{"NoResponse", 4106, "No response."},
                                           ResultCase{"Unknown4107", 4107, std::nullopt},
                                           ResultCase{"Unknown1", 1, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupPresenterTest, ValidationFailureLeavesRecordAndLibraryAlone) {
    const auto before = record;
    open([&] {
        // " 8080x" reads as 8080 and "00554" as 554 in the way atoi reads them. The 25-character
        // name then fails.
        view.texts[SetupField::HttpPort] = " 8080x";
        view.texts[SetupField::RtspPort] = "00554";
        view.texts[SetupField::DeviceName] = std::string(25, 'n');
        presenter.onModify();
        // The ports are rewritten although the name then fails.
        EXPECT_EQ(view.texts[SetupField::HttpPort], "8080");
        EXPECT_EQ(view.texts[SetupField::RtspPort], "554");
        EXPECT_TRUE(view.modifyEnabled);
    });
    EXPECT_EQ(view.messages, (std::vector<std::string>{texts::kNameTooLong}));
    // After a failed check the record is unchanged and the library is never called.
    EXPECT_EQ(record, before);
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(SetupPresenterTest, RefusedPortsAreNotRewritten) {
    open([&] {
        // Both read as 554, so the duplicate check fails and the fields keep what the user typed.
        view.texts[SetupField::HttpPort] = " 554x";
        view.texts[SetupField::RtspPort] = "0554";
        presenter.onModify();
        EXPECT_EQ(view.texts[SetupField::HttpPort], " 554x");
        EXPECT_EQ(view.texts[SetupField::RtspPort], "0554");
    });
    EXPECT_EQ(view.messages, (std::vector<std::string>{texts::kDuplicatePorts}));
}

TEST_F(SetupPresenterTest, ZeroGatewayGoesBackToTheOneShownAtOpening) {
    open([&] {
        view.addresses[SetupField::Gateway] = common::Ipv4{10, 1, 1, 1};
        // The gateway was changed and then blanked; after the refusal the box shows the gateway
        // from the opening again, not 10.1.1.1.
        view.addresses[SetupField::Gateway] = std::nullopt;  // blanked: reads 0.0.0.0
        presenter.onModify();
        EXPECT_EQ(view.addresses[SetupField::Gateway], (common::Ipv4{192, 168, 1, 1}));
    });
    EXPECT_EQ(view.messages, (std::vector<std::string>{texts::kGatewayZero}));
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(SetupPresenterTest, DeviceWithZeroGatewayCannotBeSubmittedUntilItChanges) {
    record.gateway = {};
    open([&] {
        // The gateway at the opening was itself zero, so restoring it leaves the box at zero, and
        // only a typed nonzero gateway lets the second press through.
        presenter.onModify();
        EXPECT_EQ(view.addresses[SetupField::Gateway], common::Ipv4{});
        view.addresses[SetupField::Gateway] = common::Ipv4{192, 168, 1, 254};
        // Code 0 is returned during the setup call, so no finishSetup is needed.
        library.completeSetupAtOnce = 0;
        presenter.onModify();
    });
    EXPECT_EQ(view.messages,
              (std::vector<std::string>{texts::kGatewayZero, "Success, device restarted."}));
}

TEST_F(SetupPresenterTest, CredentialsAreEmptyAgainAtTheNextOpening) {
    library.completeSetupAtOnce = 0;
    open([&] {
        view.texts[SetupField::UserName] = "admin";
        view.texts[SetupField::Password] = "secret";
        presenter.onModify();
        // Cancel after a successful Modify; the next opening must still start with blank
        // credentials.
        presenter.onCancel();
    });
    open([&] {
        EXPECT_EQ(view.texts[SetupField::UserName], "");
        EXPECT_EQ(view.texts[SetupField::Password], "");
    });
    // The typed password must not reach any logged event, and messages are part of that log.
    for (const auto& e : view.events) EXPECT_EQ(e.find("secret"), std::string::npos) << e;
}

TEST_F(SetupPresenterTest, ResultBeforeTheProgressShowsStillEndsTheWait) {
    // The result arrives inside the setup call, before any progress display.
    library.completeSetupAtOnce = 4104;
    open([&] { presenter.onModify(); });
    // No progress display at all: it would have stayed up with nothing to end it.
    EXPECT_EQ(view.events, (std::vector<std::string>{"modify on", "open", "modify off", "modify on",
                                                     "message Fail."}));
}

TEST_F(SetupPresenterTest, EscapeOnProgressThenResultStillReenablesAndSpeaks) {
    open([&] {
        // The progress display returns at once with no result yet; the request stays pending, and
        // the later finishSetup still turns Modify back on and shows the message.
        presenter.onModify();  // the user dismissed the progress display (fake returns)
        EXPECT_FALSE(view.modifyEnabled);
        EXPECT_TRUE(presenter.isRequestPending());
        library.finishSetup(4106);
        EXPECT_TRUE(view.modifyEnabled);
    });
    EXPECT_EQ(view.messages, (std::vector<std::string>{"No response."}));
}

TEST_F(SetupPresenterTest, MissingResultLeavesModifyDisabledAndIgnoresMorePresses) {
    open([&] {
        presenter.onModify();
        // While the first request is pending the second press does nothing, so the library sees a
        // single setup call.
        presenter.onModify();
        EXPECT_FALSE(view.modifyEnabled);
    });
    EXPECT_EQ(library.calls, (std::vector<std::string>{"duration 20000", "setup"}));
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(SetupPresenterTest, LateResultAfterLeavingTouchesNothing) {
    open([&] {
        presenter.onModify();  // progress dismissed by the user
        // Cancel while the request is still pending; it counts as the one exit the owner hears
        // about.
        presenter.onCancel();
    });
    const auto eventsAtClose = view.events;
    // The result arrives after the dialog has closed and must add no event.
    library.finishSetup(0);
    EXPECT_EQ(view.events, eventsAtClose);
    EXPECT_EQ(owner.calls, 1);
}

TEST_F(SetupPresenterTest, LateResultOfAnEarlierOpeningIsNotTakenForTheNewOne) {
    open([&] {
        presenter.onModify();
        presenter.onCancel();
    });
    open([&] {
        // This result belongs to the earlier opening and must not re-enable Modify or show a
        // message here; only the result for this opening's own request speaks.
        library.finishSetup(4105);  // belongs to the closed opening
        EXPECT_TRUE(view.modifyEnabled);
        EXPECT_TRUE(view.messages.empty());
        presenter.onModify();
        library.finishSetup(0);
    });
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Success, device restarted."}));
}

TEST_F(SetupPresenterTest, ResultAfterThePresenterIsGoneIsDropped) {
    FakeSetupView otherView;
    FakeProgress otherProgress{otherView.events};
    {
        // Shares the fixture's library, which then gets a result after this presenter is destroyed
        // at the end of the block.
        SetupPresenter shortLived(otherView, otherProgress, library, Codeset("UTF-8"));
        otherView.whileOpen = [&] { shortLived.onModify(); };
        shortLived.doModalForDevice(record, owner);
    }
    library.finishSetup(0);  // must not reach the destroyed presenter
    EXPECT_TRUE(otherView.messages.empty());
}

TEST_F(SetupPresenterTest, OkNeverClosesAndEveryExitTellsTheOwner) {
    open([&] {
        // OK leaves the dialog open; only Cancel closes it, and a second Cancel neither ends it
        // again nor tells the owner again.
        presenter.onOk();
        EXPECT_TRUE(presenter.isOpen());
        EXPECT_EQ(view.ended, 0);
        presenter.onCancel();
        EXPECT_FALSE(presenter.isOpen());
        presenter.onCancel();  // a second close request of the same opening
    });
    EXPECT_EQ(view.ended, 1);
    EXPECT_EQ(owner.calls, 1);
}

/// A login session that answers from the test.
struct FakeLogin final : LoginSession {
    // currentLogin returns login, whyNoLogin returns whyNot, and askLogin counts each call and
    // returns answer.
    std::optional<Login> login;
    std::optional<std::string> whyNot;
    bool answer = false;
    int asked = 0;
    std::optional<Login> currentLogin() const override { return login; }
    std::optional<std::string> whyNoLogin() const override { return whyNot; }
    bool askLogin() override {
        ++asked;
        return answer;
    }
};

/// A record as a library writes it for a camera that shows its settings only
/// after a login: mask, gateway and DNS 0.0.0.0, RTSP port 0.
kovra::RecordFields unreadRecord() {
    // Zero mask, gateway and DNS and RTSP port 0 make the presenter treat these settings as
    // unread.
    kovra::RecordFields r = sampleRecord("Garage 1", "M1", 30);
    r.subnetMask = {};
    r.gateway = {};
    r.dns1 = {};
    r.dns2 = {};
    r.rtspPort = 0;
    return r;
}

TEST_F(SetupPresenterTest, UnreadSettingsShowBlankWithTheNoticeAndGoBackUntouched) {
    record = unreadRecord();
    const auto before = record;
    FakeLogin login;
    // The session is passed by pointer and has to outlive the dialog's use of it; with no reason
    // given, the notice offers a login.
    presenter.setLoginSession(&login);
    library.completeSetupAtOnce = 0;
    open([&] {
        EXPECT_TRUE(view.noticeShown);
        EXPECT_EQ(view.noticeLoginWhyNot, std::nullopt);
        for (SetupField f :
             {SetupField::SubnetMask, SetupField::Gateway, SetupField::Dns1, SetupField::Dns2})
            EXPECT_EQ(view.addresses.at(f), std::nullopt) << static_cast<int>(f);
        EXPECT_EQ(view.addresses.at(SetupField::IpAddress), (common::Ipv4{192, 168, 1, 30}));
        // An unread port is shown blank rather than "0".
        EXPECT_EQ(view.texts[SetupField::RtspPort], "");
        // Only the name changes: neither the unread RTSP port nor the unread
        // gateway is taken for a typed value.
        view.texts[SetupField::DeviceName] = "Garage 2";
        presenter.onModify();
    });
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Success, device restarted."}));
    ASSERT_EQ(library.setupRecords.size(), 1u);
    kovra::RecordFields expected = before;
    kovra::writeText(expected.deviceName, "Garage 2");
    // Only the name differs; the unread zeros go back exactly as they were read, with no gateway
    // check.
    EXPECT_EQ(library.setupRecords[0], expected);
    EXPECT_EQ(view.texts[SetupField::RtspPort], "");  // not rewritten as "0"
}

struct TouchedCase {
    const char* name;
    std::function<void(FakeSetupView&)> edit;
    std::optional<std::string> message;
    // Applied to a copy of the record as read; left null for the cases that expect a refusal.
    std::function<void(kovra::RecordFields&)> expectedChange;  ///< on the record as read
};

class SetupTouchedFieldTest : public SetupPresenterTest,
                              public ::testing::WithParamInterface<TouchedCase> {};

// Once the user fills in an unread field, it is checked like any typed value and sent: "0" is
// refused, and "80" clashes with the record's HTTP port.
TEST_P(SetupTouchedFieldTest, AnUnreadFieldIsCheckedAndSentOnceTheUserFillsItIn) {
    record = unreadRecord();
    const auto before = record;
    library.completeSetupAtOnce = 0;
    open([&] {
        GetParam().edit(view);
        presenter.onModify();
    });
    // A refused edit leaves the record as read and sends nothing.
    if (GetParam().message) {
        EXPECT_EQ(view.messages, (std::vector<std::string>{*GetParam().message}));
        EXPECT_TRUE(library.setupRecords.empty());
        EXPECT_EQ(record, before);
        return;
    }
    ASSERT_EQ(library.setupRecords.size(), 1u);
    kovra::RecordFields expected = before;
    GetParam().expectedChange(expected);
    EXPECT_EQ(library.setupRecords[0], expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SetupTouchedFieldTest,
    ::testing::Values(
        TouchedCase{"RtspTypedZero", [](FakeSetupView& v) { v.texts[SetupField::RtspPort] = "0"; },
                    texts::kInvalidRtspPort, nullptr},
        TouchedCase{"RtspTypedAsHttp",
                    [](FakeSetupView& v) { v.texts[SetupField::RtspPort] = "80"; },
                    texts::kDuplicatePorts, nullptr},
        TouchedCase{"RtspTyped", [](FakeSetupView& v) { v.texts[SetupField::RtspPort] = "8554"; },
                    std::nullopt, [](kovra::RecordFields& r) { r.rtspPort = 8554; }},
        TouchedCase{"MaskAndGatewayTyped",
                    [](FakeSetupView& v) {
                        v.addresses[SetupField::SubnetMask] = common::Ipv4{255, 255, 0, 0};
                        v.addresses[SetupField::Gateway] = common::Ipv4{192, 168, 0, 1};
                    },
                    std::nullopt,
                    [](kovra::RecordFields& r) {
                        r.subnetMask = {255, 255, 0, 0};
                        r.gateway = {192, 168, 0, 1};
                    }},
        TouchedCase{"Dns2Typed",
                    [](FakeSetupView& v) {
                        v.addresses[SetupField::Dns2] = common::Ipv4{1, 1, 1, 1};
                    },
                    std::nullopt,
                    [](kovra::RecordFields& r) {
                        r.dns2 = {1, 1, 1, 1};
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupPresenterTest, UntouchedFieldsGoBackByteForByte) {
    // A Latin-1 location (not UTF-8: the dialog can only show it repaired) and
    // bytes after a terminator: neither may change when only the port does.
    const char latin1[] = "Caf\xE9";
    // The location is zeroed before the Latin-1 bytes are copied in, so everything after them is
    // zero.
    record.deviceLocation.fill(0);
    std::copy(latin1, latin1 + 4, record.deviceLocation.begin());
    // A byte after the name's terminator, which has to survive because the name is not edited.
    record.deviceName[30] = 0x7A;
    const auto before = record;
    library.completeSetupAtOnce = 0;
    open([&] {
        EXPECT_EQ(view.texts[SetupField::DeviceLocation], "Caf\xEF\xBF\xBD");
        // Mask, gateway, DNS and RTSP port are nonzero here, so no notice appears.
        EXPECT_FALSE(view.noticeShown);
        view.texts[SetupField::HttpPort] = "8080";
        presenter.onModify();
    });
    ASSERT_EQ(library.setupRecords.size(), 1u);
    kovra::RecordFields expected = before;
    expected.httpPort = 8080;
    // Equal to the record as read except for the HTTP port, including the location bytes and the
    // byte after the terminator.
    EXPECT_EQ(library.setupRecords[0], expected);
}

TEST_F(SetupPresenterTest, ANameTheDeviceAlreadyHasIsNotCheckedWhenLeftAlone) {
    // 30 characters, past the 24 that validation allows, yet the first press passes because the
    // name was left untouched.
    kovra::writeText(record.deviceName, std::string(30, 'n'));
    library.completeSetupAtOnce = 0;
    open([&] {
        view.texts[SetupField::HttpPort] = "8080";
        presenter.onModify();
        // Typed, the same length is refused as ever.
        view.texts[SetupField::DeviceName] = std::string(31, 'n');
        // The second press is refused without a library call, so only one record was sent.
        presenter.onModify();
    });
    EXPECT_EQ(view.messages,
              (std::vector<std::string>{"Success, device restarted.", texts::kNameTooLong}));
    ASSERT_EQ(library.setupRecords.size(), 1u);
    EXPECT_EQ(kovra::fieldText(library.setupRecords[0].deviceName), std::string(30, 'n'));
}

TEST_F(SetupPresenterTest, CredentialsStartFromTheLoginAndCanBeChanged) {
    FakeLogin login;
    // The credentials start from the login; the typed password replaces the one from the login,
    // and the user name is kept.
    login.login = Login{"admin", "from-login"};
    presenter.setLoginSession(&login);
    library.completeSetupAtOnce = 0;
    open([&] {
        EXPECT_EQ(view.texts[SetupField::UserName], "admin");
        EXPECT_EQ(view.texts[SetupField::Password], "from-login");
        view.texts[SetupField::Password] = "typed";
        presenter.onModify();
    });
    EXPECT_EQ(kovra::fieldText(library.setupRecords.at(0).userName), "admin");
    EXPECT_EQ(kovra::fieldText(library.setupRecords.at(0).password), "typed");
}

TEST_F(SetupPresenterTest, LogInFromTheNoticeClosesOnlyAfterANewLogin) {
    record = unreadRecord();
    FakeLogin login;
    presenter.setLoginSession(&login);
    open([&] {
        // askLogin returns false, so the dialog stays open.
        presenter.onLogIn();  // cancelled
        EXPECT_TRUE(presenter.isOpen());
        login.answer = true;
        // askLogin now returns true, so the dialog closes, the owner is told once, and nothing is
        // sent to the library.
        presenter.onLogIn();
        EXPECT_FALSE(presenter.isOpen());
    });
    EXPECT_EQ(login.asked, 2);
    EXPECT_EQ(owner.calls, 1);  // the main window searches again, now with the login
    EXPECT_TRUE(library.calls.empty());
}

TEST_F(SetupPresenterTest, WithoutALoginTheNoticeSaysWhyItCannotOfferOne) {
    record = unreadRecord();
    FakeLogin login;
    // The notice shows this reason instead of offering a login.
    login.whyNot = texts::kLogInUnavailable;
    presenter.setLoginSession(&login);
    open([&] {
        EXPECT_TRUE(view.noticeShown);
        EXPECT_EQ(view.noticeLoginWhyNot, std::string(texts::kLogInUnavailable));
    });
}

}  // namespace
}  // namespace finder::setup
