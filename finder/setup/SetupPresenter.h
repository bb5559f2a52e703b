#pragma once
// The Setup dialog's behaviour, free of any window system: loading one
// device's record into the fields, the checks in order, writing the record,
// the request to the library with its progress display, the result message,
// and telling the owner when the dialog closes.

#include <cstdint>
#include <memory>
#include <optional>

#include "finder/binding/SearchLibrary.h"
#include "finder/model/UnreadValues.h"
#include "finder/setup/Codeset.h"
#include "finder/setup/LoginSession.h"
#include "finder/setup/ProgressPresenter.h"
#include "finder/setup/SetupValidation.h"
#include "finder/setup/SetupView.h"
#include "finder/setup/StatusCallBack.h"
#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::setup {

/// The call the main dialog makes; tests of the main dialog stand in for it.
class SetupLauncher {
public:
    virtual ~SetupLauncher() = default;
    /// Runs the dialog modally over record (edited in place) and tells owner when it closes.
    virtual void doModalForDevice(kovra::RecordFields& record, CStatusCallBack2& owner) = 0;
};

class SetupPresenter final : public SetupLauncher {
public:
    SetupPresenter(SetupView& view, ProgressView& progressView, binding::SearchLibrary& library,
                   Codeset userCodeset = Codeset::current());
    ~SetupPresenter() override;
    SetupPresenter(const SetupPresenter&) = delete;
    SetupPresenter& operator=(const SetupPresenter&) = delete;

    void doModalForDevice(kovra::RecordFields& record, CStatusCallBack2& owner) override;

    /// The login that User Name and Password start from, and that the notice's
    /// "Log in…" asks for; none: they start empty and the button is disabled.
    void setLoginSession(LoginSession* login) { m_login = login; }

    void onModify();
    /// "Log in…" in the notice: after a new login the dialog closes, and the
    /// owner's new search reads the settings that the login opens up.
    void onLogIn();
    /// Enter outside the Modify button: the dialog never closes by OK.
    void onOk() {}
    /// Exit, Escape and the close box.
    void onCancel();

    bool isOpen() const { return m_open; }
    bool isRequestPending() const { return m_pendingRequest != 0; }

private:
    void loadFields();
    SetupForm readFields() const;
    void onSetupDone(std::uint64_t request, std::uint32_t code);

    SetupView& m_view;
    ProgressPresenter m_progress;
    binding::SearchLibrary& m_library;
    Codeset m_codeset;
    kovra::RecordFields* m_record = nullptr;
    CStatusCallBack2* m_owner = nullptr;
    std::optional<common::Ipv4> m_gatewayAtOpen;
    /// The fields as they were shown at opening: only what differs is written.
    SetupForm m_formAtOpen;
    /// The record's values the search could not read.
    model::UnreadValues m_unread;
    LoginSession* m_login = nullptr;
    bool m_open = false;
    /// The request whose result this opening of the dialog still waits for; 0: none.
    std::uint64_t m_pendingRequest = 0;
    std::uint64_t m_lastRequest = 0;
    /// Goes with the presenter, so a result that comes later is dropped.
    binding::RequesterToken m_token;
};

}  // namespace finder::setup
