#include "finder/setup/SetupPresenter.h"

#include "finder/setup/SetupRecord.h"
#include "finder/setup/SetupTexts.h"

namespace finder::setup {

SetupPresenter::SetupPresenter(SetupView& view, ProgressView& progressView,
                               binding::SearchLibrary& library, Codeset userCodeset)
    : m_view(view),
      m_progress(progressView),
      m_library(library),
      m_codeset(std::move(userCodeset)) {}

SetupPresenter::~SetupPresenter() = default;

void SetupPresenter::doModalForDevice(kovra::RecordFields& record, CStatusCallBack2& owner) {
    m_record = &record;
    m_owner = &owner;
    // A result still owed to an earlier opening belongs to a dialog that is gone.
    m_pendingRequest = 0;
    m_open = true;
    loadFields();
    m_view.setModifyEnabled(true);
    m_view.runModal();
    m_open = false;
}

void SetupPresenter::loadFields() {
    m_unread = model::unreadValues(*m_record);
    SetupForm form = formFromRecord(*m_record);
    m_view.setText(SetupField::DeviceName, form.deviceName);
    m_view.setText(SetupField::DeviceLocation, form.deviceLocation);
    m_view.setText(SetupField::HttpPort, form.httpPort);
    m_view.setText(SetupField::RtspPort, form.rtspPort);
    // A value the search could not read is shown blank, never as 0.0.0.0.
    const auto showAddress = [this](SetupField field, const common::Ipv4& address, bool unread) {
        if (unread)
            m_view.clearAddress(field);
        else
            m_view.setAddress(field, address);
    };
    showAddress(SetupField::IpAddress, form.ip, false);
    showAddress(SetupField::SubnetMask, form.mask, m_unread.mask);
    showAddress(SetupField::Gateway, form.gateway, m_unread.gateway);
    showAddress(SetupField::Dns1, form.dns1, m_unread.dns1);
    showAddress(SetupField::Dns2, form.dns2, m_unread.dns2);
    m_gatewayAtOpen = m_unread.gateway ? std::nullopt : std::optional(form.gateway);
    // Credentials come from the login of this run, if any; never from an
    // earlier opening.
    if (const auto login = m_login ? m_login->currentLogin() : std::nullopt) {
        form.userName = login->user;
        form.password = login->password;
    }
    m_view.setText(SetupField::UserName, form.userName);
    m_view.setText(SetupField::Password, form.password);
    m_formAtOpen = form;
    m_view.showUnreadNotice(
        m_unread.settings,
        m_login ? m_login->whyNoLogin() : std::optional<std::string>(texts::kLogInUnavailable));
}

SetupForm SetupPresenter::readFields() const {
    SetupForm form;
    form.userName = m_view.text(SetupField::UserName);
    form.password = m_view.text(SetupField::Password);
    form.deviceName = m_view.text(SetupField::DeviceName);
    form.deviceLocation = m_view.text(SetupField::DeviceLocation);
    form.httpPort = m_view.text(SetupField::HttpPort);
    form.rtspPort = m_view.text(SetupField::RtspPort);
    form.ip = m_view.address(SetupField::IpAddress);
    form.mask = m_view.address(SetupField::SubnetMask);
    form.gateway = m_view.address(SetupField::Gateway);
    form.dns1 = m_view.address(SetupField::Dns1);
    form.dns2 = m_view.address(SetupField::Dns2);
    return form;
}

void SetupPresenter::onModify() {
    if (!m_open || m_pendingRequest != 0) return;
    const SetupForm form = readFields();
    // A value the search could not read, left as it was, is not checked: it
    // is not going to the device. Nor is a name or location the device already
    // has (one longer than the dialog allows, for instance).
    CheckedFields checked;
    checked.deviceName = form.deviceName != m_formAtOpen.deviceName;
    checked.deviceLocation = form.deviceLocation != m_formAtOpen.deviceLocation;
    checked.httpPort = !(m_unread.httpPort && form.httpPort == m_formAtOpen.httpPort);
    checked.rtspPort = !(m_unread.rtspPort && form.rtspPort == m_formAtOpen.rtspPort);
    checked.gateway = !(m_unread.gateway && form.gateway == m_formAtOpen.gateway);
    const ValidationResult check = validate(form, m_codeset, checked);
    if (check.ports) {
        if (checked.httpPort)
            m_view.setText(SetupField::HttpPort, std::to_string(check.ports->first));
        if (checked.rtspPort)
            m_view.setText(SetupField::RtspPort, std::to_string(check.ports->second));
    }
    if (check.resetGateway) {
        if (m_gatewayAtOpen)
            m_view.setAddress(SetupField::Gateway, *m_gatewayAtOpen);
        else
            m_view.clearAddress(SetupField::Gateway);
    }
    if (check.message) {
        m_view.showMessage(*check.message);
        return;
    }

    m_view.setModifyEnabled(false);
    writeForm(*m_record, form, m_formAtOpen, m_codeset);
    m_library.setDuration(binding::kSetupDuration);
    m_progress.begin();
    const std::uint64_t request = ++m_lastRequest;
    m_pendingRequest = request;
    // The binding copies the record: the list entry it came from is rebuilt by
    // the search that leaving the dialog starts, while the library may still read it.
    m_library.setup(*m_record, m_token,
                    [this, request](std::uint32_t code) { onSetupDone(request, code); });
    m_progress.run();
}

void SetupPresenter::onSetupDone(std::uint64_t request, std::uint32_t code) {
    if (request != m_pendingRequest) return;
    m_pendingRequest = 0;
    // The user left the dialog while the request ran: nothing of it is on screen to update.
    if (!m_open) return;
    m_view.setModifyEnabled(true);
    m_progress.complete();
    if (const auto message = texts::resultMessage(code)) m_view.showMessage(*message);
}

void SetupPresenter::onLogIn() {
    if (!m_open || m_pendingRequest != 0 || !m_login) return;
    if (m_login->askLogin()) onCancel();
}

void SetupPresenter::onCancel() {
    if (!m_open) return;
    m_open = false;
    m_pendingRequest = 0;
    m_view.end();
    if (m_owner) m_owner->StatusCallBack();
}

}  // namespace finder::setup
