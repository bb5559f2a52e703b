#pragma once
// Records for tests, field by field; text given as raw bytes so that tests can
// write what a careless library might (no terminator, invalid UTF-8).

#include <algorithm>
#include <cstring>
#include <string_view>

#include "searchlib/include/DeviceRecordCodec.h"

namespace test_support {

class RecordBuilder {
public:
    RecordBuilder& name(std::string_view bytes) { return text(m_fields.deviceName, bytes); }
    RecordBuilder& location(std::string_view bytes) { return text(m_fields.deviceLocation, bytes); }
    RecordBuilder& firmware(std::string_view bytes) {
        return text(m_fields.firmwareVersion, bytes);
    }
    RecordBuilder& model(std::string_view bytes) { return text(m_fields.model, bytes); }
    RecordBuilder& ip(common::Ipv4 ip) {
        m_fields.ip = ip;
        return *this;
    }
    RecordBuilder& mac(common::Mac mac) {
        m_fields.mac = mac;
        return *this;
    }
    RecordBuilder& ports(std::int32_t http, std::int32_t rtsp) {
        m_fields.httpPort = http;
        m_fields.rtspPort = rtsp;
        return *this;
    }
    kovra::RecordFields fields() const { return m_fields; }
    DeviceRecord c() const { return kovra::toC(m_fields); }

private:
    // Up to the field's whole width: a text as long as the field is left unterminated.
    template <std::size_t N>
    RecordBuilder& text(std::array<std::uint8_t, N>& field, std::string_view bytes) {
        field.fill(0);
        std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), N));
        return *this;
    }

    kovra::RecordFields m_fields;
};

}  // namespace test_support
