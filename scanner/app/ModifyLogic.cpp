#include "scanner/app/ModifyLogic.h"

#include <cstring>

namespace scanner::app {

using protocol::ScanCommand;

ModifyValues valuesOf(const net::DeviceEntry& entry) {
    ModifyValues values;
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
    for (std::size_t i = 0; i < 4; ++i)
        if ((ip[i] & mask[i]) != (gateway[i] & mask[i])) return false;
    return true;
}

bool needsGatewayQuestion(const ModifyValues& values) {
    return values.gateway != common::Ipv4{} &&
           !gatewayInSubnet(values.ip, values.mask, values.gateway);
}

bool sameName(const std::string& edited, const net::DeviceEntry& entry) {
    const std::size_t a = strnlen(edited.c_str(), kMaxNameLength);
    const std::size_t b = strnlen(entry.name.data(), kMaxNameLength);
    return a == b && std::memcmp(edited.data(), entry.name.data(), a) == 0;
}

bool settingsChanged(const ModifyValues& values, const net::DeviceEntry& entry) {
    return values.ip != entry.ip || values.gateway != entry.gateway ||
           !sameName(values.name, entry) || values.mask != entry.mask ||
           values.dns1 != entry.dns1 || values.dns2 != entry.dns2 ||
           values.httpPort != entry.httpPort || values.dhcp != entry.dhcpOn;
}

namespace {

/// The groups both families share after the address group: gateway, name, port.
void fillCommonGroups(const ModifyValues& values, net::DeviceEntry& entry, ScanCommand& command,
                      bool gatewayTag) {
    if (values.gateway != entry.gateway) {
        entry.gateway = values.gateway;
        command.setGateway(values.gateway, gatewayTag);
    }
    if (!sameName(values.name, entry)) {
        entry.setName(values.name, kMaxNameLength);
        command.setName(values.name);
    } else {
        command.clearNameFlag();
    }
    if (values.httpPort != entry.httpPort) {
        entry.httpPort = values.httpPort;
        command.setPort(values.httpPort);
    } else {
        command.clearPortFlag();
    }
}

}  // namespace

void buildFirstFamilyEdit(const ModifyValues& values, net::DeviceEntry& entry,
                          ScanCommand& command) {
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
    fillCommonGroups(values, entry, command, true);
    if (values.dns1 != entry.dns1 || values.dns2 != entry.dns2) {
        entry.dns1 = values.dns1;
        entry.dns2 = values.dns2;
        command.setDns(values.dns1, values.dns2);
    }
    if (values.dhcp != entry.dhcpOn) command.setIpModeChange(values.dhcp);
    command.setMagic(protocol::Family::First);
}

void buildSecondFamilyEdit(const ModifyValues& values, net::DeviceEntry& entry,
                           ScanCommand& command) {
    command.setAddressFlag(protocol::command::kChangeFlag);
    entry.ip = values.ip;
    entry.mask = values.mask;
    command.setAddresses(entry.ip, entry.mac, entry.mask);
    fillCommonGroups(values, entry, command, false);
    command.setSecondFamilyIpMode(values.dhcp);
    command.setMagic(protocol::Family::Second);
}

protocol::Family buildModify(const ModifyValues& values, net::DeviceEntry& entry,
                             ScanCommand& command) {
    if (entry.family == protocol::Family::Second) {
        buildSecondFamilyEdit(values, entry, command);
        return protocol::Family::Second;
    }
    buildFirstFamilyEdit(values, entry, command);
    return protocol::Family::First;
}

}  // namespace scanner::app
