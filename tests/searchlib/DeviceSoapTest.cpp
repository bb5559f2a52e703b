// Recorded Device Management answers read by each parser, the requests we
// send checked by reading them back, and every fault mapped to its code.

#include <gtest/gtest.h>

#include "onvif/Xml.h"
#include "searchlib/DeviceSoap.h"

namespace searchlib {
namespace {

using common::Ipv4;
using common::Mac;

// Wraps a body in a SOAP 1.2 envelope that declares the env, tds, tt and ter prefixes used by the
// recorded answers. Each test then writes only what goes inside Body.
std::string envelope(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope" xmlns:tds="http://www.onvif.org/ver10/device/wsdl" xmlns:tt="http://www.onvif.org/ver10/schema" xmlns:ter="http://www.onvif.org/ver10/error"><env:Body>)" +
           body + "</env:Body></env:Envelope>";
}

TEST(Responses, SystemDateAndTimePrefersUtcAndFallsBackToLocal) {
    const std::string utc = envelope(R"(<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>
<tt:DateTimeType>NTP</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>
<tt:TimeZone><tt:TZ>CST-8</tt:TZ></tt:TimeZone>
<tt:UTCDateTime><tt:Time><tt:Hour>16</tt:Hour><tt:Minute>29</tt:Minute><tt:Second>56</tt:Second></tt:Time>
<tt:Date><tt:Year>2014</tt:Year><tt:Month>12</tt:Month><tt:Day>24</tt:Day></tt:Date></tt:UTCDateTime>
<tt:LocalDateTime><tt:Time><tt:Hour>0</tt:Hour><tt:Minute>29</tt:Minute><tt:Second>56</tt:Second></tt:Time>
<tt:Date><tt:Year>2014</tt:Year><tt:Month>12</tt:Month><tt:Day>25</tt:Day></tt:Date></tt:LocalDateTime>
</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>)");
    // The UTC fields win over the local ones, which here fall on the next day. 2014-12-24 16:29:56
    // UTC is 1419438596 seconds after the Unix epoch.
    EXPECT_EQ(parseSystemDateAndTime(utc), 1419438596);

    const std::string localOnly =
        envelope(R"(<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>
<tt:LocalDateTime><tt:Time><tt:Hour>0</tt:Hour><tt:Minute>0</tt:Minute><tt:Second>0</tt:Second></tt:Time>
<tt:Date><tt:Year>2000</tt:Year><tt:Month>3</tt:Month><tt:Day>1</tt:Day></tt:Date></tt:LocalDateTime>
</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>)");
    // With no UTCDateTime the local fields are read as they stand, with no zone offset applied.
    // 2000-03-01 00:00:00 taken as UTC gives 951868800.
    EXPECT_EQ(parseSystemDateAndTime(localOnly), 951868800);

    const std::string badDate =
        envelope(R"(<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>
<tt:UTCDateTime><tt:Time><tt:Hour>0</tt:Hour><tt:Minute>0</tt:Minute><tt:Second>0</tt:Second></tt:Time>
<tt:Date><tt:Year>2023</tt:Year><tt:Month>2</tt:Month><tt:Day>29</tt:Day></tt:Date></tt:UTCDateTime>
</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>)");
    // 29 February 2023 does not exist, as 2023 is not a leap year, so the parse yields no value
    // instead of rolling over to 1 March.
    EXPECT_FALSE(parseSystemDateAndTime(badDate));
}

TEST(Responses, DeviceInformation) {
    const auto info = parseDeviceInformation(envelope(R"(<tds:GetDeviceInformationResponse>
<tds:Manufacturer>Acme</tds:Manufacturer><tds:Model> IPC-5120 </tds:Model>
<tds:FirmwareVersion>V5.4.0 build 160613</tds:FirmwareVersion><tds:SerialNumber>SN1</tds:SerialNumber>
<tds:HardwareId>88</tds:HardwareId></tds:GetDeviceInformationResponse>)"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->manufacturer, "Acme");
    // The spaces around the Model text are trimmed. SerialNumber is present but not checked here.
    EXPECT_EQ(info->model, "IPC-5120");
    EXPECT_EQ(info->firmwareVersion, "V5.4.0 build 160613");
    EXPECT_EQ(info->hardwareId, "88");
}

TEST(Responses, NetworkInterfacesManualAndDhcp) {
    const auto interfaces = parseNetworkInterfaces(envelope(R"(<tds:GetNetworkInterfacesResponse>
<tds:NetworkInterfaces token="eth0"><tt:Enabled>true</tt:Enabled>
<tt:Info><tt:Name>eth0</tt:Name><tt:HwAddress>00:40:8C:12:34:56</tt:HwAddress><tt:MTU>1500</tt:MTU></tt:Info>
<tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config>
<tt:Manual><tt:Address>192.168.0.90</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual>
<tt:DHCP>false</tt:DHCP></tt:Config></tt:IPv4></tds:NetworkInterfaces>
<tds:NetworkInterfaces token="wlan0"><tt:Enabled>false</tt:Enabled>
<tt:Info><tt:HwAddress>0040-8c12-3457</tt:HwAddress></tt:Info>
<tt:IPv4><tt:Config><tt:FromDHCP><tt:Address>10.1.1.5</tt:Address><tt:PrefixLength>16</tt:PrefixLength></tt:FromDHCP>
<tt:DHCP>true</tt:DHCP></tt:Config></tt:IPv4></tds:NetworkInterfaces>
</tds:GetNetworkInterfacesResponse>)"));
    ASSERT_TRUE(interfaces);
    ASSERT_EQ(interfaces->size(), 2u);
    // eth0 has a Manual address with DHCP false, and a MAC in colon-separated form.
    const DeviceNetworkInterface& eth0 = (*interfaces)[0];
    EXPECT_EQ(eth0.token, "eth0");
    EXPECT_TRUE(eth0.enabled);
    EXPECT_FALSE(eth0.dhcp);
    ASSERT_TRUE(eth0.mac);
    EXPECT_EQ(*eth0.mac, (Mac{0x00, 0x40, 0x8c, 0x12, 0x34, 0x56}));
    ASSERT_EQ(eth0.addresses.size(), 1u);
    // Each address is paired with its prefix length from the same Config block.
    EXPECT_EQ(eth0.addresses[0], (std::pair{Ipv4{192, 168, 0, 90}, 24}));
    // wlan0 is still returned even though it is disabled. Its address comes from FromDHCP rather
    // than Manual.
    const DeviceNetworkInterface& wlan0 = (*interfaces)[1];
    EXPECT_FALSE(wlan0.enabled);
    EXPECT_TRUE(wlan0.dhcp);
    // The dashed groups of four hex digits are not a form the parser reads, so mac stays empty
    // without the interface being dropped.
    EXPECT_FALSE(wlan0.mac);  // not a MAC form we read
    EXPECT_EQ(wlan0.addresses[0], (std::pair{Ipv4{10, 1, 1, 5}, 16}));
}

TEST(Responses, GatewayDnsProtocolsScopes) {
    const auto gateway = parseDefaultGateway(envelope(R"(<tds:GetNetworkDefaultGatewayResponse>
<tds:NetworkGateway><tt:IPv4Address>192.168.0.1</tt:IPv4Address><tt:IPv6Address>fe80::1</tt:IPv6Address>
</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>)"));
    ASSERT_TRUE(gateway);
    // Only the IPv4 gateway is kept. The IPv6 entry beside it is ignored.
    EXPECT_EQ(*gateway, (std::vector<Ipv4>{{192, 168, 0, 1}}));

    const auto manual = parseDns(envelope(R"(<tds:GetDNSResponse><tds:DNSInformation>
<tt:FromDHCP>false</tt:FromDHCP>
<tt:DNSFromDHCP><tt:Type>IPv4</tt:Type><tt:IPv4Address>10.0.0.53</tt:IPv4Address></tt:DNSFromDHCP>
<tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>8.8.8.8</tt:IPv4Address></tt:DNSManual>
<tt:DNSManual><tt:Type>IPv4</tt:Type><tt:IPv4Address>1.1.1.1</tt:IPv4Address></tt:DNSManual>
</tds:DNSInformation></tds:GetDNSResponse>)"));
    ASSERT_TRUE(manual);
    EXPECT_FALSE(manual->fromDhcp);
    // With FromDHCP false, the DNSManual servers are returned in document order and the
    // DNSFromDHCP entry is ignored.
    EXPECT_EQ(manual->servers, (std::vector<Ipv4>{{8, 8, 8, 8}, {1, 1, 1, 1}}));
    const auto dhcp = parseDns(envelope(R"(<tds:GetDNSResponse><tds:DNSInformation>
<tt:FromDHCP>true</tt:FromDHCP>
<tt:DNSFromDHCP><tt:Type>IPv4</tt:Type><tt:IPv4Address>10.0.0.53</tt:IPv4Address></tt:DNSFromDHCP>
</tds:DNSInformation></tds:GetDNSResponse>)"));
    ASSERT_TRUE(dhcp);
    // With FromDHCP true, the server from DNSFromDHCP is returned instead.
    EXPECT_EQ(dhcp->servers, (std::vector<Ipv4>{{10, 0, 0, 53}}));

    const auto protocols = parseNetworkProtocols(envelope(R"(<tds:GetNetworkProtocolsResponse>
<tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>8080</tt:Port></tds:NetworkProtocols>
<tds:NetworkProtocols><tt:Name>HTTPS</tt:Name><tt:Enabled>false</tt:Enabled><tt:Port>443</tt:Port></tds:NetworkProtocols>
<tds:NetworkProtocols><tt:Name>RTSP</tt:Name><tt:Enabled>true</tt:Enabled><tt:Port>554</tt:Port><tt:Port>70000</tt:Port></tds:NetworkProtocols>
</tds:GetNetworkProtocolsResponse>)"));
    ASSERT_TRUE(protocols);
    ASSERT_EQ(protocols->size(), 3u);
    EXPECT_EQ((*protocols)[0].ports, std::vector<int>{8080});
    // A disabled protocol is still listed, with enabled false.
    EXPECT_FALSE((*protocols)[1].enabled);
    // RTSP's second port, 70000, lies above 65535 and is not kept, leaving only 554.
    EXPECT_EQ((*protocols)[2].ports, std::vector<int>{554});

    const auto scopes = parseScopes(envelope(R"(<tds:GetScopesResponse>
<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/hardware/X1</tt:ScopeItem></tds:Scopes>
<tds:Scopes><tt:ScopeDef>Configurable</tt:ScopeDef><tt:ScopeItem>onvif://www.onvif.org/name/Door</tt:ScopeItem></tds:Scopes>
</tds:GetScopesResponse>)"));
    ASSERT_TRUE(scopes);
    ASSERT_EQ(scopes->size(), 2u);
    // ScopeDef Fixed reads as not configurable and Configurable as configurable. The scope URI is
    // taken from ScopeItem.
    EXPECT_FALSE((*scopes)[0].configurable);
    EXPECT_TRUE((*scopes)[1].configurable);
    EXPECT_EQ((*scopes)[1].uri, "onvif://www.onvif.org/name/Door");
}

TEST(Responses, WritesAndReboot) {
    // RebootNeeded false is returned as false. When the element is missing, the result is true.
    EXPECT_EQ(parseSetNetworkInterfaces(envelope(
                  "<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>false</tds:RebootNeeded>"
                  "</tds:SetNetworkInterfacesResponse>")),
              false);
    EXPECT_EQ(parseSetNetworkInterfaces(envelope("<tds:SetNetworkInterfacesResponse/>")), true);
    // isResponse checks that the body element is the action name followed by Response.
    // SetDNSResponse therefore fails for SetScopes.
    EXPECT_TRUE(isResponse(envelope("<tds:SetScopesResponse/>"), "SetScopes"));
    EXPECT_TRUE(isResponse(envelope("<tds:SystemRebootResponse><tds:Message>Rebooting"
                                    "</tds:Message></tds:SystemRebootResponse>"),
                           "SystemReboot"));
    EXPECT_FALSE(isResponse(envelope("<tds:SetDNSResponse/>"), "SetScopes"));
}

TEST(Responses, WrongOrBrokenBodiesGiveNothing) {
    const std::string other = envelope("<tds:GetDNSResponse/>");
    // A well-formed answer to a different call gives nothing to parsers that expect another
    // element.
    EXPECT_FALSE(parseDeviceInformation(other));
    EXPECT_FALSE(parseNetworkInterfaces(other));
    // A truncated document, an empty string, and elements without the SOAP namespaces also give no
    // value rather than partial data.
    EXPECT_FALSE(parseScopes("<env:Envelope"));
    EXPECT_FALSE(parseSystemDateAndTime(""));
    EXPECT_FALSE(parseNetworkProtocols("<Body><GetNetworkProtocolsResponse/></Body>"));
}

// Requests are read back as XML, so a change of prefix or order cannot break them silently.
TEST(Requests, WritesCarryTheirValues) {
    onvif::xml::Document document;
    ASSERT_TRUE(
        document.parse(soapEnvelope(setNetworkInterfacesRequest("eth0", {10, 0, 0, 7}, 16), "")));
    const auto request = document.root().child("Body").child("SetNetworkInterfaces");
    EXPECT_EQ(request.childText("InterfaceToken"), "eth0");
    const auto manual = request.child("NetworkInterface").child("IPv4").child("Manual");
    EXPECT_EQ(manual.childText("Address"), "10.0.0.7");
    EXPECT_EQ(manual.childText("PrefixLength"), "16");
    EXPECT_EQ(request.child("NetworkInterface").child("IPv4").childText("DHCP"), "false");

    ASSERT_TRUE(document.parse(soapEnvelope(setDnsRequest({{8, 8, 4, 4}}), "")));
    const auto dns = document.root().child("Body").child("SetDNS");
    EXPECT_EQ(dns.childText("FromDHCP"), "false");
    // One server gives exactly one DNSManual element.
    ASSERT_EQ(dns.children("DNSManual").size(), 1u);
    EXPECT_EQ(dns.child("DNSManual").childText("IPv4Address"), "8.8.4.4");

    ASSERT_TRUE(document.parse(soapEnvelope(
        setNetworkProtocolsRequest({{"HTTP", true, {81}}, {"RTSP", true, {8554}}}), "")));
    const auto protocols = document.root().child("Body").child("SetNetworkProtocols");
    ASSERT_EQ(protocols.children("NetworkProtocols").size(), 2u);
    EXPECT_EQ(protocols.children("NetworkProtocols")[1].childText("Port"), "8554");

    ASSERT_TRUE(document.parse(soapEnvelope(setGatewayRequest({10, 0, 0, 1}), "")));
    EXPECT_EQ(
        document.root().child("Body").child("SetNetworkDefaultGateway").childText("IPv4Address"),
        "10.0.0.1");

    ASSERT_TRUE(
        document.parse(soapEnvelope(setScopesRequest({"onvif://www.onvif.org/name/a&b"}), "")));
    EXPECT_EQ(document.root().child("Body").child("SetScopes").childText("Scopes"),
              "onvif://www.onvif.org/name/a&b");
    // deviceAction appends the operation name to the device WSDL namespace.
    EXPECT_EQ(deviceAction("GetDNS"), "http://www.onvif.org/ver10/device/wsdl/GetDNS");
}

// Builds a SOAP fault whose Code value is env: followed by the given code, then any Subcode markup
// passed in. The Reason text is always "refused".
std::string fault(const std::string& code, const std::string& subcodes) {
    return envelope(
        "<env:Fault><env:Code><env:Value>env:" + code + "</env:Value>" + subcodes +
        "</env:Code><env:Reason><env:Text xml:lang=\"en\">refused</env:Text></env:Reason>"
        "</env:Fault>");
}

// One HTTP exchange, the outcome classify should give for a SetDNS call, and the number resultCode
// should give for that outcome.
struct OutcomeCase {
    const char* name;
    HttpExchange exchange;
    CallOutcome outcome;
    unsigned code;
};

class Outcomes : public testing::TestWithParam<OutcomeCase> {};

TEST_P(Outcomes, MapToTheirCode) {
    const OutcomeCase& c = GetParam();
    // classify gets the action name so it can check that a successful body really answers SetDNS.
    const CallOutcome outcome = classify(c.exchange, "SetDNS");
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(resultCode(outcome), c.code);
}

const std::string kNotAuthorized =
    fault("Sender", "<env:Subcode><env:Value>ter:NotAuthorized</env:Value></env:Subcode>");
// NotAuthorized is nested one level below another subcode, to show it is found below the top.
const std::string kNestedNotAuthorized =
    fault("Sender",
          "<env:Subcode><env:Value>ter:OperationProhibited</env:Value><env:Subcode><env:Value>"
          "ter:NotAuthorized</env:Value></env:Subcode></env:Subcode>");
// A Sender fault with two nested subcodes, none of them NotAuthorized. The Faults test also reads
// this one.
const std::string kInvalidArg = fault(
    "Sender",
    "<env:Subcode><env:Value>ter:InvalidArgVal</env:Value><env:Subcode><env:Value>ter:InvalidIPv4"
    "Address</env:Value></env:Subcode></env:Subcode>");
const std::string kActionNotSupported =
    fault("Receiver", "<env:Subcode><env:Value>ter:ActionNotSupported</env:Value></env:Subcode>");

// Status 401 means NotAuthorized whatever the body holds. A NotAuthorized subcode means
// NotAuthorized at status 200, 400 or 500, and at either depth. No connection means NoResponse.
// The other faults, a response for another action, a non-SOAP body, and the right body with status
// 404 all mean Failed. Ok maps to 0, NotAuthorized to 4105, NoResponse to 4106 and Failed to 4104.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, Outcomes,
    testing::Values(
        OutcomeCase{"Accepted", {true, 200, envelope("<tds:SetDNSResponse/>")}, CallOutcome::Ok, 0},
        OutcomeCase{"Http401", {true, 401, ""}, CallOutcome::NotAuthorized, 4105},
        OutcomeCase{"Http401WithHtml",
                    {true, 401, "<html>Unauthorized</html>"},
                    CallOutcome::NotAuthorized,
                    4105},
        OutcomeCase{
            "FaultNotAuthorized", {true, 400, kNotAuthorized}, CallOutcome::NotAuthorized, 4105},
        OutcomeCase{"FaultNotAuthorizedWith200",
                    {true, 200, kNotAuthorized},
                    CallOutcome::NotAuthorized,
                    4105},
        OutcomeCase{"NestedNotAuthorized",
                    {true, 500, kNestedNotAuthorized},
                    CallOutcome::NotAuthorized,
                    4105},
        OutcomeCase{"NoConnection", {false, 0, ""}, CallOutcome::NoResponse, 4106},
        OutcomeCase{"InvalidArgument", {true, 400, kInvalidArg}, CallOutcome::Failed, 4104},
        OutcomeCase{
            "ActionNotSupported", {true, 500, kActionNotSupported}, CallOutcome::Failed, 4104},
        OutcomeCase{"WrongResponse",
                    {true, 200, envelope("<tds:SetScopesResponse/>")},
                    CallOutcome::Failed,
                    4104},
        OutcomeCase{"ServerError", {true, 500, "oops"}, CallOutcome::Failed, 4104},
        OutcomeCase{"RightBodyWrongStatus",
                    {true, 404, envelope("<tds:SetDNSResponse/>")},
                    CallOutcome::Failed,
                    4104}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// The prefixes are stripped from the code and subcodes. Subcodes are listed from the outer one
// inward. The reason is the Text inside Reason.
TEST(Faults, SubcodesAreReadOutermostFirst) {
    const auto parsed = parseFault(kInvalidArg);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->code, "Sender");
    EXPECT_EQ(parsed->subcodes, (std::vector<std::string>{"InvalidArgVal", "InvalidIPv4Address"}));
    EXPECT_EQ(parsed->reason, "refused");
}

}  // namespace
}  // namespace searchlib
