#pragma once
// Bounds-checked writing into a fixed-size buffer (a command or a record).
//
// Failure policy, the same as ByteReader's: a write that would go past the end
// of the buffer writes nothing, returns false and puts the writer into the
// failed state, after which every later write fails too. So an encoder may run
// a chain of writes and test ok() once at the end; a failed writer has never
// written outside its buffer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace common {

class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> buffer) : m_buffer(buffer) {}

    /// Moves to an absolute offset; fails past the end.
    bool seek(std::size_t offset);
    bool writeByte(std::uint8_t value);
    bool writeBytes(std::span<const std::uint8_t> bytes);
    /// Writes count copies of value (zero padding, blanking a field).
    bool fill(std::size_t count, std::uint8_t value);
    /// Little-endian integers, whatever the host's byte order.
    bool writeU16Le(std::uint16_t value);
    bool writeU32Le(std::uint32_t value);
    bool writeI32Le(std::int32_t value);

    bool ok() const { return !m_failed; }
    std::size_t offset() const { return m_offset; }
    std::size_t remaining() const { return m_failed ? 0 : m_buffer.size() - m_offset; }

private:
    bool canWrite(std::size_t count);

    std::span<std::uint8_t> m_buffer;
    std::size_t m_offset = 0;
    bool m_failed = false;
};

/// One field written at a fixed offset of a record, through a ByteWriter:
/// nothing is written (false) when the field does not fit.
bool putAt(std::span<std::uint8_t> buffer, std::size_t offset, std::span<const std::uint8_t> bytes);
/// Text at a fixed offset, cut to width characters, without a terminating zero.
bool putTextAt(std::span<std::uint8_t> buffer, std::size_t offset, std::string_view text,
               std::size_t width = std::string_view::npos);

}  // namespace common
