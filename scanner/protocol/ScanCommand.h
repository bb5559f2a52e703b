#pragma once
// The one 194-byte record from which every probe and modify command is sent.
//
// A probe rewrites only the magic and bytes 6 and 25, so it carries whatever
// the last modify command left in the rest; devices in the field may rely on
// that, so the record is deliberately not cleared between sends.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/Octets.h"
#include "scanner/protocol/DecimalField.h"
#include "scanner/protocol/Family.h"

namespace scanner::protocol {

namespace command {
inline constexpr std::size_t kSize = 194;
inline constexpr std::size_t kFirstFamilyLength = 74;    // "PCEdit": bytes 0..73
inline constexpr std::size_t kSecondFamilyLength = 193;  // "QZEdit": bytes 0..192

inline constexpr std::size_t kMagic = 0;          // 6: "PCEdit" / "QZEdit"
inline constexpr std::size_t kAddressFlag = 6;    // 1
inline constexpr std::size_t kInterfaceTag = 7;   // 4: "eth1" (first family)
inline constexpr std::size_t kIpAddress = 11;     // 4
inline constexpr std::size_t kMacAddress = 15;    // 6
inline constexpr std::size_t kSubnetMask = 21;    // 4
inline constexpr std::size_t kGatewayFlag = 25;   // 1
inline constexpr std::size_t kGatewayTag = 26;    // 2: "gw" (first family)
inline constexpr std::size_t kGateway = 28;       // 4
inline constexpr std::size_t kNameFlag = 32;      // 1
inline constexpr std::size_t kName = 33;          // 18
inline constexpr std::size_t kPortFlag = 51;      // 1
inline constexpr std::size_t kPort = 52;          // 5, decimal text
inline constexpr std::size_t kAfterPort = 57;     // 1, always zero
inline constexpr std::size_t kStartMark = 60;     // set to 2 once at start
inline constexpr std::size_t kDnsFlag = 63;       // 1 (first family)
inline constexpr std::size_t kDns1 = 64;          // 4 (first family)
inline constexpr std::size_t kSecondIpMode = 64;  // 1: 220 DHCP / 253 static (second family)
inline constexpr std::size_t kDns2 = 68;          // 4 (first family)
inline constexpr std::size_t kIpModeFlag = 72;    // 1 (first family)
inline constexpr std::size_t kIpModeDhcp = 73;    // 1: 1 DHCP / 0 static (first family)

inline constexpr std::size_t kNameWidth = 18;
inline constexpr std::uint8_t kProbeFlag = 2;
inline constexpr std::uint8_t kChangeFlag = 1;

inline constexpr std::string_view kFirstMagic = "PCEdit";
inline constexpr std::string_view kSecondMagic = "QZEdit";

static_assert(kName + kNameWidth == kPortFlag);
static_assert(kPort + kDecimalFieldWidth == kAfterPort);
static_assert(kDns2 + 4 == kIpModeFlag);
static_assert(kIpModeDhcp < kFirstFamilyLength);
static_assert(kSecondFamilyLength < kSize);
}  // namespace command

/// Length of a family's datagram: 74 or 193.
constexpr std::size_t datagramLength(Family family) {
    return family == Family::First ? command::kFirstFamilyLength : command::kSecondFamilyLength;
}

class ScanCommand {
public:
    using Bytes = std::array<std::uint8_t, command::kSize>;

    /// All 194 bytes zero, as at program start.
    void clear();
    /// Bytes 32 and 60 to 2; done once before the first probes.
    void markStart();
    /// Magic and bytes 6 and 25 for a probe; everything else stays.
    void makeProbe(Family family);

    // Group setters for the modify commands.
    void setMagic(Family family);
    void setAddressFlag(std::uint8_t flag);
    void setInterfaceTag();  ///< "eth1" at 7
    void setAddresses(const common::Ipv4& ip, const common::Mac& mac, const common::Ipv4& mask);
    /// Flag 1 and the gateway; withTag writes "gw" at 26 (first family only).
    void setGateway(const common::Ipv4& gateway, bool withTag);
    /// Flag 1 and the name as an 18-byte text field (longer input is cut).
    void setName(std::string_view name);
    void clearNameFlag();
    /// Flag 1 and the port as decimal text.
    void setPort(int port);
    void clearPortFlag();
    /// First family: flag 1, DNS 1 and DNS 2.
    void setDns(const common::Ipv4& dns1, const common::Ipv4& dns2);
    /// First family: flag 1 and 1 (DHCP) or 0 (static).
    void setIpModeChange(bool dhcp);
    /// Second family: 220 (DHCP) or 253 (static) at 64.
    void setSecondFamilyIpMode(bool dhcp);

    /// The bytes a family's datagram sends: the first 74 or 193.
    std::span<const std::uint8_t> datagram(Family family) const;
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes{};
};

}  // namespace scanner::protocol
