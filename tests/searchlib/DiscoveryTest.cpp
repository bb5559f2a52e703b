// Probes as sent, and ProbeMatches / Hello messages as real devices of
// different makers write them (prefixes, link-local XAddrs first, several
// matches in one message, escaped UTF-8 scopes).

#include <gtest/gtest.h>

#include "onvif/Xml.h"
#include "searchlib/Discovery.h"

namespace searchlib {
namespace {

using common::Ipv4;
using common::Mac;

// Each probe carries one type, with its prefix declared so that a receiver can resolve it, and the
// given message ID in its header; the same Document is parsed twice, so the second parse must
// replace the first tree.
TEST(Probe, OneTypePerProbeWithTheMessageId) {
    const std::string device = buildProbe(ProbeType::Device, "uuid:1234");
    const std::string transmitter = buildProbe(ProbeType::NetworkVideoTransmitter, "uuid:5678");
    onvif::xml::Document document;
    ASSERT_TRUE(document.parse(device));
    EXPECT_EQ(document.root().child("Header").childText("MessageID"), "uuid:1234");
    EXPECT_EQ(document.root().child("Header").childText("Action"),
              "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe");
    const auto types = document.root().child("Body").child("Probe").child("Types");
    EXPECT_EQ(types.text(), "tds:Device");
    EXPECT_EQ(types.resolvePrefix("tds"), "http://www.onvif.org/ver10/device/wsdl");

    ASSERT_TRUE(document.parse(transmitter));
    const auto types2 = document.root().child("Body").child("Probe").child("Types");
    EXPECT_EQ(types2.text(), "dn:NetworkVideoTransmitter");
    EXPECT_EQ(types2.resolvePrefix("dn"), "http://www.onvif.org/ver10/network/wsdl");
}

// SOAP-ENV prefixes, a default port, MacAddress scope, an IPv6 XAddr after the IPv4 one.
constexpr const char* kStyleSoapEnv = R"(<?xml version="1.0" encoding="UTF-8"?>
<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope"
 xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing"
 xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery"
 xmlns:dn="http://www.onvif.org/ver10/network/wsdl">
<SOAP-ENV:Header><wsa:MessageID>uuid:aa</wsa:MessageID><wsa:RelatesTo>uuid:1234</wsa:RelatesTo></SOAP-ENV:Header>
<SOAP-ENV:Body><d:ProbeMatches><d:ProbeMatch>
<wsa:EndpointReference><wsa:Address>urn:uuid:4a3f-0001</wsa:Address></wsa:EndpointReference>
<d:Types>dn:NetworkVideoTransmitter</d:Types>
<d:Scopes>onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/Profile/Streaming
 onvif://www.onvif.org/hardware/DS-2CD2042 onvif://www.onvif.org/name/Gate%20Camera
 onvif://www.onvif.org/location/city/hangzhou onvif://www.onvif.org/MacAddress/44:19:b6:01:02:03</d:Scopes>
<d:XAddrs>http://192.168.1.64/onvif/device_service http://[fe80::4619:b6ff:fe01:203]/onvif/device_service</d:XAddrs>
<d:MetadataVersion>10</d:MetadataVersion>
</d:ProbeMatch></d:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>)";

// Unprefixed default namespaces, a link-local XAddr first, UTF-8 name and location escaped.
constexpr const char* kStyleDefaultNamespace =
    R"(<Envelope xmlns="http://www.w3.org/2003/05/soap-envelope">
<Header/><Body><ProbeMatches xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<ProbeMatch><EndpointReference><Address xmlns="http://schemas.xmlsoap.org/ws/2004/08/addressing">urn:uuid:b0c5-77</Address></EndpointReference>
<Scopes>onvif://www.onvif.org/name/%E5%A4%A7%E9%97%A8 onvif://www.onvif.org/location/Caf%C3%A9%20du%20Port/entr%C3%A9e onvif://www.onvif.org/hardware/P1346</Scopes>
<XAddrs>http://169.254.12.7:8080/onvif/device_service  http://10.0.0.9:8080/onvif/device_service</XAddrs>
</ProbeMatch></ProbeMatches></Body></Envelope>)";

// Two matches in one message; the second has only IPv6 and host-name XAddrs.
constexpr const char* kStyleTwoMatches =
    R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<s:Body><d:ProbeMatches>
<d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:one</a:Address></a:EndpointReference>
<d:Scopes>onvif://www.onvif.org/name/One</d:Scopes><d:XAddrs>https://10.1.2.3/onvif/device_service</d:XAddrs></d:ProbeMatch>
<d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:two</a:Address></a:EndpointReference>
<d:Scopes>onvif://www.onvif.org/name/Two</d:Scopes><d:XAddrs>http://[fe80::1]/onvif/device_service http://cam.local/onvif</d:XAddrs></d:ProbeMatch>
</d:ProbeMatches></s:Body></s:Envelope>)";

// The MAC here is a lowercase "macaddress" scope of twelve hex digits without separators, and the
// Hello test expects it read like the colon form.
constexpr const char* kHello =
    R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<s:Header><a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Hello</a:Action></s:Header>
<s:Body><d:Hello><a:EndpointReference><a:Address>urn:uuid:hello-1</a:Address></a:EndpointReference>
<d:Scopes>onvif://www.onvif.org/name/Late onvif://www.onvif.org/macaddress/001122AABBCC</d:Scopes>
<d:XAddrs>http://10.0.0.50:81/onvif/device_service</d:XAddrs></d:Hello></s:Body></s:Envelope>)";

// Prefixed elements are found by local name; the six scopes span line breaks in the element text,
// and each field is taken from its own scope and percent-decoded.
TEST(ProbeMatches, SoapEnvStyleGivesEveryField) {
    const auto matches = parseDiscoveryMessage(kStyleSoapEnv);
    ASSERT_EQ(matches.size(), 1u);
    const DiscoveryMatch& match = matches[0];
    EXPECT_EQ(match.endpoint, "urn:uuid:4a3f-0001");
    ASSERT_EQ(match.xaddrs.size(), 1u);  // the IPv6 one cannot go in a record
    EXPECT_EQ(match.xaddrs[0].host, (Ipv4{192, 168, 1, 64}));
    // The XAddr gives no port, so the http default of 80 is filled in.
    EXPECT_EQ(match.xaddrs[0].port, 80);
    EXPECT_EQ(match.xaddrs[0].path, "/onvif/device_service");
    EXPECT_EQ(match.fields.name, "Gate Camera");
    // The location keeps every segment after "location/", slash included.
    EXPECT_EQ(match.fields.location, "city/hangzhou");
    EXPECT_EQ(match.fields.hardware, "DS-2CD2042");
    ASSERT_TRUE(match.fields.mac);
    EXPECT_EQ(*match.fields.mac, (Mac{0x44, 0x19, 0xb6, 0x01, 0x02, 0x03}));
    // Every whitespace-separated scope is kept raw, including those read into fields and the type
    // and profile ones no field takes.
    EXPECT_EQ(match.scopes.size(), 6u);
}

// The XAddrs are kept in message order even though the link-local one comes first, and the double
// space between them still yields exactly two.
TEST(ProbeMatches, DefaultNamespaceStyleKeepsXAddrOrderAndDecodesUtf8) {
    const auto matches = parseDiscoveryMessage(kStyleDefaultNamespace);
    ASSERT_EQ(matches.size(), 1u);
    const DiscoveryMatch& match = matches[0];
    EXPECT_EQ(match.endpoint, "urn:uuid:b0c5-77");
    ASSERT_EQ(match.xaddrs.size(), 2u);
    EXPECT_EQ(match.xaddrs[0].host, (Ipv4{169, 254, 12, 7}));
    EXPECT_EQ(match.xaddrs[1].host, (Ipv4{10, 0, 0, 9}));
    EXPECT_EQ(match.xaddrs[1].port, 8080);
    // The decoded name is compared byte for byte with the escaped bytes.
    EXPECT_EQ(match.fields.name, "\xE5\xA4\xA7\xE9\x97\xA8");
    // The literal is split so that the following "e" is not read as part of the preceding hex
    // escape, since e is a hex digit.
    EXPECT_EQ(match.fields.location,
              "Caf\xC3\xA9 du Port/entr\xC3\xA9"
              "e");
    EXPECT_EQ(match.fields.hardware, "P1346");
    // No MacAddress scope leaves mac empty.
    EXPECT_FALSE(match.fields.mac);
}

// A device whose XAddrs name only a host or an IPv6 address is kept: the
// search reads it at the IPv4 address its answer came from, with the
// XAddr's port and path.
TEST(ProbeMatches, SeveralMatchesInOneMessageKeepNamedXAddrsApart) {
    // The first match's https XAddr without a port gets 443; the second match's IPv6 and host-name
    // XAddrs go to namedXAddrs in order, and its xaddrs stay empty.
    const auto matches = parseDiscoveryMessage(kStyleTwoMatches);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].endpoint, "urn:uuid:one");
    EXPECT_EQ(matches[0].xaddrs[0].scheme, "https");
    EXPECT_EQ(matches[0].xaddrs[0].port, 443);
    EXPECT_TRUE(matches[0].namedXAddrs.empty());
    EXPECT_EQ(matches[1].endpoint, "urn:uuid:two");
    EXPECT_TRUE(matches[1].xaddrs.empty());
    ASSERT_EQ(matches[1].namedXAddrs.size(), 2u);
    EXPECT_EQ(matches[1].namedXAddrs[0].path, "/onvif/device_service");
    EXPECT_EQ(matches[1].namedXAddrs[1].path, "/onvif");
    // A host name gives no IPv4, so the host stays a default Ipv4 while the port and path are
    // kept.
    EXPECT_EQ(matches[1].namedXAddrs[1].host, common::Ipv4{});
}

// A Hello is parsed into the same DiscoveryMatch as a ProbeMatch, with kind telling them apart;
// port 81 comes from the XAddr.
TEST(ProbeMatches, HelloCountsLikeAMatch) {
    const auto matches = parseDiscoveryMessage(kHello);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].endpoint, "urn:uuid:hello-1");
    EXPECT_EQ(matches[0].fields.name, "Late");
    EXPECT_EQ(matches[0].xaddrs[0].port, 81);
    ASSERT_TRUE(matches[0].fields.mac);
    EXPECT_EQ(*matches[0].fields.mac, (Mac{0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc}));
    EXPECT_EQ(matches[0].kind, DiscoveryKind::Hello);
    EXPECT_EQ(parseDiscoveryMessage(kStyleSoapEnv)[0].kind, DiscoveryKind::ProbeMatch);
}

// A Bye names only the endpoint that leaves; one without it names nobody.
TEST(ProbeMatches, ByeNeedsAnEndpointButNoXAddr) {
    // Here the Bye carries only an EndpointReference.
    constexpr const char* kBye =
        R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<s:Body><d:Bye><a:EndpointReference><a:Address>urn:uuid:hello-1</a:Address></a:EndpointReference></d:Bye></s:Body></s:Envelope>)";
    // This Bye has XAddrs but no EndpointReference.
    constexpr const char* kByeNobody =
        R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery">
<s:Body><d:Bye><d:XAddrs>http://10.0.0.50/onvif/device_service</d:XAddrs></d:Bye></s:Body></s:Envelope>)";
    const auto matches = parseDiscoveryMessage(kBye);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].kind, DiscoveryKind::Bye);
    EXPECT_EQ(matches[0].endpoint, "urn:uuid:hello-1");
    EXPECT_TRUE(matches[0].xaddrs.empty());
    // XAddrs alone do not name a leaving device, so this message gives no match at all.
    EXPECT_TRUE(parseDiscoveryMessage(kByeNobody).empty());
}

// What each message does to the addresses a search holds for a device it heard.
struct AnnouncementCase {
    // Suffix of the generated test name.
    const char* name;
    // The service URLs the search holds before the message.
    std::vector<const char*> held;
    // Whether a Bye was already heard for the device.
    bool heldGone;
    DiscoveryKind kind;
    // The XAddrs of the heard message.
    std::vector<const char*> heard;
    // The held URLs afterwards, in order, compared by text.
    std::vector<const char*> expected;
    // The gone flag afterwards.
    bool expectedGone;
    bool restart;  // what was read so far is dropped
};

class Announcements : public ::testing::TestWithParam<AnnouncementCase> {};

// Each text must parse, because the result of parseServiceUrl is dereferenced without a check.
std::vector<ServiceUrl> urls(const std::vector<const char*>& texts) {
    std::vector<ServiceUrl> out;
    for (const char* text : texts) out.push_back(*parseServiceUrl(text));
    return out;
}

// One fixed endpoint is used, since a case describes a single device; only kind and XAddrs vary.
TEST_P(Announcements, ChangeTheHeldAddresses) {
    const AnnouncementCase& c = GetParam();
    DiscoveryMatch heard;
    heard.kind = c.kind;
    heard.endpoint = "urn:uuid:cam";
    heard.xaddrs = urls(c.heard);
    // applyAnnouncement returns the new held state together with whether reads made so far must be
    // dropped.
    const AddressChange change = applyAnnouncement(HeldAddresses{urls(c.held), c.heldGone}, heard);
    std::vector<std::string> got;
    for (const ServiceUrl& url : change.held.xaddrs) got.push_back(url.text);
    EXPECT_EQ(got, std::vector<std::string>(c.expected.begin(), c.expected.end()));
    EXPECT_EQ(change.held.gone, c.expectedGone);
    EXPECT_EQ(change.restart, c.restart);
}

// kOld and kOther share a host and differ only in port, so two URLs count as different when their
// ports differ.
constexpr const char* kOld = "http://10.0.0.5/onvif/device_service";
constexpr const char* kNew = "http://10.0.0.6/onvif/device_service";
constexpr const char* kOther = "http://10.0.0.5:8080/onvif/device_service";

// A first Bye keeps the URLs but marks the device gone and restarts, while a second one changes
// nothing. A Hello that brings new URLs, or that follows a Bye, replaces the held ones and
// restarts. A Hello repeating the held set in another order keeps the held order. A ProbeMatch
// adds unknown URLs once each, so {kOld} plus {kOld, kOther, kOther} gives {kOld, kOther}. After a
// Bye, a ProbeMatch from only kOld is ignored, while {kOld, kNew} leaves just {kNew} and restarts.
INSTANTIATE_TEST_SUITE_P(
    Discovery, Announcements,
    ::testing::Values(
        AnnouncementCase{
            "ByeDropsTheDevice", {kOld}, false, DiscoveryKind::Bye, {}, {kOld}, true, true},
        AnnouncementCase{
            "ASecondByeChangesNothing", {kOld}, true, DiscoveryKind::Bye, {}, {kOld}, true, false},
        AnnouncementCase{"HelloAtANewAddressReplacesTheOld",
                         {kOld},
                         false,
                         DiscoveryKind::Hello,
                         {kNew},
                         {kNew},
                         false,
                         true},
        AnnouncementCase{"HelloAfterByeBringsItBack",
                         {kOld},
                         true,
                         DiscoveryKind::Hello,
                         {kNew},
                         {kNew},
                         false,
                         true},
        AnnouncementCase{"HelloAfterByeAtTheSameAddressBringsItBack",
                         {kOld},
                         true,
                         DiscoveryKind::Hello,
                         {kOld},
                         {kOld},
                         false,
                         true},
        AnnouncementCase{"HelloRepeatingWhatIsHeldKeepsTheReads",
                         {kOld, kOther},
                         false,
                         DiscoveryKind::Hello,
                         {kOther, kOld},
                         {kOld, kOther},
                         false,
                         false},
        AnnouncementCase{"ProbeMatchAddsUnknownAddresses",
                         {kOld},
                         false,
                         DiscoveryKind::ProbeMatch,
                         {kOld, kOther, kOther},
                         {kOld, kOther},
                         false,
                         false},
        AnnouncementCase{"LateProbeMatchFromWhereItLeftIsIgnored",
                         {kOld},
                         true,
                         DiscoveryKind::ProbeMatch,
                         {kOld},
                         {kOld},
                         true,
                         false},
        AnnouncementCase{"ProbeMatchAtANewAddressAfterByeBringsItBack",
                         {kOld},
                         true,
                         DiscoveryKind::ProbeMatch,
                         {kOld, kNew},
                         {kNew},
                         false,
                         true}),
    [](const ::testing::TestParamInfo<AnnouncementCase>& info) { return info.param.name; });

// Pairs a test-name suffix with the raw bytes handed to the parser.
struct MalformedCase {
    const char* name;
    const char* bytes;
};

class MalformedDiscovery : public testing::TestWithParam<MalformedCase> {};

// Bad input must give an empty result, not an exception or a partial match.
TEST_P(MalformedDiscovery, GivesNoMatch) {
    EXPECT_TRUE(parseDiscoveryMessage(GetParam().bytes).empty());
}

// The bad inputs are an empty string, plain text, input cut inside a tag, a Body at the root, a
// Probe instead of an answer, and a ProbeMatch with neither endpoint nor XAddrs. BadPort lists a
// port above 65535, an empty port and a non-digit port. UserInfo lists user info, an ftp scheme
// and a three-part address, and every XAddr in each list must fail for no match to result.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedDiscovery,
    testing::Values(MalformedCase{"Empty", ""}, MalformedCase{"NotXml", "hello"},
                    MalformedCase{"Truncated",
                                  "<s:Envelope xmlns:s=\"x\"><s:Body><d:ProbeMatches><d:Pro"},
                    MalformedCase{"NotAnEnvelope",
                                  "<Body><ProbeMatches><ProbeMatch><XAddrs>http://1.2.3.4/"
                                  "</XAddrs></ProbeMatch></ProbeMatches></Body>"},
                    MalformedCase{"ProbeNotMatch",
                                  "<Envelope><Body><Probe><Types>x</Types></Probe></Body>"
                                  "</Envelope>"},
                    MalformedCase{"NoXAddrs",
                                  "<Envelope><Body><ProbeMatches><ProbeMatch><Scopes>onvif://"
                                  "www.onvif.org/name/x</Scopes></ProbeMatch></ProbeMatches>"
                                  "</Body></Envelope>"},
                    MalformedCase{"BadPort",
                                  "<Envelope><Body><ProbeMatches><ProbeMatch><XAddrs>"
                                  "http://1.2.3.4:99999/x http://1.2.3.4:/x http://1.2.3.4:8a/x"
                                  "</XAddrs></ProbeMatch></ProbeMatches></Body></Envelope>"},
                    MalformedCase{"UserInfo",
                                  "<Envelope><Body><ProbeMatches><ProbeMatch><XAddrs>"
                                  "http://evil@1.2.3.4/x ftp://1.2.3.4/x http://1.2.3/x"
                                  "</XAddrs></ProbeMatch></ProbeMatches></Body></Envelope>"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Scopes marked true win over those marked false whatever their position; among the true ones the
// first wins, so Lobby beats Other, and %2F decodes to a slash.
TEST(Scopes, ConfigurableWinsOverFixedWhateverTheOrder) {
    const std::vector<Scope> scopes = {
        {"onvif://www.onvif.org/name/Factory", false},
        {"onvif://www.onvif.org/location/Nowhere", false},
        {"onvif://www.onvif.org/name/Lobby", true},
        {"onvif://www.onvif.org/location/Hall%2FEast", true},
        {"onvif://www.onvif.org/name/Other", true},
    };
    const ScopeFields fields = readScopes(scopes);
    EXPECT_EQ(fields.name, "Lobby");
    EXPECT_EQ(fields.location, "Hall/East");
}

TEST(Scopes, PercentCodingRoundTripsAndDropsControls) {
    // An incomplete escape at the end is kept literally.
    EXPECT_EQ(percentDecode("a%20b%2"), "a b%2");
    // An escape with non-hex digits is kept literally, and decoding continues after it.
    EXPECT_EQ(percentDecode("%zz%41"), "%zzA");
    // Escapes that decode to control bytes (%00, %0A) are dropped.
    EXPECT_EQ(percentDecode("x%00y%0Az"), "xyz");
    const std::string name = "Caf\xC3\xA9 #1/2";
    // nameScope escapes the space, the '#', the '/' and each non-ASCII byte.
    EXPECT_EQ(nameScope(name), "onvif://www.onvif.org/name/Caf%C3%A9%20%231%2F2");
    // locationScope keeps '/' literal, so a location may have segments.
    EXPECT_EQ(locationScope("a b/c"), "onvif://www.onvif.org/location/a%20b/c");
    EXPECT_EQ(readScopes({{nameScope(name), true}}).name, name);
    // The scope kind is matched regardless of case.
    EXPECT_TRUE(isNameOrLocationScope("onvif://www.onvif.org/Location/x"));
    EXPECT_FALSE(isNameOrLocationScope("onvif://www.onvif.org/hardware/x"));
}

// withHost swaps only the host and keeps the scheme, port and path; a URL without a path is given
// "/".
TEST(ServiceUrl, WithHostKeepsPortAndPath) {
    const auto url = parseServiceUrl("http://10.0.0.9:8080/onvif/device_service");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->withHost({10, 0, 0, 20}), "http://10.0.0.20:8080/onvif/device_service");
    const auto plain = parseServiceUrl("http://10.0.0.9");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->path, "/");
    EXPECT_EQ(plain->withHost({10, 0, 0, 1}), "http://10.0.0.1/");
}

}  // namespace
}  // namespace searchlib
