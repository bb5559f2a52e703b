#pragma once
// Bounds-checked reading of a received datagram.
//
// Failure policy, the same for every read: a read that would go past the end
// of the data returns false, leaves its output untouched, and puts the reader
// into the failed state, after which every later read fails too. So a decoder
// may run a chain of reads and test ok() once at the end.
//
// readAt() is the one exception, for records whose tail may be cut short (a
// device with older firmware sends a shorter reply): there a field the data
// does not reach is an expected state, not an error. It reads only the bytes
// that are there, zeros the rest of its output, says whether the whole field
// was present, and neither moves the position nor fails the reader.

#include <cstddef>
#include <cstdint>
#include <span>

namespace common {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : m_data(data) {}

    /// Moves to an absolute offset; fails past the end.
    bool seek(std::size_t offset);
    bool readByte(std::uint8_t& out);
    /// seek(offset), then readByte(out).
    bool readByteAt(std::size_t offset, std::uint8_t& out);
    /// Copies out.size() bytes.
    bool readBytes(std::span<std::uint8_t> out);
    /// A view of the next count bytes.
    bool readSpan(std::size_t count, std::span<const std::uint8_t>& out);
    /// The field at offset (out.size() bytes): the bytes the data holds,
    /// zeros for the rest. True when the whole field was present.
    bool readAt(std::size_t offset, std::span<std::uint8_t> out) const;
    /// One byte at offset; 0 (and false) past the end.
    bool readAt(std::size_t offset, std::uint8_t& out) const;
    /// Little-endian integers, whatever the host's byte order.
    bool readU16Le(std::uint16_t& out);
    bool readU32Le(std::uint32_t& out);
    bool readI32Le(std::int32_t& out);

    bool ok() const { return !m_failed; }
    std::size_t remaining() const { return m_failed ? 0 : m_data.size() - m_offset; }

private:
    bool canRead(std::size_t count);

    std::span<const std::uint8_t> m_data;
    std::size_t m_offset = 0;
    bool m_failed = false;
};

}  // namespace common
