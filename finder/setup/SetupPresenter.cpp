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
    const SetupForm form = formFromRecord(*m_record);
    m_view.setText(SetupField::DeviceName, form.deviceName);
    m_view.setText(SetupField::DeviceLocation, form.deviceLocation);
    m_view.setText(SetupField::HttpPort, form.httpPort);
    m_view.setText(SetupField::RtspPort, form.rtspPort);
    m_view.setAddress(SetupField::IpAddress, form.ip);
    m_view.setAddress(SetupField::SubnetMask, form.mask);
    m_view.setAddress(SetupField::Gateway, form.gateway);
    m_view.setAddress(SetupField::Dns1, form.dns1);
    m_view.setAddress(SetupField::Dns2, form.dns2);
    m_gatewayAtOpen = form.gateway;
    // Credentials are never carried from one opening to the next.
    m_view.setText(SetupField::UserName, {});
    m_view.setText(SetupField::Password, {});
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
    const ValidationResult check = validate(form, m_codeset);
    if (check.ports) {
        m_view.setText(SetupField::HttpPort, std::to_string(check.ports->first));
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
    writeForm(*m_record, form, m_codeset);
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

void SetupPresenter::onCancel() {
    if (!m_open) return;
    m_open = false;
    m_pendingRequest = 0;
    m_view.end();
    if (m_owner) m_owner->StatusCallBack();
}

}  // namespace finder::setup
