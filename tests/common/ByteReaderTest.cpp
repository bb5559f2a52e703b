/*
 * Tests a cursor that reads from a fixed byte span. Sequential reads move the cursor forward and
 * return success. A read or seek that would pass the end fails as a whole and leaves the reader
 * failed for good, so every later call fails and remaining() reports zero. readAt reads at an
 * absolute offset. It neither moves the cursor nor fails the reader, and it zero-fills whatever
 * part of the destination lies beyond the data.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/ByteReader.h"

namespace {

// The byte at offset n is n + 1, so each expected value shows the offset it came from.
const std::array<std::uint8_t, 6> kData{1, 2, 3, 4, 5, 6};

TEST(ByteReader, ReadsInOrderUpToTheEnd) {
    common::ByteReader reader(kData);
    std::uint8_t first = 0;
    std::array<std::uint8_t, 3> middle{};
    std::span<const std::uint8_t> rest;
    EXPECT_TRUE(reader.readByte(first));
    EXPECT_TRUE(reader.readBytes(middle));
    // After 1 + 3 + 2 = 6 bytes the cursor sits exactly at the end, which still counts as ok.
    EXPECT_TRUE(reader.readSpan(2, rest));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(middle, (std::array<std::uint8_t, 3>{2, 3, 4}));
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0], 5);
    EXPECT_EQ(rest[1], 6);
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(ByteReader, ShortReadFailsWithoutTouchingOutputAndEveryLaterReadFails) {
    common::ByteReader reader(kData);
    ASSERT_TRUE(reader.seek(4));
    std::array<std::uint8_t, 3> out{9, 9, 9};
    // From offset 4 only two bytes remain, so the three-byte read copies nothing rather than
    // copying 5 and 6 and stopping.
    EXPECT_FALSE(reader.readBytes(out));
    EXPECT_EQ(out, (std::array<std::uint8_t, 3>{9, 9, 9}));
    EXPECT_FALSE(reader.ok());
    // Once failed, remaining() reads zero, not the two bytes still left.
    EXPECT_EQ(reader.remaining(), 0u);

    // Sticky: even a read that would fit, and a seek back, fail now.
    std::uint8_t byte = 7;
    EXPECT_FALSE(reader.readByte(byte));
    EXPECT_EQ(byte, 7);
    EXPECT_FALSE(reader.seek(0));
    EXPECT_FALSE(reader.readByte(byte));
}

TEST(ByteReader, SeekToTheEndIsAllowedButNotPastIt) {
    common::ByteReader atEnd(kData);
    EXPECT_TRUE(atEnd.seek(kData.size()));
    EXPECT_EQ(atEnd.remaining(), 0u);
    std::span<const std::uint8_t> empty;
    EXPECT_TRUE(atEnd.readSpan(0, empty));

    common::ByteReader past(kData);
    EXPECT_FALSE(past.seek(kData.size() + 1));
    EXPECT_FALSE(past.ok());
}

TEST(ByteReader, HugeCountDoesNotWrapAround) {
    common::ByteReader reader(kData);
    ASSERT_TRUE(reader.seek(2));
    std::span<const std::uint8_t> out;
    // From offset 2, a check written as position + count would wrap to 1 and pass; a failure with
    // the span left empty is expected.
    EXPECT_FALSE(reader.readSpan(static_cast<std::size_t>(-1), out));
    EXPECT_TRUE(out.empty());
}

TEST(ByteReader, EmptyInput) {
    common::ByteReader reader(std::span<const std::uint8_t>{});
    std::uint8_t byte = 0;
    EXPECT_FALSE(reader.readByte(byte));
    EXPECT_FALSE(reader.ok());
}

// readAt: the fixed-offset read for records whose tail may be cut short.
struct ReadAtCase {
    const char* name;
    std::size_t offset;
    std::size_t width;
    bool whole;
    std::vector<std::uint8_t> expected;
};

class ByteReaderReadAt : public ::testing::TestWithParam<ReadAtCase> {};

TEST_P(ByteReaderReadAt, ReadsWhatIsThereAndZerosTheRest) {
    const ReadAtCase& c = GetParam();
    common::ByteReader reader(kData);
    ASSERT_TRUE(reader.seek(1));
    // Pre-filled with 0xEE, so every zero in expected must have been written by readAt.
    std::vector<std::uint8_t> out(c.width, 0xEE);  // stale bytes must not survive
    EXPECT_EQ(reader.readAt(c.offset, out), c.whole);
    EXPECT_EQ(out, c.expected);
    // Neither a failure nor a move: the sequential reads go on where they were.
    EXPECT_TRUE(reader.ok());
    std::uint8_t next = 0;
    EXPECT_TRUE(reader.readByte(next));
    EXPECT_EQ(next, 2);
}

// CutByTheEnd: offset 4, width 4 copies 5 and 6, zeros the other two and returns false.
// FarPastTheEnd picks an offset where offset + width would wrap. A zero width counts as whole,
// even at offset 9.
INSTANTIATE_TEST_SUITE_P(
    Fields, ByteReaderReadAt,
    ::testing::Values(ReadAtCase{"Inside", 1, 3, true, {2, 3, 4}},
                      ReadAtCase{"EndingAtTheEnd", 4, 2, true, {5, 6}},
                      ReadAtCase{"CutByTheEnd", 4, 4, false, {5, 6, 0, 0}},
                      ReadAtCase{"StartingAtTheEnd", 6, 2, false, {0, 0}},
                      ReadAtCase{
                          "FarPastTheEnd", static_cast<std::size_t>(-2), 3, false, {0, 0, 0}},
                      ReadAtCase{"Empty", 9, 0, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ByteReader, ReadAtOneByteReadsZeroPastTheEnd) {
    const common::ByteReader reader(kData);
    std::uint8_t byte = 9;
    EXPECT_TRUE(reader.readAt(5, byte));
    EXPECT_EQ(byte, 6);
    // Offset 6 is the end, so nothing is copied, the byte is set to 0 and the call reports false.
    EXPECT_FALSE(reader.readAt(6, byte));
    EXPECT_EQ(byte, 0);
}

}  // namespace
