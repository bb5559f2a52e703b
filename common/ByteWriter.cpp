/*
 * Implements bounds-checked writes into a caller-owned buffer, with the same sticky failure as the
 * reader. canWrite checks the whole length before anything is written, so each write either lands
 * completely or not at all. putAt and putTextAt make a fresh writer for a single field at a fixed
 * offset.
 */
#include "common/ByteWriter.h"

#include <algorithm>

namespace common {

bool ByteWriter::canWrite(std::size_t count) {
    // A subtraction check that cannot overflow: with a 16-byte buffer at offset 14, a 4-byte write
    // fails and writes nothing.
    if (m_failed || count > m_buffer.size() - m_offset) {
        m_failed = true;
        return false;
    }
    return true;
}

bool ByteWriter::seek(std::size_t offset) {
    if (m_failed || offset > m_buffer.size()) {
        m_failed = true;
        return false;
    }
    m_offset = offset;
    return true;
}

bool ByteWriter::writeByte(std::uint8_t value) {
    if (!canWrite(1)) return false;
    m_buffer[m_offset++] = value;
    return true;
}

bool ByteWriter::writeBytes(std::span<const std::uint8_t> bytes) {
    if (!canWrite(bytes.size())) return false;
    std::copy(bytes.begin(), bytes.end(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_offset));
    m_offset += bytes.size();
    return true;
}

bool ByteWriter::fill(std::size_t count, std::uint8_t value) {
    if (!canWrite(count)) return false;
    std::fill_n(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_offset), count, value);
    m_offset += count;
    return true;
}

bool ByteWriter::writeU16Le(std::uint16_t value) {
    if (!canWrite(2)) return false;
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    m_buffer[m_offset] = static_cast<std::uint8_t>(value & 0xFF);
    m_buffer[m_offset + 1] = static_cast<std::uint8_t>(value >> 8);
    m_offset += 2;
    return true;
}

bool ByteWriter::writeU32Le(std::uint32_t value) {
    if (!canWrite(4)) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        m_buffer[m_offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
    m_offset += 4;
    return true;
}

// The conversion to unsigned is modular, so -2 becomes 0xFFFFFFFE and is stored as FE FF FF FF.
bool ByteWriter::writeI32Le(std::int32_t value) {
    return writeU32Le(static_cast<std::uint32_t>(value));
}

bool putAt(std::span<std::uint8_t> buffer, std::size_t offset,
           std::span<const std::uint8_t> bytes) {
    // A new writer on every call, so an earlier failure on the same buffer does not carry over.
    ByteWriter writer(buffer);
    return writer.seek(offset) && writer.writeBytes(bytes);
}

bool putTextAt(std::span<std::uint8_t> buffer, std::size_t offset, std::string_view text,
               std::size_t width) {
    // substr clamps to the text's length: "camera" with width 3 writes "cam", and the default npos
    // keeps the whole text. Bytes of the field after the text are left as they were.
    const std::string_view field = text.substr(0, width);
    return putAt(buffer, offset,
                 std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(field.data()),
                                               field.size()));
}

}  // namespace common
