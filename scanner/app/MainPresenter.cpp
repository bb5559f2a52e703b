#include "scanner/app/MainPresenter.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/Decimal.h"
#include "common/Octets.h"
#include "scanner/app/AddressConflicts.h"
#include "scanner/app/DeviceCsv.h"
#include "scanner/app/DeviceToolTip.h"
#include "scanner/app/DeviceUrl.h"
#include "scanner/app/UiTexts.h"

namespace scanner::app {

namespace {

constexpr Control kAddressFields[] = {Control::IpAddress, Control::Gateway, Control::SubnetMask,
                                      Control::Dns1, Control::Dns2};

}  // namespace

MainPresenter::MainPresenter(MainView& view, net::DeviceTable& table, net::CommandChannel& channel,
                             std::function<bool()> startReceiveThread)
    : m_view(view),
      m_table(table),
      m_channel(channel),
      m_startReceiveThread(std::move(startReceiveThread)) {}

void MainPresenter::onInitDialog() {
    const UiTexts& texts = uiTexts();
    m_view.setText(Control::DeviceName, "");
    m_view.setText(Control::MacAddress, "");
    m_view.setText(Control::HttpPort, std::to_string(m_httpPort));

    m_view.setText(Control::ListTitle, texts.listTitle);
    m_view.setText(Control::StaticRadio, texts.staticMode);
    m_view.setText(Control::DhcpRadio, texts.dhcpMode);
    m_view.setText(Control::NameLabel, texts.nameLabel);
    m_view.setText(Control::ModeLabel, texts.modeLabel);
    m_view.setText(Control::AddressLabel, texts.addressLabel);
    m_view.setText(Control::MaskLabel, texts.maskLabel);
    m_view.setText(Control::GatewayLabel, texts.gatewayLabel);
    m_view.setText(Control::Dns1Label, texts.dns1Label);
    m_view.setText(Control::Dns2Label, texts.dns2Label);
    m_view.setText(Control::PortLabel, texts.portLabel);
    m_view.setText(Control::MacLabel, texts.macLabel);
    m_view.setText(Control::SearchButton, texts.search);
    m_view.setText(Control::ModifyButton, texts.modify);
    m_view.setText(Control::ExitButton, texts.exit);
    m_view.setText(Control::HelpPanel, helpText(texts));

    // Without the receive thread nothing is heard, but the dialog stays usable.
    if (!m_startReceiveThread || !m_startReceiveThread())
        m_view.showMessage(texts.rxThreadFailed, texts.rxThreadCaption);

    // Port 0 shows as an empty field rather than "0".
    m_view.setText(Control::HttpPort, "");

    const int width = m_view.listWidth();
    m_view.setColumns(0, width / 2 + 22, width / 2 - 45);
}

void MainPresenter::onSearch() {
    // The receive side is redrawing a known device's row: leave the table be.
    if (m_table.isBusy()) return;
    clearAndProbe();
}

void MainPresenter::clearAndProbe() {
    m_table.clear();
    m_table.clearSelection();
    emptyFields();
    m_channel.sendProbes();
}

void MainPresenter::emptyFields() {
    m_view.setText(Control::DeviceName, "");
    m_view.setText(Control::MacAddress, "");
    for (Control field : kAddressFields) m_view.clearAddress(field);
    m_view.setText(Control::HttpPort, "");
}

void MainPresenter::onListClick(std::optional<std::string> clickedNumberText) {
    if (!clickedNumberText) return;
    const int number = common::leadingDecimal(*clickedNumberText);
    if (number <= 0) return;
    if (m_table.withRows([](const net::DeviceRows& rows) { return rows.count(); }) == 0) return;
    // When no entry has this number the previous selection stays, and its
    // values are shown again.
    m_table.selectByNumber(number);
    const auto entry = m_table.selected();
    if (!entry) return;
    fillFields(*entry);
}

void MainPresenter::fillFields(const net::DeviceEntry& entry) {
    const std::string name = entry.nameText().substr(0, kMaxNameLength);
    m_httpPort = entry.httpPort;
    m_shownFamily = entry.family;
    const std::string mac = common::formatMacColon(entry.mac);
    m_view.setAddress(Control::Gateway, entry.gateway);
    m_view.setAddress(Control::IpAddress, entry.ip);
    m_view.setAddress(Control::SubnetMask, entry.mask);
    m_view.setEnabled(Control::Dns1, entry.dnsPresent);
    m_view.setEnabled(Control::Dns2, entry.dnsPresent);
    if (entry.ipModePresent) {
        m_view.setVisible(Control::StaticRadio, true);
        m_view.setVisible(Control::DhcpRadio, true);
        showIpMode(entry.dhcpOn);
    } else {
        m_view.setVisible(Control::StaticRadio, false);
        m_view.setVisible(Control::DhcpRadio, false);
        // Modify reads the hidden buttons: they must tell the entry's own mode,
        // not that of a device shown earlier, or a name-only change would also
        // switch the device's IP mode.
        m_view.setChecked(Control::DhcpRadio, entry.dhcpOn);
        m_view.setChecked(Control::StaticRadio, !entry.dhcpOn);
        for (Control field : {Control::IpAddress, Control::SubnetMask, Control::Gateway})
            m_view.setEnabled(field, true);
    }
    // Filled even when disabled, so that Modify reads the values the entry holds.
    m_view.setAddress(Control::Dns1, entry.dns1);
    m_view.setAddress(Control::Dns2, entry.dns2);

    m_view.setText(Control::DeviceName, name);
    m_view.setText(Control::MacAddress, mac);
    m_view.setText(Control::HttpPort, m_httpPort == 0 ? std::string() : std::to_string(m_httpPort));
}

void MainPresenter::showIpMode(bool dhcp) {
    m_view.setChecked(Control::DhcpRadio, dhcp);
    m_view.setChecked(Control::StaticRadio, !dhcp);
    // A DHCP device gets its address from the server: those fields are not the user's.
    for (Control field : {Control::IpAddress, Control::SubnetMask, Control::Gateway})
        m_view.setEnabled(field, !dhcp);
}

void MainPresenter::onStaticClicked() {
    showIpMode(false);
}

void MainPresenter::onDhcpClicked() {
    showIpMode(true);
}

void MainPresenter::onHeaderClick(int column) {
    m_table.withRows([&](net::DeviceRows& rows) { return m_sort.onHeaderClick(column, rows); });
}

void MainPresenter::onDoubleClick() {
    const auto entry = m_table.selected();
    if (!entry) return;
    m_view.openUrl(deviceUrl(*entry));
}

std::optional<std::pair<std::string, int>> MainPresenter::readNameAndPort() {
    const UiTexts& texts = uiTexts();
    std::string name = m_view.text(Control::DeviceName);
    // Characters beyond 8-bit text would reach the device as '?'.
    if (!m_view.holdsEightBitText(Control::DeviceName)) {
        m_view.showValidationError(Control::DeviceName, texts.nameNotEightBit);
        return std::nullopt;
    }
    if (name.size() > kMaxNameLength) {
        m_view.showValidationError(Control::DeviceName, texts.nameTooLong);
        return std::nullopt;
    }
    if (nameProblem(name)) {
        m_view.showValidationError(Control::DeviceName, texts.nameControlCharacter);
        return std::nullopt;
    }
    const auto port = common::wholeDecimal(m_view.text(Control::HttpPort));
    if (!port || *port < 0 || *port > kMaxHttpPort) {
        m_view.showValidationError(Control::HttpPort, texts.portRange);
        return std::nullopt;
    }
    m_httpPort = *port;
    return std::pair{std::move(name), *port};
}

void MainPresenter::onModify() {
    const UiTexts& texts = uiTexts();

    // An empty port field means port 0, but only while the device shown has
    // no port; otherwise an emptied field is refused like any non-number.
    if (m_httpPort == 0) {
        const auto typed = common::wholeDecimal(m_view.text(Control::HttpPort));
        if (!typed || *typed == 0) m_view.setText(Control::HttpPort, "0");
    }
    auto nameAndPort = readNameAndPort();
    if (!nameAndPort) return;
    if (nameAndPort->second == 0) m_view.setText(Control::HttpPort, "");

    ModifyValues values;
    values.name = std::move(nameAndPort->first);
    values.httpPort = nameAndPort->second;
    values.ip = m_view.address(Control::IpAddress);
    values.gateway = m_view.address(Control::Gateway);
    values.mask = m_view.address(Control::SubnetMask);
    values.dns1 = m_view.address(Control::Dns1);
    values.dns2 = m_view.address(Control::Dns2);
    values.dhcp = m_view.isChecked(Control::DhcpRadio);

    // A network or broadcast address is never sent; the user sees nothing.
    if (hasUnusableLastOctet(values.ip)) return;
    // Other settings that would cut the device off are refused with a reason.
    // Only what the user changed is judged.
    if (const auto shown = m_table.selected()) {
        if (const auto problem = cutOffProblem(values, *shown)) {
            m_view.showValidationError(
                problem->field == CutOff::Field::Mask ? Control::SubnetMask : Control::IpAddress,
                texts.addressCutOff + problem->reason + ".");
            return;
        }
    }
    if (needsGatewayQuestion(values) &&
        !m_view.askOkCancel(texts.gatewayQuestion, texts.gatewayCaption))
        return;
    // Another device of this scan already answers with the new address: two
    // devices with one address are both hard to reach, so ask first. Nothing
    // is held while the question is open.
    if (const auto shown = m_table.selected(); shown && values.ip != shown->ip)
        if (const auto owner = otherDeviceWithAddress(m_table.entries(), values.ip, shown->mac))
            if (!m_view.askOkCancel(addressConflictQuestion(values.ip, *owner),
                                    texts.gatewayCaption))
                return;
    // The same for one of the PC's own addresses: the device and the PC clash.
    if (const auto shown = m_table.selected(); shown && values.ip != shown->ip) {
        const auto pcAddresses = m_table.localAddresses();
        if (const auto* pc = common::net::findLocalAddress(pcAddresses, values.ip))
            if (!m_view.askOkCancel(pcAddressQuestion(*pc), texts.gatewayCaption)) return;
    }

    m_channel.clear();

    // Build under the table's lock, send after it is released: the receive
    // thread must never wait on a send, and no message box opens under it.
    bool changed = false;
    int interfaceIndex = 0;
    bool otherDevice = false;
    protocol::Family family = protocol::Family::First;
    protocol::ScanCommand command;
    const bool selected = m_table.updateSelected([&](net::DeviceEntry& entry) {
        // A device of the other family with the same MAC address answered
        // since the click and took the entry over: not the device shown.
        if (m_shownFamily && entry.family != *m_shownFamily) {
            otherDevice = true;
            return;
        }
        if (!settingsChanged(values, entry)) return;
        changed = true;
        interfaceIndex = entry.interfaceIndex;
        family = buildModify(values, entry, command);
    });
    if (!selected) return;
    if (otherDevice) {
        m_view.showMessage(texts.deviceChanged, texts.appName);
        return;
    }

    bool sent = true;
    if (changed) {
        m_channel.edit([&](protocol::ScanCommand& current) { current = command; });
        // Out where the device answered, when that is known.
        sent = m_channel.sendCurrent(family, interfaceIndex);
    }

    // The device restarts with its new settings: look for it again at once.
    if (!m_table.isBusy()) clearAndProbe();

    if (sent)
        m_view.showMessage(texts.rebootNotice, texts.appName);
    else
        m_view.showMessage(texts.sendFailed, texts.appName);
}

void MainPresenter::onExit() {
    m_table.clear();
    m_table.clearSelection();
    m_view.close();
}

void MainPresenter::onEnter() {
    // Deliberately nothing: Enter used to end the program, losing the edits
    // and skipping Exit's clean-up.
}

void MainPresenter::onAbout() {
    m_view.showAbout();
}

void MainPresenter::onSaveListAsCsv() {
    const UiTexts& texts = uiTexts();
    const auto path = m_view.askSavePath("devices.csv");
    if (!path) return;
    // Taken after the question, so that the file holds what the list shows then.
    const std::string csv = formatDeviceCsv(m_table.entries());
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    if (file) file << csv;
    if (file) file.close();
    if (!file) {
        const int error = errno;
        // The path is left out: it is the file system's text, not the dialog's 8-bit text.
        m_view.showMessage(std::string("The list could not be saved: ") + std::strerror(error),
                           texts.appName);
    }
}

}  // namespace scanner::app
