// WS-Discovery as the simulated cameras speak it: a labelled golden Probe and
// the ProbeMatches it gets, matching rules, and probes that must be ignored.

#include <gtest/gtest.h>

#include "onvif/Xml.h"
#include "tools/devsim/onvif/Discovery.h"

namespace devsim::onvif {
namespace {

// A probe as a widely used client sends it (multicast to 239.255.255.250:3702).
constexpr std::string_view kGoldenProbe =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    // SOAP 1.2 envelope, WS-Addressing of August 2004
    R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" )"
    R"(xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing">)"
    R"(<s:Header>)"
    R"(<a:Action s:mustUnderstand="1">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>)"
    // the id the answer's RelatesTo must carry
    R"(<a:MessageID>uuid:6bbdae2d-f229-42c8-a27b-93880fb80826</a:MessageID>)"
    R"(<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:Address></a:ReplyTo>)"
    R"(<a:To s:mustUnderstand="1">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>)"
    R"(</s:Header>)"
    R"(<s:Body><Probe xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery">)"
    // one type, its prefix bound to the device service namespace
    R"(<d:Types xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" )"
    R"(xmlns:dp0="http://www.onvif.org/ver10/device/wsdl">dp0:Device</d:Types>)"
    R"(</Probe></s:Body></s:Envelope>)";

// Scope values are percent-encoded UTF-8. MetadataVersion 1 appears verbatim in the golden answer.
DiscoveryIdentity goldenIdentity() {
    return {"urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d",
            {"onvif://www.onvif.org/type/Network_Video_Transmitter",
             "onvif://www.onvif.org/name/Caf%C3%A9%20Nord"},
            {"http://10.77.3.4:8080/onvif/device_service"},
            1};
}

// The answer, unicast to the prober.
constexpr std::string_view kGoldenProbeMatches =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" )"
    R"(xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" )"
    R"(xmlns:wsd="http://schemas.xmlsoap.org/ws/2005/04/discovery" )"
    R"(xmlns:tds="http://www.onvif.org/ver10/device/wsdl" )"
    R"(xmlns:dn="http://www.onvif.org/ver10/network/wsdl">)"
    R"(<SOAP-ENV:Header>)"
    // a fresh id of our own
    R"(<wsa:MessageID>urn:uuid:11111111-2222-4333-8444-555555555555</wsa:MessageID>)"
    // the probe's MessageID
    R"(<wsa:RelatesTo>uuid:6bbdae2d-f229-42c8-a27b-93880fb80826</wsa:RelatesTo>)"
    R"(<wsa:To SOAP-ENV:mustUnderstand="true">http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>)"
    R"(<wsa:Action SOAP-ENV:mustUnderstand="true">http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action>)"
    // boot count and message number
    R"(<wsd:AppSequence SOAP-ENV:mustUnderstand="true" InstanceId="1" MessageNumber="3"/>)"
    R"(</SOAP-ENV:Header>)"
    R"(<SOAP-ENV:Body><wsd:ProbeMatches><wsd:ProbeMatch>)"
    // the device's endpoint: stable across reboots and address changes
    R"(<wsa:EndpointReference><wsa:Address>urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d</wsa:Address></wsa:EndpointReference>)"
    R"(<wsd:Types>dn:NetworkVideoTransmitter tds:Device</wsd:Types>)"
    // scopes, percent-encoded UTF-8
    R"(<wsd:Scopes>onvif://www.onvif.org/type/Network_Video_Transmitter onvif://www.onvif.org/name/Caf%C3%A9%20Nord</wsd:Scopes>)"
    // where the device service is
    R"(<wsd:XAddrs>http://10.77.3.4:8080/onvif/device_service</wsd:XAddrs>)"
    R"(<wsd:MetadataVersion>1</wsd:MetadataVersion>)"
    R"(</wsd:ProbeMatch></wsd:ProbeMatches></SOAP-ENV:Body></SOAP-ENV:Envelope>)";

// The probe's single type is resolved through its dp0 prefix to the device namespace and the local
// name Device. Since the probe has no scopes, only the type decides the match. The built answer
// must equal the golden text byte for byte, with the probe's MessageID as RelatesTo and {1, 3}
// appearing as InstanceId and MessageNumber.
TEST(OnvifDiscovery, GoldenProbeGetsGoldenProbeMatches) {
    const auto probe = parseProbe(kGoldenProbe);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->messageId, "uuid:6bbdae2d-f229-42c8-a27b-93880fb80826");
    ASSERT_EQ(probe->types.size(), 1u);
    EXPECT_EQ(probe->types[0], (QualifiedName{"http://www.onvif.org/ver10/device/wsdl", "Device"}));
    EXPECT_TRUE(probe->scopes.empty());
    const DiscoveryIdentity identity = goldenIdentity();
    EXPECT_TRUE(probeMatches(*probe, identity.scopes));
    EXPECT_EQ(buildProbeMatches(identity, probe->messageId,
                                "urn:uuid:11111111-2222-4333-8444-555555555555", {1, 3}),
              kGoldenProbeMatches);
}

// Both announcements must carry the endpoint, be addressed to the discovery URN, and take
// InstanceId from the first element of the pair. parseProbe must refuse each of them. XAddrs is
// checked only in Hello.
TEST(OnvifDiscovery, HelloAndByeAnnounceTheEndpoint) {
    const DiscoveryIdentity identity = goldenIdentity();
    for (const std::string& text :
         {buildHello(identity, "urn:uuid:1", {2, 1}), buildBye(identity, "urn:uuid:2", {2, 5})}) {
        ::onvif::xml::Document doc;
        ASSERT_TRUE(doc.parse(text));
        EXPECT_EQ(doc.root().find("EndpointReference").childText("Address"), identity.endpoint);
        EXPECT_EQ(doc.root().find("To").text(), "urn:schemas-xmlsoap-org:ws:2005:04:discovery");
        EXPECT_EQ(doc.root().find("AppSequence").attribute("InstanceId"), "2");
        // A probe-answering device must not take its own announcement for a probe.
        EXPECT_FALSE(parseProbe(text));
    }
    ::onvif::xml::Document hello;
    ASSERT_TRUE(hello.parse(buildHello(identity, "urn:uuid:1", {2, 1})));
    EXPECT_EQ(hello.root().find("XAddrs").text(), identity.xaddrs[0]);
}

// Builds a minimal probe whose envelope binds dn, tds and x, but not dp0. A Scopes element is
// added only when scopes or a MatchBy rule is given, and MatchBy only when the rule is given.
std::string probeWith(std::string_view types, std::string_view scopes = {},
                      std::string_view matchBy = {}) {
    std::string text =
        R"(<Envelope xmlns="http://www.w3.org/2003/05/soap-envelope" )"
        R"(xmlns:dn="http://www.onvif.org/ver10/network/wsdl" xmlns:tds="http://www.onvif.org/ver10/device/wsdl" )"
        R"(xmlns:x="urn:other"><Header><wsa:MessageID xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing">urn:uuid:9</wsa:MessageID></Header>)"
        R"(<Body><Probe xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery"><Types>)";
    text += types;
    text += "</Types>";
    if (!scopes.empty() || !matchBy.empty()) {
        text += "<Scopes";
        if (!matchBy.empty()) text.append(" MatchBy=\"").append(matchBy).append("\"");
        text.append(">").append(scopes).append("</Scopes>");
    }
    return text + "</Probe></Body></Envelope>";
}

struct MatchCase {
    const char* name;
    std::string probe;
    bool matches;
};

class OnvifProbeMatching : public testing::TestWithParam<MatchCase> {};

// Every probe in the table must parse; only the match result against the golden scopes differs.
TEST_P(OnvifProbeMatching, MatchesOrNot) {
    const auto probe = parseProbe(GetParam().probe);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probeMatches(*probe, goldenIdentity().scopes), GetParam().matches);
}

// Types match as NetworkVideoTransmitter in the network namespace or Device in the device
// namespace. An unbound prefix still matches by local name, but a prefix bound elsewhere does not.
// The default scope rule compares whole path segments, ignoring case in scheme and host. strcmp0
// needs an exact string, and an unknown rule never matches.
INSTANTIATE_TEST_SUITE_P(
    Table, OnvifProbeMatching,
    testing::Values(
        MatchCase{"no_types", probeWith(""), true},
        MatchCase{"transmitter", probeWith("dn:NetworkVideoTransmitter"), true},
        MatchCase{"device", probeWith("tds:Device"), true},
        MatchCase{"both_types", probeWith("tds:Device  dn:NetworkVideoTransmitter"), true},
        MatchCase{"unbound_prefix", probeWith("dp0:NetworkVideoTransmitter"), true},
        MatchCase{"display", probeWith("dn:NetworkVideoDisplay"), false},
        MatchCase{"foreign_namespace", probeWith("x:Device"), false},
        MatchCase{"scope_prefix", probeWith("", "onvif://www.onvif.org/type"), true},
        MatchCase{"scope_exact", probeWith("", "onvif://www.onvif.org/name/Caf%C3%A9%20Nord"),
                  true},
        MatchCase{"scope_host_case", probeWith("", "ONVIF://WWW.onvif.org/type"), true},
        MatchCase{"scope_partial_segment", probeWith("", "onvif://www.onvif.org/ty"), false},
        MatchCase{"scope_missing", probeWith("", "onvif://www.onvif.org/location/x"), false},
        MatchCase{"strcmp_exact",
                  probeWith("", "onvif://www.onvif.org/type/Network_Video_Transmitter",
                            "http://schemas.xmlsoap.org/ws/2005/04/discovery/strcmp0"),
                  true},
        MatchCase{"strcmp_prefix",
                  probeWith("", "onvif://www.onvif.org/type",
                            "http://schemas.xmlsoap.org/ws/2005/04/discovery/strcmp0"),
                  false},
        MatchCase{"unknown_rule", probeWith("", "onvif://www.onvif.org/type", "urn:rule:x"),
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

struct IgnoredCase {
    const char* name;
    std::string datagram;
};

class OnvifProbeIgnored : public testing::TestWithParam<IgnoredCase> {};

// Each datagram must yield no probe at all, not a probe that fails to match.
TEST_P(OnvifProbeIgnored, NotAProbe) {
    EXPECT_FALSE(parseProbe(GetParam().datagram));
}

// Replaces only the first occurrence. from must be present: if find returns npos, replace throws
// std::out_of_range.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OnvifProbeIgnored,
    testing::Values(
        IgnoredCase{"empty", ""}, IgnoredCase{"garbage", "\x01\x02PCEdit"},
        IgnoredCase{"truncated", std::string(kGoldenProbe.substr(0, kGoldenProbe.size() / 2))},
        IgnoredCase{"soap_1_1",
                    replaced(std::string(kGoldenProbe), "http://www.w3.org/2003/05/soap-envelope",
                             "http://schemas.xmlsoap.org/soap/envelope/")},
        IgnoredCase{
            "no_message_id",
            replaced(std::string(kGoldenProbe),
                     "<a:MessageID>uuid:6bbdae2d-f229-42c8-a27b-93880fb80826</a:MessageID>", "")},
        IgnoredCase{"other_action",
                    replaced(std::string(kGoldenProbe), "discovery/Probe</a:Action>",
                             "discovery/Resolve</a:Action>")},
        IgnoredCase{"probe_in_wrong_namespace",
                    replaced(std::string(kGoldenProbe),
                             R"(<Probe xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery">)",
                             R"(<Probe xmlns="urn:other">)")},
        IgnoredCase{"no_body",
                    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
                    "<s:Header/></s:Envelope>"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace devsim::onvif
