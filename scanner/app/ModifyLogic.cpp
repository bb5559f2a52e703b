/*
 * Judges an edited set of device settings and turns it into a modify command. valuesOf fills the
 * fields from an entry. hasUnusableLastOctet, needsGatewayQuestion, cutOffProblem and nameProblem
 * judge the edit, and settingsChanged decides whether anything is to be sent. buildModify then
 * picks the entry's family, fills the command and writes the sent values back into that same
 * entry, so a later comparison against the entry sees them as unchanged.
 */
#include "scanner/app/ModifyLogic.h"

#include <cstdint>
#include <cstring>

#include "common/Ipv4Math.h"

namespace scanner::app {

using protocol::ScanCommand;

ModifyValues valuesOf(const net::DeviceEntry& entry) {
    ModifyValues values;
    // The name is cut to 18 characters so that the fields never show more than a device name can
    // hold.
    values.name = entry.nameText().substr(0, kMaxNameLength);
    values.httpPort = entry.httpPort;
    values.ip = entry.ip;
    values.gateway = entry.gateway;
    values.mask = entry.mask;
    values.dns1 = entry.dns1;
    values.dns2 = entry.dns2;
    values.dhcp = entry.dhcpOn;
    return values;
}

bool hasUnusableLastOctet(const common::Ipv4& ip) {
    return ip[3] == 0 || ip[3] == 255;
}

bool gatewayInSubnet(const common::Ipv4& ip, const common::Ipv4& mask,
                     const common::Ipv4& gateway) {
    return common::sameSubnet(ip, gateway, mask);
}

bool needsGatewayQuestion(const ModifyValues& values) {
    // An all-zero gateway counts as no gateway, so it never brings up the question, whatever the
    // address and mask.
    return values.gateway != common::Ipv4{} &&
           !gatewayInSubnet(values.ip, values.mask, values.gateway);
}

std::optional<std::string> addressCutOffReason(const common::Ipv4& ip, const common::Ipv4& mask) {
    const std::string text = common::formatDotted(ip);
    if (common::isThisNetwork(ip))
        return text + " is not a host address (addresses starting with 0 mean \"this network\")";
    if (common::isLoopback(ip))
        return text + " is a loopback address: the device would only talk to itself";
    if (common::isMulticast(ip)) return text + " is a multicast address, not a host address";
    if (ip == common::Ipv4{255, 255, 255, 255})
        return text + " is the broadcast address, not a host address";
    // Only a mask with two or more host bits (/30 and shorter) has network
    // and broadcast addresses of its own.
    const auto prefix = common::prefixLength(mask);
    if (prefix && *prefix <= 30) {
        if (ip == common::subnetNetwork(ip, mask))
            return text + " is the network address of its subnet under mask " +
                   common::formatDotted(mask);
        if (ip == common::subnetBroadcast(ip, mask))
            return text + " is the broadcast address of its subnet under mask " +
                   common::formatDotted(mask);
    }
    return std::nullopt;
}

std::optional<std::string> maskCutOffReason(const common::Ipv4& mask) {
    const std::string text = common::formatDotted(mask);
    // The all-zero mask is tested before contiguity, so it gets its own reason.
    if (mask == common::Ipv4{}) return "mask " + text + " leaves the device no network of its own";
    if (!common::isContiguousMask(mask))
        return "mask " + text +
               " is not a subnet mask (its ones must come first, as in 255.255.255.0)";
    return std::nullopt;
}

std::optional<CutOff> cutOffProblem(const ModifyValues& values, const net::DeviceEntry& entry) {
    // The mask is judged before the address, so a bad mask is reported as the mask's problem and
    // not as an address problem that it causes.
    const bool maskChanges = values.mask != entry.mask;
    if (maskChanges)
        if (auto reason = maskCutOffReason(values.mask))
            return CutOff{CutOff::Field::Mask, *reason};
    if (values.ip != entry.ip || maskChanges)
        if (auto reason = addressCutOffReason(values.ip, values.mask))
            return CutOff{CutOff::Field::Ip, *reason};
    return std::nullopt;
}

std::optional<std::string> nameProblem(const std::string& name) {
    // Each byte is read as unsigned char, so bytes 0x80 to 0x9F compare as the high range and not
    // as negative values.
    for (unsigned char c : name) {
        // C0 controls, DEL, and the C1 controls of 8-bit text (0x9B starts a
        // terminal escape sequence as surely as ESC does).
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            return "the name holds a control character (such as a tab, a line break or an "
                   "escape); use letters, digits, blanks and punctuation";
    }
    return std::nullopt;
}

bool sameName(const std::string& edited, const net::DeviceEntry& entry) {
    // strnlen stops at the first zero or after 18 bytes, so an edited text longer than 18 is
    // compared only over its first 18. Example: "Cam" against a stored "Cam" followed by a zero
    // gives lengths 3 and 3 and equal bytes, so the names are the same.
    const std::size_t a = strnlen(edited.c_str(), kMaxNameLength);
    const std::size_t b = strnlen(entry.name.data(), kMaxNameLength);
    return a == b && std::memcmp(edited.data(), entry.name.data(), a) == 0;
}

bool settingsChanged(const ModifyValues& values, const net::DeviceEntry& entry,
                     const ForcedGroups& forced) {
    // Any forced group counts as a change even when every value matches, so the command still goes
    // out.
    if (forced.port || forced.dns || forced.ipMode) return true;
    return values.ip != entry.ip || values.gateway != entry.gateway ||
           !sameName(values.name, entry) || values.mask != entry.mask ||
           values.dns1 != entry.dns1 || values.dns2 != entry.dns2 ||
           values.httpPort != entry.httpPort || values.dhcp != entry.dhcpOn;
}

namespace {

/// The groups both families share after the address group: gateway, name, port.
void fillCommonGroups(const ModifyValues& values, net::DeviceEntry& entry, ScanCommand& command,
                      bool gatewayTag, const ForcedGroups& forced) {
    // The gateway goes into the command only when it differs, and the entry takes the new value at
    // the same moment as the command.
    if (values.gateway != entry.gateway) {
        entry.gateway = values.gateway;
        command.setGateway(values.gateway, gatewayTag);
    }
    // The name is compared against the entry before setName overwrites it; with the order swapped,
    // the name would always look unchanged.
    if (!sameName(values.name, entry)) {
        entry.setName(values.name, kMaxNameLength);
        command.setName(values.name);
    } else {
        // An unchanged name clears the command's name flag, and an unchanged, unforced port clears
        // the port flag below.
        command.clearNameFlag();
    }
    if (values.httpPort != entry.httpPort || forced.port) {
        entry.httpPort = values.httpPort;
        command.setPort(values.httpPort);
    } else {
        command.clearPortFlag();
    }
}

}  // namespace

void buildFirstFamilyEdit(const ModifyValues& values, net::DeviceEntry& entry, ScanCommand& command,
                          const ForcedGroups& forced) {
    // The address flag is raised when either the address or the mask differs. setAddresses then
    // carries the entry's current address, MAC and mask, which are the new values where they
    // changed and the old ones where they did not.
    if (values.ip != entry.ip) {
        command.setAddressFlag(protocol::command::kChangeFlag);
        entry.ip = values.ip;
    }
    if (values.mask != entry.mask) {
        command.setAddressFlag(protocol::command::kChangeFlag);
        entry.mask = values.mask;
    }
    command.setInterfaceTag();
    command.setAddresses(entry.ip, entry.mac, entry.mask);
    fillCommonGroups(values, entry, command, true, forced);
    // DNS goes only when it differs or is forced. The IP mode is only put into the command;
    // entry.dhcpOn keeps its old value.
    if (values.dns1 != entry.dns1 || values.dns2 != entry.dns2 || forced.dns) {
        entry.dns1 = values.dns1;
        entry.dns2 = values.dns2;
        command.setDns(values.dns1, values.dns2);
    }
    if (values.dhcp != entry.dhcpOn || forced.ipMode) command.setIpModeChange(values.dhcp);
    command.setMagic(protocol::Family::First);
}

void buildSecondFamilyEdit(const ModifyValues& values, net::DeviceEntry& entry,
                           ScanCommand& command, const ForcedGroups& forced) {
    // The second family always raises the address flag and always sends address, mask and IP mode,
    // changed or not. It carries no DNS group.
    command.setAddressFlag(protocol::command::kChangeFlag);
    entry.ip = values.ip;
    entry.mask = values.mask;
    command.setAddresses(entry.ip, entry.mac, entry.mask);
    fillCommonGroups(values, entry, command, false, forced);
    command.setSecondFamilyIpMode(values.dhcp);
    command.setMagic(protocol::Family::Second);
}

protocol::Family buildModify(const ModifyValues& values, net::DeviceEntry& entry,
                             ScanCommand& command, const ForcedGroups& forced) {
    // Any family other than Second is built as the first family.
    if (entry.family == protocol::Family::Second) {
        buildSecondFamilyEdit(values, entry, command, forced);
        return protocol::Family::Second;
    }
    buildFirstFamilyEdit(values, entry, command, forced);
    return protocol::Family::First;
}

}  // namespace scanner::app
