/*
 * Tests a writer that puts bytes and little-endian integers into a fixed buffer through a cursor.
 * A write that would overrun writes nothing and leaves the writer failed for good. A round trip
 * pairs the writer with ByteReader. ManualDispatcher is a queue of posted work that runs only when
 * runPending is called; a post from another thread wakes waitForWork.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/ManualDispatcher.h"

namespace {

using Bytes8 = std::array<std::uint8_t, 8>;

TEST(ByteWriter, WritesInOrderAndLittleEndian) {
    Bytes8 buffer{};
    common::ByteWriter writer(buffer);
    EXPECT_TRUE(writer.writeByte(0xAA));
    // -2 as a 32-bit two's complement value is 0xFFFFFFFE, written low byte first.
    EXPECT_TRUE(writer.writeI32Le(-2));      // fe ff ff ff
    EXPECT_TRUE(writer.writeU16Le(0x1234));  // 34 12
    // fill(1, 0x55) writes a single 0x55 into the last of the eight slots.
    EXPECT_TRUE(writer.fill(1, 0x55));
    EXPECT_TRUE(writer.ok());
    EXPECT_EQ(writer.remaining(), 0u);
    EXPECT_EQ(buffer, (Bytes8{0xAA, 0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x55}));
}

TEST(ByteWriter, OverrunWritesNothingAndEveryLaterWriteFails) {
    Bytes8 buffer{};
    buffer.fill(0x11);
    common::ByteWriter writer(buffer);
    ASSERT_TRUE(writer.seek(6));
    // From offset 6 only two bytes are left, so not even the first two bytes of the value land.
    EXPECT_FALSE(writer.writeU32Le(0xDEADBEEF));
    EXPECT_EQ(buffer, (Bytes8{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
    EXPECT_FALSE(writer.ok());
    // Sticky: a write that would fit, and a seek back, fail now.
    EXPECT_FALSE(writer.seek(0));
    EXPECT_FALSE(writer.writeByte(1));
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_EQ(writer.remaining(), 0u);
}

TEST(ByteWriter, SeekPastTheEndFails) {
    Bytes8 buffer{};
    common::ByteWriter writer(buffer);
    EXPECT_TRUE(writer.seek(8));  // the end itself is a position
    // At the end position, any one-byte write overruns.
    EXPECT_FALSE(writer.writeByte(1));
    common::ByteWriter other(buffer);
    EXPECT_FALSE(other.seek(9));
}

// What the writer puts down, the reader gives back, for the edge values.
TEST(ByteReaderWriter, LittleEndianRoundTrip) {
    // -2147483647 - 1 spells INT32_MIN; the literal 2147483648 does not fit an int.
    const std::int32_t signedValues[] = {0, 1, -1, 80, 65535, -2147483647 - 1, 2147483647};
    for (std::int32_t value : signedValues) {
        std::array<std::uint8_t, 4> buffer{};
        common::ByteWriter writer(buffer);
        ASSERT_TRUE(writer.writeI32Le(value));
        common::ByteReader reader(buffer);
        std::int32_t back = 0;
        ASSERT_TRUE(reader.readI32Le(back));
        EXPECT_EQ(back, value);
    }
    const std::array<std::uint8_t, 6> le{0x50, 0x00, 0x00, 0x00, 0x34, 0x12};  // 80, 0x1234
    common::ByteReader reader(le);
    std::uint32_t port = 0;
    std::uint16_t word = 0;
    EXPECT_TRUE(reader.readU32Le(port));
    EXPECT_TRUE(reader.readU16Le(word));
    EXPECT_EQ(port, 80u);
    EXPECT_EQ(word, 0x1234);
    std::uint16_t past = 7;
    // All six bytes are consumed, so this read overruns and leaves past at 7.
    EXPECT_FALSE(reader.readU16Le(past));
    EXPECT_EQ(past, 7);
}

TEST(ManualDispatcher, RunsPostedWorkOnlyWhenPumpedInOrder) {
    common::ManualDispatcher dispatcher;
    std::vector<int> ran;
    dispatcher.post([&] { ran.push_back(1); });
    dispatcher.post([&] {
        ran.push_back(2);
        dispatcher.post([&] { ran.push_back(3); });  // work posted by work runs in the same pump
    });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(dispatcher.pending(), 2u);
    // runPending returns 3, not 2, because the job posted during the pump runs in the same call,
    // after the jobs queued before it.
    EXPECT_EQ(dispatcher.runPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dispatcher.runPending(), 0u);
}

TEST(ManualDispatcher, PostFromAnotherThreadWakesTheWaiter) {
    common::ManualDispatcher dispatcher;
    std::atomic<bool> ran{false};
    // Nothing has been posted yet, so the wait times out and returns false.
    EXPECT_FALSE(dispatcher.waitForWork(std::chrono::milliseconds(1)));
    std::thread poster([&] { dispatcher.post([&] { ran = true; }); });
    // True is expected whether the post lands before the wait starts or during it; the long
    // timeout only bounds a hung test.
    EXPECT_TRUE(dispatcher.waitForWork(std::chrono::seconds(30)));
    poster.join();
    // Waiting does not run the work; the job runs here, on this thread.
    EXPECT_EQ(dispatcher.runPending(), 1u);
    EXPECT_TRUE(ran);
}

}  // namespace
