#include "scanner/protocol/ScanCommand.h"

#include <algorithm>

namespace scanner::protocol {

using namespace command;

namespace {
template <std::size_t N>
void put(ScanCommand::Bytes& bytes, std::size_t offset, const std::array<std::uint8_t, N>& value) {
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}
void putText(ScanCommand::Bytes& bytes, std::size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}
}  // namespace

void ScanCommand::clear() {
    m_bytes.fill(0);
}

void ScanCommand::markStart() {
    m_bytes[kNameFlag] = kProbeFlag;
    m_bytes[kStartMark] = kProbeFlag;
}

void ScanCommand::makeProbe(Family family) {
    setMagic(family);
    m_bytes[kAddressFlag] = kProbeFlag;
    m_bytes[kGatewayFlag] = kProbeFlag;
}

void ScanCommand::setMagic(Family family) {
    putText(m_bytes, kMagic, family == Family::First ? kFirstMagic : kSecondMagic);
}

void ScanCommand::setAddressFlag(std::uint8_t flag) {
    m_bytes[kAddressFlag] = flag;
}

void ScanCommand::setInterfaceTag() {
    putText(m_bytes, kInterfaceTag, "eth1");
}

void ScanCommand::setAddresses(const common::Ipv4& ip, const common::Mac& mac,
                               const common::Ipv4& mask) {
    put(m_bytes, kIpAddress, ip);
    put(m_bytes, kMacAddress, mac);
    put(m_bytes, kSubnetMask, mask);
}

void ScanCommand::setGateway(const common::Ipv4& gateway, bool withTag) {
    m_bytes[kGatewayFlag] = kChangeFlag;
    if (withTag) putText(m_bytes, kGatewayTag, "gw");
    put(m_bytes, kGateway, gateway);
}

void ScanCommand::setName(std::string_view name) {
    m_bytes[kNameFlag] = kChangeFlag;
    std::fill_n(m_bytes.begin() + kName, kNameWidth, std::uint8_t{0});
    const std::size_t length = std::min(name.find('\0'), std::min(name.size(), kNameWidth));
    putText(m_bytes, kName, name.substr(0, length));
}

void ScanCommand::clearNameFlag() {
    m_bytes[kNameFlag] = 0;
}

void ScanCommand::setPort(int port) {
    m_bytes[kPortFlag] = kChangeFlag;
    writeDecimalField(port, std::span<std::uint8_t, kDecimalFieldWidth>(m_bytes.data() + kPort,
                                                                        kDecimalFieldWidth));
}

void ScanCommand::clearPortFlag() {
    m_bytes[kPortFlag] = 0;
}

void ScanCommand::setDns(const common::Ipv4& dns1, const common::Ipv4& dns2) {
    m_bytes[kDnsFlag] = kChangeFlag;
    put(m_bytes, kDns1, dns1);
    put(m_bytes, kDns2, dns2);
}

void ScanCommand::setIpModeChange(bool dhcp) {
    m_bytes[kIpModeFlag] = kChangeFlag;
    m_bytes[kIpModeDhcp] = dhcp ? 1 : 0;
}

void ScanCommand::setSecondFamilyIpMode(bool dhcp) {
    m_bytes[kSecondIpMode] = dhcp ? kSecondFamilyDhcp : kSecondFamilyStatic;
}

std::span<const std::uint8_t> ScanCommand::datagram(Family family) const {
    return std::span<const std::uint8_t>(m_bytes).first(datagramLength(family));
}

}  // namespace scanner::protocol
