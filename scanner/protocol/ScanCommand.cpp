/*
 * Implements the writes into the single fixed 194-byte command record. Each setter stores a flag
 * byte and its values at fixed offsets from the command layout, and datagram cuts the record to a
 * family's length for sending. Nothing here resets other fields, so every send carries whatever
 * earlier setters left.
 */
#include "scanner/protocol/ScanCommand.h"

#include <algorithm>

#include "common/ByteWriter.h"

namespace scanner::protocol {

using namespace command;

using common::putAt;
using common::putTextAt;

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
    putTextAt(m_bytes, kMagic, family == Family::First ? kFirstMagic : kSecondMagic);
}

void ScanCommand::setAddressFlag(std::uint8_t flag) {
    m_bytes[kAddressFlag] = flag;
}

void ScanCommand::setInterfaceTag() {
    putTextAt(m_bytes, kInterfaceTag, "eth1");
}

void ScanCommand::setAddresses(const common::Ipv4& ip, const common::Mac& mac,
                               const common::Ipv4& mask) {
    putAt(m_bytes, kIpAddress, ip);
    putAt(m_bytes, kMacAddress, mac);
    putAt(m_bytes, kSubnetMask, mask);
}

void ScanCommand::setGateway(const common::Ipv4& gateway, bool withTag) {
    m_bytes[kGatewayFlag] = kChangeFlag;
    if (withTag) putTextAt(m_bytes, kGatewayTag, "gw");
    putAt(m_bytes, kGateway, gateway);
}

void ScanCommand::setName(std::string_view name) {
    m_bytes[kNameFlag] = kChangeFlag;
    // Clearing all 18 bytes first keeps a shorter name from leaving the tail of the previous one
    // in the field.
    std::fill_n(m_bytes.begin() + kName, kNameWidth, std::uint8_t{0});
    // The length is the smallest of the first NUL, the size and 18: "ab\0cd" gives 2 and a
    // 20-character name gives 18; find's npos never wins the minimum.
    const std::size_t length = std::min(name.find('\0'), std::min(name.size(), kNameWidth));
    putTextAt(m_bytes, kName, name.substr(0, length));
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
    putAt(m_bytes, kDns1, dns1);
    putAt(m_bytes, kDns2, dns2);
}

void ScanCommand::setIpModeChange(bool dhcp) {
    m_bytes[kIpModeFlag] = kChangeFlag;
    m_bytes[kIpModeDhcp] = dhcp ? 1 : 0;
}

// Byte 64 is also the first byte of DNS 1, so this setter and setDns overwrite each other and the
// later call wins.
void ScanCommand::setSecondFamilyIpMode(bool dhcp) {
    m_bytes[kSecondIpMode] = dhcp ? kSecondFamilyDhcpMode : kSecondFamilyStaticMode;
}

// The first family sends bytes 0..73 and the second bytes 0..192; byte 193 is never sent.
std::span<const std::uint8_t> ScanCommand::datagram(Family family) const {
    return std::span<const std::uint8_t>(m_bytes).first(datagramLength(family));
}

}  // namespace scanner::protocol
