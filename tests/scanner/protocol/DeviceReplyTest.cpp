// Replies as devices send them: golden datagrams decoded and re-encoded, and
// one table of the lengths, magics and kinds that decide whether a datagram
// counts at all.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "scanner/protocol/DeviceReply.h"
#include "scanner/protocol/DeviceSide.h"
#include "scanner/protocol/ScanCommand.h"

namespace {

using namespace scanner::protocol;
using Bytes = std::vector<std::uint8_t>;

// Copies a fixed array into a vector so it can be compared with encoder output, patched or
// resized.
template <std::size_t N>
Bytes bytes(const std::array<std::uint8_t, N>& array) {
    return {array.begin(), array.end()};
}

// A 70-byte "DARuv" status reply: every optional field present.
constexpr std::array<std::uint8_t, 70> kFirstStatus70{
    'D',  'A',  'R',  'u',  'v',                          //  0 magic
    0,                                                    //  5 kind: status
    0,    0,    0,    0,                                  //  6 not interpreted
    192,  168,  1,    20,                                 // 10 IP address
    0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e,                   // 14 MAC address
    255,  255,  255,  0,                                  // 20 subnet mask
    0,    0,    0,                                        // 24 not interpreted
    192,  168,  1,    1,                                  // 27 gateway
    0,                                                    // 31 not interpreted
    'L',  'o',  'b',  'b',  'y',  ' ',  'c',              // 32 device name (18)
    'a',  'm',  0,    0,    0,    0,    0,   0, 0, 0, 0,  //
    '8',  '0',  '8',  '0',  0,                            // 50 HTTP port
    0,    0,    0,    0,    0,                            // 55 decimal field, not interpreted
    0,                                                    // 60 not interpreted
    8,    8,    8,    8,                                  // 61 DNS 1
    8,    8,    4,    4,                                  // 65 DNS 2
    1,                                                    // 69 IP mode: DHCP
};

// The settings the first-family encoder must turn into exactly kFirstStatus70. The final true
// matches IP-mode byte 1, DHCP.
const DeviceSettings kLobbyCam{Family::First,
                               {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e},
                               {192, 168, 1, 20},
                               {255, 255, 255, 0},
                               {192, 168, 1, 1},
                               "Lobby cam",
                               8080,
                               {8, 8, 8, 8},
                               {8, 8, 4, 4},
                               true};

// First-family names occupy an 18-byte field at offset 32, so nameWidth is 18.
TEST(FirstFamilyGolden, StatusReplyDecodesEveryField) {
    const auto reply = decodeFirstFamily(kFirstStatus70);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->family, Family::First);
    EXPECT_EQ(reply->kind, ReplyKind::Status);
    EXPECT_EQ(reply->length, 70);
    EXPECT_EQ(reply->ip, (common::Ipv4{192, 168, 1, 20}));
    EXPECT_EQ(reply->mac, (common::Mac{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}));
    EXPECT_EQ(reply->mask, (common::Ipv4{255, 255, 255, 0}));
    EXPECT_EQ(reply->gateway, (common::Ipv4{192, 168, 1, 1}));
    EXPECT_EQ(reply->name(), "Lobby cam");
    EXPECT_EQ(reply->nameWidth(), 18u);
    EXPECT_EQ(reply->httpPort, 8080);
    EXPECT_EQ(reply->httpPortAsWritten, 8080);
    EXPECT_TRUE(reply->dnsPresent);
    EXPECT_EQ(reply->dns1, (common::Ipv4{8, 8, 8, 8}));
    EXPECT_EQ(reply->dns2, (common::Ipv4{8, 8, 4, 4}));
    EXPECT_TRUE(reply->ipModePresent);
    EXPECT_TRUE(reply->dhcpOn);
}

TEST(FirstFamilyGolden, DeviceEncoderProducesTheSameBytes) {
    EXPECT_EQ(encodeFirstFamilyReply(kLobbyCam, ReplyKind::Status, 70), bytes(kFirstStatus70));

    // A short update is the same golden with kind byte 5 set to 1, cut at 50 bytes, so the HTTP
    // port field at 50 is not sent.
    Bytes shortUpdate = bytes(kFirstStatus70);
    shortUpdate[5] = 1;
    shortUpdate.resize(50);
    EXPECT_EQ(encodeFirstFamilyReply(kLobbyCam, ReplyKind::ShortUpdate, 50), shortUpdate);
}

TEST(FirstFamilyGolden, UninterpretedBytesChangeNothing) {
    Bytes noisy = bytes(kFirstStatus70);
    // These are exactly the offsets the golden marks as not interpreted, including the five-byte
    // decimal field at 55.
    for (std::size_t offset : {6, 7, 8, 9, 24, 25, 26, 31, 55, 56, 57, 58, 59, 60})
        noisy[offset] = 0xEE;
    // Grows the datagram to 100 bytes, the longest first-family length the acceptance table still
    // accepts.
    noisy.resize(100, 0xEE);  // 70..99 are not interpreted either
    const auto plain = decodeFirstFamily(kFirstStatus70);
    const auto decoded = decodeFirstFamily(noisy);
    ASSERT_TRUE(plain && decoded);
    EXPECT_EQ(decoded->ip, plain->ip);
    EXPECT_EQ(decoded->mac, plain->mac);
    EXPECT_EQ(decoded->mask, plain->mask);
    EXPECT_EQ(decoded->gateway, plain->gateway);
    EXPECT_EQ(decoded->nameField, plain->nameField);
    EXPECT_EQ(decoded->httpPort, plain->httpPort);
    EXPECT_EQ(decoded->dns1, plain->dns1);
    EXPECT_EQ(decoded->dns2, plain->dns2);
    EXPECT_EQ(decoded->dhcpOn, plain->dhcpOn);
}

TEST(FirstFamilyGolden, NameOfEighteenCharactersTakesNothingOfThePortField) {
    Bytes datagram = bytes(kFirstStatus70);
    // The 18 letters fill the name field with no zero byte, so the name must end at byte 50
    // instead of running into "8080".
    std::copy_n("ABCDEFGHIJKLMNOPQR", 18, datagram.begin() + 32);  // no terminator in the field
    const auto reply = decodeFirstFamily(datagram);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->name(), "ABCDEFGHIJKLMNOPQR");
}

// A 62-byte "QZCam" reply with a name that fills its 19-byte field.
constexpr std::array<std::uint8_t, 62> kSecondReply62{
    'Q',  'Z',  'C',  'a',  'm',  0,          //  0 magic and its zero byte
    0,    0,    0,    0,                      //  6 not interpreted
    10,   0,    0,    5,                      // 10 IP address
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55,       // 14 MAC address
    255,  255,  0,    0,                      // 20 subnet mask
    0,    0,    0,                            // 24 not interpreted
    10,   0,    0,    1,                      // 27 gateway
    0,                                        // 31 not interpreted
    'R',  'e',  'c',  'o',  'r',  'd',  'e',  // 32 device name (19), no terminator
    'r',  '-',  '1',  '9',  '-',  'c',  'h',  //
    'a',  'r',  's',  '!',  '!',              //
    '5',  '5',  '4',  0,    0,                // 51 HTTP port
    0,    0,    0,    0,    0,                // 56 not interpreted
    220,                                      // 61 IP mode: DHCP
};

// DNS stays empty because second-family replies carry no DNS field. dhcp true corresponds to
// IP-mode byte 220 at offset 61.
const DeviceSettings kRecorder{Family::Second,
                               {0x00, 0x11, 0x22, 0x33, 0x44, 0x55},
                               {10, 0, 0, 5},
                               {255, 255, 0, 0},
                               {10, 0, 0, 1},
                               "Recorder-19-chars!!",
                               554,
                               {},
                               {},
                               true};

// Second-family layout differs from the first: the name is 19 bytes wide, the port starts at 51,
// the IP-mode byte sits at 61, and no DNS field exists.
TEST(SecondFamilyGolden, ReplyDecodesEveryFieldAndReEncodes) {
    const auto reply = decodeSecondFamily(kSecondReply62);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->family, Family::Second);
    EXPECT_EQ(reply->kind, ReplyKind::Status);
    EXPECT_EQ(reply->ip, (common::Ipv4{10, 0, 0, 5}));
    EXPECT_EQ(reply->mac, (common::Mac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(reply->mask, (common::Ipv4{255, 255, 0, 0}));
    EXPECT_EQ(reply->gateway, (common::Ipv4{10, 0, 0, 1}));
    EXPECT_EQ(reply->name(), "Recorder-19-chars!!");
    EXPECT_EQ(reply->nameWidth(), 19u);
    EXPECT_EQ(reply->httpPort, 554);
    EXPECT_FALSE(reply->dnsPresent);
    EXPECT_TRUE(reply->ipModePresent);
    EXPECT_TRUE(reply->dhcpOn);

    EXPECT_EQ(encodeSecondFamilyReply(kRecorder, 62), bytes(kSecondReply62));
}

// Does a datagram count, and which optional fields does it carry? One row per
// case; the base datagrams are the goldens above grown to 100 bytes.
enum class Base { FirstReply, SecondReply, FirstProbe, SecondProbe };
// Selects which family's decoder receives the datagram.
enum class Port { First, Second };

// What an accepted datagram must decode to; the defaults describe a status reply with no optional
// field counted.
struct Expect {
    ReplyKind kind = ReplyKind::Status;
    int httpPort = 0;
    int httpPortAsWritten = 0;
    bool dnsPresent = false;
    bool ipModePresent = false;
    bool dhcpOn = false;
};

// Patches are (offset, byte) pairs written into the base datagram. The datagram is then cut or
// zero-extended to length, and nullopt means the decoder must reject it.
struct AcceptanceCase {
    const char* name;
    Base base;
    Port port;
    int length;
    std::vector<std::pair<std::size_t, std::uint8_t>> patches;
    std::optional<Expect> expected;  // nullopt: ignored
};

void PrintTo(const AcceptanceCase& c, std::ostream* os) {
    *os << c.name;
}

// Replies are zero-padded to reply::kMaxLength. Probes are built by a ScanCommand (markStart, then
// makeProbe) and returned at their own length without padding.
Bytes baseDatagram(Base base) {
    Bytes out;
    switch (base) {
        case Base::FirstReply:
            out = bytes(kFirstStatus70);
            break;
        case Base::SecondReply:
            out = bytes(kSecondReply62);
            break;
        case Base::FirstProbe:
        case Base::SecondProbe: {
            ScanCommand command;
            command.markStart();
            const Family family = base == Base::FirstProbe ? Family::First : Family::Second;
            command.makeProbe(family);
            const auto datagram = command.datagram(family);
            return {datagram.begin(), datagram.end()};
        }
    }
    // Zero padding means any length up to kMaxLength sees the golden's bytes followed by zeros.
    out.resize(reply::kMaxLength, 0);
    return out;
}

class ReplyAcceptance : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(ReplyAcceptance, DecodesOrIgnores) {
    const AcceptanceCase& c = GetParam();
    Bytes datagram = baseDatagram(c.base);
    // Patches go in before the resize, so a patch at or beyond c.length is cut off.
    for (const auto& [offset, value] : c.patches) datagram[offset] = value;
    // The datagram as received: its first c.length bytes, zeros past the base's end.
    datagram.resize(static_cast<std::size_t>(c.length), 0);
    const auto reply =
        c.port == Port::First ? decodeFirstFamily(datagram) : decodeSecondFamily(datagram);
    if (!c.expected) {
        EXPECT_FALSE(reply) << "should have been ignored";
        return;
    }
    ASSERT_TRUE(reply) << "should have been accepted";
    // The reported length is that of the received datagram, not of the base golden.
    EXPECT_EQ(reply->length, c.length);
    EXPECT_EQ(reply->kind, c.expected->kind);
    EXPECT_EQ(reply->httpPort, c.expected->httpPort);
    EXPECT_EQ(reply->httpPortAsWritten, c.expected->httpPortAsWritten);
    EXPECT_EQ(reply->dnsPresent, c.expected->dnsPresent);
    EXPECT_EQ(reply->ipModePresent, c.expected->ipModePresent);
    EXPECT_EQ(reply->dhcpOn, c.expected->dhcpOn);
    // When DNS is not counted its fields must read zero, even if DNS bytes were received, as in
    // First68Bytes.
    if (!reply->dnsPresent) {
        EXPECT_EQ(reply->dns1, (common::Ipv4{}));
        EXPECT_EQ(reply->dns2, (common::Ipv4{}));
    }
}

constexpr auto kStatus = ReplyKind::Status;
// What the complete 70-byte golden yields: port 8080 both taken and as written, DNS and IP mode
// present, DHCP on.
const Expect kFirstFull{kStatus, 8080, 8080, true, true, true};

// First family: under 50 bytes is ignored. The port is reported as written from 55 bytes but taken
// only from 60; DNS counts from 69; IP mode counts from 70; over 100 is ignored. Kind 0 is status,
// 1 is short update, and anything else is ignored. A nonzero mode byte means DHCP. Second family:
// 62 to 100 bytes is accepted, and the magic must be followed by a zero byte. Mode 220 means DHCP
// and 253 static, while other values mean mode not given. Each decoder rejects the other family's
// reply and the scanner's own looped-back probe.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyAcceptance,
    ::testing::Values(
        // First family: lengths decide which optional fields count.
        AcceptanceCase{"First49Bytes", Base::FirstReply, Port::First, 49, {}, std::nullopt},
        AcceptanceCase{"First50BytesNoPortNoDnsNoMode",
                       Base::FirstReply,
                       Port::First,
                       50,
                       {},
                       Expect{kStatus, 0, 0, false, false, false}},
        AcceptanceCase{"First55BytesPortWrittenButNotTaken",
                       Base::FirstReply,
                       Port::First,
                       55,
                       {},
                       Expect{kStatus, 0, 8080, false, false, false}},
        AcceptanceCase{"First59Bytes",
                       Base::FirstReply,
                       Port::First,
                       59,
                       {},
                       Expect{kStatus, 0, 8080, false, false, false}},
        AcceptanceCase{"First60BytesPortTaken",
                       Base::FirstReply,
                       Port::First,
                       60,
                       {},
                       Expect{kStatus, 8080, 8080, false, false, false}},
        AcceptanceCase{"First68BytesNoDns",
                       Base::FirstReply,
                       Port::First,
                       68,
                       {},
                       Expect{kStatus, 8080, 8080, false, false, false}},
        AcceptanceCase{"First69BytesDnsNoMode",
                       Base::FirstReply,
                       Port::First,
                       69,
                       {},
                       Expect{kStatus, 8080, 8080, true, false, false}},
        AcceptanceCase{"First70BytesDnsAndMode", Base::FirstReply, Port::First, 70, {}, kFirstFull},
        AcceptanceCase{"First100Bytes", Base::FirstReply, Port::First, 100, {}, kFirstFull},
        AcceptanceCase{"First101Bytes", Base::FirstReply, Port::First, 101, {}, std::nullopt},
        // First family: magic, kind and IP-mode byte.
        AcceptanceCase{"FirstShortUpdate",
                       Base::FirstReply,
                       Port::First,
                       70,
                       {{5, 1}},
                       Expect{ReplyKind::ShortUpdate, 8080, 8080, true, true, true}},
        AcceptanceCase{"FirstKind2", Base::FirstReply, Port::First, 70, {{5, 2}}, std::nullopt},
        AcceptanceCase{"FirstWrongMagicLastLetter",
                       Base::FirstReply,
                       Port::First,
                       70,
                       {{4, 'w'}},
                       std::nullopt},
        AcceptanceCase{
            "FirstWrongMagicCase", Base::FirstReply, Port::First, 70, {{0, 'd'}}, std::nullopt},
        AcceptanceCase{
            "FirstIpModeByte5IsDhcp", Base::FirstReply, Port::First, 70, {{69, 5}}, kFirstFull},
        AcceptanceCase{"FirstIpModeByte0IsStatic",
                       Base::FirstReply,
                       Port::First,
                       70,
                       {{69, 0}},
                       Expect{kStatus, 8080, 8080, true, true, false}},
        AcceptanceCase{
            "FirstOwnProbeLoopedBack", Base::FirstProbe, Port::First, 74, {}, std::nullopt},
        AcceptanceCase{
            "SecondReplyOnFirstPort", Base::SecondReply, Port::First, 62, {}, std::nullopt},
        // Second family.
        AcceptanceCase{"Second61Bytes", Base::SecondReply, Port::Second, 61, {}, std::nullopt},
        AcceptanceCase{"Second62Bytes",
                       Base::SecondReply,
                       Port::Second,
                       62,
                       {},
                       Expect{kStatus, 554, 554, false, true, true}},
        AcceptanceCase{"Second100Bytes",
                       Base::SecondReply,
                       Port::Second,
                       100,
                       {},
                       Expect{kStatus, 554, 554, false, true, true}},
        AcceptanceCase{"Second101Bytes", Base::SecondReply, Port::Second, 101, {}, std::nullopt},
        AcceptanceCase{"SecondMagicFollowedByLetter",
                       Base::SecondReply,
                       Port::Second,
                       62,
                       {{5, 'X'}},
                       std::nullopt},
        AcceptanceCase{"SecondMagicFollowedByOne",
                       Base::SecondReply,
                       Port::Second,
                       62,
                       {{5, 1}},
                       std::nullopt},
        AcceptanceCase{
            "SecondWrongMagic", Base::SecondReply, Port::Second, 62, {{1, 'C'}}, std::nullopt},
        AcceptanceCase{"SecondMode253IsStatic",
                       Base::SecondReply,
                       Port::Second,
                       62,
                       {{61, 253}},
                       Expect{kStatus, 554, 554, false, true, false}},
        AcceptanceCase{"SecondMode0NotGiven",
                       Base::SecondReply,
                       Port::Second,
                       62,
                       {{61, 0}},
                       Expect{kStatus, 554, 554, false, false, false}},
        AcceptanceCase{"SecondMode221NotGiven",
                       Base::SecondReply,
                       Port::Second,
                       62,
                       {{61, 221}},
                       Expect{kStatus, 554, 554, false, false, false}},
        AcceptanceCase{"SecondMode1NotGiven",
                       Base::SecondReply,
                       Port::Second,
                       62,
                       {{61, 1}},
                       Expect{kStatus, 554, 554, false, false, false}},
        AcceptanceCase{
            "SecondOwnProbeLoopedBack", Base::SecondProbe, Port::Second, 193, {}, std::nullopt},
        AcceptanceCase{
            "FirstReplyOnSecondPort", Base::FirstReply, Port::Second, 70, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstFamilyKind, EveryKindAbove1IsIgnored) {
    Bytes datagram = bytes(kFirstStatus70);
    // Covers every kind byte from 2 to 255, extending the single FirstKind2 row.
    for (int kind = 2; kind <= 255; ++kind) {
        datagram[5] = static_cast<std::uint8_t>(kind);
        EXPECT_FALSE(decodeFirstFamily(datagram)) << "kind " << kind;
    }
}

TEST(ReplyBuffer, OnlyTheDatagramIsRead) {
    // A 55-byte reply at the front of a buffer that still holds an older,
    // longer datagram: DNS and IP mode must not come from the stale bytes.
    Bytes buffer = bytes(kFirstStatus70);
    buffer.resize(100, 0x77);
    // The span limits the decoder to 55 bytes, although the buffer beyond holds golden bytes and
    // then 0x77 filler. At that length the port is only reported as written, and DNS is absent and
    // zeroed.
    const auto reply = decodeFirstFamily(std::span(buffer).first(55));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->httpPortAsWritten, 8080);
    EXPECT_EQ(reply->httpPort, 0);
    EXPECT_FALSE(reply->dnsPresent);
    EXPECT_EQ(reply->dns1, (common::Ipv4{}));

    // A port field that ends in zeros reads as the digits before them.
    Bytes cutPort(kFirstStatus70.begin(), kFirstStatus70.begin() + 52);
    cutPort.resize(60, 0);
    const auto cut = decodeFirstFamily(cutPort);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->httpPort, 80);  // "80" then zeros
}

TEST(ReplyBuffer, TheLengthDecidesWhichFieldsCountWhateverTheirBytes) {
    // Zeros where the bytes never arrived, also in the middle of a field.
    Bytes cutInTheAddress(kFirstStatus70.begin(), kFirstStatus70.begin() + 12);
    // Only the magic, kind, four zero bytes and IP bytes 192.168 remain. With length 70, every
    // optional field still counts, but it reads as zeros.
    cutInTheAddress.resize(70, 0);
    const auto reply = decodeFirstFamily(cutInTheAddress);
    ASSERT_TRUE(reply);
    // The missing IP bytes 12 and 13 read as zero.
    EXPECT_EQ(reply->ip, (common::Ipv4{192, 168, 0, 0}));
    EXPECT_EQ(reply->mac, (common::Mac{}));
    EXPECT_EQ(reply->name(), "");
    EXPECT_EQ(reply->httpPort, 0);
    EXPECT_TRUE(reply->dnsPresent);
    EXPECT_EQ(reply->dns2, (common::Ipv4{}));
    EXPECT_TRUE(reply->ipModePresent);
    // The counted mode byte is zero, which means static, as in FirstIpModeByte0IsStatic.
    EXPECT_FALSE(reply->dhcpOn);

    // Zeros in the magic is no reply at all.
    Bytes cutInTheMagic(kFirstStatus70.begin(), kFirstStatus70.begin() + 4);
    // Keeping four bytes of "DARuv" leaves a zero where the fifth magic letter belongs.
    cutInTheMagic.resize(70, 0);
    EXPECT_FALSE(decodeFirstFamily(cutInTheMagic));
    // An all-zero datagram of valid length and an empty span both fail the second-family magic.
    EXPECT_FALSE(decodeSecondFamily(Bytes(62, 0)));
    EXPECT_FALSE(decodeSecondFamily(std::span<const std::uint8_t>{}));
}

}  // namespace
