#include "common/ByteReader.h"

#include <algorithm>

namespace common {

bool ByteReader::canRead(std::size_t count) {
    if (m_failed || count > m_data.size() - m_offset) {
        m_failed = true;
        return false;
    }
    return true;
}

bool ByteReader::seek(std::size_t offset) {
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

}  // namespace common
