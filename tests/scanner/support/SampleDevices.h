/*
 * SampleDevice fills a DeviceSettings with fixed values in its constructor. Chained setters each
 * replace one field through a shared forwarding helper and return the builder, so calls can be
 * strung together. The implicit conversion lets a finished chain be passed wherever DeviceSettings
 * is expected. DNS servers and the DHCP flag are not set in the constructor, so they keep whatever
 * DeviceSettings gives them by default.
 */
#pragma once
// One builder for the devices tests hear and change. It starts from a
// first-family camera on 192.168.1.0/24; each test states only what matters
// to it.

#include <string>
#include <utility>

#include "common/Octets.h"
#include "scanner/protocol/DeviceSide.h"

namespace testing_support {

class SampleDevice {
public:
    explicit SampleDevice(scanner::protocol::Family family = scanner::protocol::Family::First) {
        m_settings.family = family;
        m_settings.mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
        m_settings.ip = {192, 168, 1, 20};
        m_settings.mask = {255, 255, 255, 0};
        m_settings.gateway = {192, 168, 1, 1};
        m_settings.name = "CAM-01";
        m_settings.httpPort = 80;
    }

    SampleDevice& mac(const common::Mac& value) { return set(m_settings.mac, value); }
    SampleDevice& ip(const common::Ipv4& value) { return set(m_settings.ip, value); }
    SampleDevice& mask(const common::Ipv4& value) { return set(m_settings.mask, value); }
    SampleDevice& gateway(const common::Ipv4& value) { return set(m_settings.gateway, value); }
    SampleDevice& name(std::string value) { return set(m_settings.name, std::move(value)); }
    SampleDevice& port(int value) { return set(m_settings.httpPort, value); }
    // Both servers are set together. Unlike the other setters it does not go through set().
    SampleDevice& dns(const common::Ipv4& first, const common::Ipv4& second) {
        m_settings.dns1 = first;
        m_settings.dns2 = second;
        return *this;
    }
    SampleDevice& dhcp(bool value) { return set(m_settings.dhcp, value); }

    // Returns the settings by value, so changing the builder afterwards does not alter settings
    // already handed out.
    operator scanner::protocol::DeviceSettings() const { return m_settings; }

private:
    // Forwarding lets a moved-in string be moved into its field. Returning *this is what makes the
    // setters chainable.
    template <typename T, typename V>
    SampleDevice& set(T& field, V&& value) {
        field = std::forward<V>(value);
        return *this;
    }

    scanner::protocol::DeviceSettings m_settings;
};

}  // namespace testing_support
