/*
 * Implements bounds-checked reads over a borrowed span with sticky failure. Every consuming read
 * first calls canRead, which sets m_failed on any shortfall, so once one read fails every later
 * one fails, and the position stays where the failing read found it. readAt works from an absolute
 * offset alone and changes neither the position nor the failed state.
 */
#include "common/ByteReader.h"

#include <algorithm>

namespace common {

bool ByteReader::canRead(std::size_t count) {
    // Comparing count with size - offset, rather than offset + count with size, cannot overflow,
    // and offset never exceeds size, so the subtraction cannot wrap. With 10 bytes at offset 8,
    // count 3 fails because 3 > 2.
    if (m_failed || count > m_data.size() - m_offset) {
        m_failed = true;
        return false;
    }
    return true;
}

bool ByteReader::seek(std::size_t offset) {
    // Seeking to exactly size is allowed and marks the end; any read after it fails.
    if (m_failed || offset > m_data.size()) {
        m_failed = true;
        return false;
    }
    m_offset = offset;
    return true;
}

bool ByteReader::readByte(std::uint8_t& out) {
    if (!canRead(1)) return false;
    out = m_data[m_offset++];
    return true;
}

bool ByteReader::readByteAt(std::size_t offset, std::uint8_t& out) {
    return seek(offset) && readByte(out);
}

bool ByteReader::readBytes(std::span<std::uint8_t> out) {
    if (!canRead(out.size())) return false;
    std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(m_offset), out.size(), out.begin());
    m_offset += out.size();
    return true;
}

bool ByteReader::readSpan(std::size_t count, std::span<const std::uint8_t>& out) {
    if (!canRead(count)) return false;
    out = m_data.subspan(m_offset, count);
    m_offset += count;
    return true;
}

// With 10 bytes of data, offset 8 and a 4-byte field, present is 2: bytes 8 and 9 are copied, two
// zeros follow, and the result is false. An offset past the end gives an empty subspan at size, so
// only zeros are written.
bool ByteReader::readAt(std::size_t offset, std::span<std::uint8_t> out) const {
    const std::size_t present =
        offset < m_data.size() ? std::min(out.size(), m_data.size() - offset) : 0;
    const auto from = m_data.subspan(offset < m_data.size() ? offset : m_data.size(), present);
    std::copy(from.begin(), from.end(), out.begin());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(present), out.end(), std::uint8_t{0});
    return present == out.size();
}

bool ByteReader::readAt(std::size_t offset, std::uint8_t& out) const {
    return readAt(offset, std::span<std::uint8_t>(&out, 1));
}

bool ByteReader::readU16Le(std::uint16_t& out) {
    if (!canRead(2)) return false;
    // Little-endian: the bytes 0x34 then 0x12 give 0x1234.
    out = static_cast<std::uint16_t>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
    m_offset += 2;
    return true;
}

bool ByteReader::readU32Le(std::uint32_t& out) {
    if (!canRead(4)) return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(m_data[m_offset + i]) << (8 * i);
    }
    out = value;
    m_offset += 4;
    return true;
}

bool ByteReader::readI32Le(std::int32_t& out) {
    std::uint32_t raw = 0;
    if (!readU32Le(raw)) return false;
    // Two's complement by definition since C++20, so this is the bit pattern as sent.
    out = static_cast<std::int32_t>(raw);
    return true;
}

}  // namespace common
