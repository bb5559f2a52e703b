// The media service: one H.264 profile and its stream address, enough for
// clients that look for a stream before they go on. No video is served.

#include "tools/devsim/onvif/ServiceParts.h"

namespace devsim::onvif::service {

namespace {

// Builds the one fixed profile (token profile_1, 1920x1080 H.264 at 25 fps). The element name is a
// parameter because GetProfiles wraps the profile as Profiles and GetProfile as Profile.
std::string profile(std::string_view element) {
    return "<trt:" + std::string(element) +
           " token=\"profile_1\" fixed=\"true\"><tt:Name>MainStream</tt:Name>"
           "<tt:VideoSourceConfiguration token=\"vsc_1\"><tt:Name>VideoSource</tt:Name>"
           "<tt:UseCount>1</tt:UseCount><tt:SourceToken>vs_1</tt:SourceToken>"
           "<tt:Bounds x=\"0\" y=\"0\" width=\"1920\" "
           "height=\"1080\"/></tt:VideoSourceConfiguration>"
           "<tt:VideoEncoderConfiguration token=\"vec_1\"><tt:Name>VideoEncoder</tt:Name>"
           "<tt:UseCount>1</tt:UseCount><tt:Encoding>H264</"
           "tt:Encoding><tt:Resolution><tt:Width>1920"
           "</tt:Width><tt:Height>1080</tt:Height></tt:Resolution><tt:Quality>5</tt:Quality>"
           "<tt:RateControl><tt:FrameRateLimit>25</tt:FrameRateLimit><tt:EncodingInterval>1</"
           "tt:EncodingInterval><tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl>"
           "<tt:H264><tt:GovLength>50</tt:GovLength><tt:H264Profile>Main</tt:H264Profile></tt:H264>"
           "<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>0.0.0.0</"
           "tt:IPv4Address>"
           "</tt:Address><tt:Port>0</tt:Port><tt:TTL>1</tt:TTL><tt:AutoStart>false</tt:AutoStart>"
           "</tt:Multicast><tt:SessionTimeout>PT60S</tt:SessionTimeout></"
           "tt:VideoEncoderConfiguration>"
           "</trt:" +
           std::string(element) + ">";
}

}  // namespace

std::optional<std::string> getProfiles(Call&) {
    return "<trt:GetProfilesResponse>" + profile("Profiles") + "</trt:GetProfilesResponse>";
}

std::optional<std::string> getProfile(Call& call) {
    const xml::Node& request = call.node;
    Fault& fault = call.fault;
    // profile_1 is the only profile. Any other token, or none, sets ter:NoProfile in call.fault
    // and returns nullopt.
    if (request.childText("ProfileToken") != "profile_1") {
        fault =
            invalidArg("ter:NoProfile", "No profile '" + request.childText("ProfileToken") + "'");
        return std::nullopt;
    }
    return "<trt:GetProfileResponse>" + profile("Profile") + "</trt:GetProfileResponse>";
}

std::optional<std::string> getStreamUri(Call& call) {
    const DeviceState& state = call.state;
    const xml::Node& request = call.node;
    const ServiceContext& context = call.context;
    Fault& fault = call.fault;
    if (request.childText("ProfileToken") != "profile_1") {
        fault =
            invalidArg("ter:NoProfile", "No profile '" + request.childText("ProfileToken") + "'");
        return std::nullopt;
    }
    // The host is the local address the request came in on, so a client that reached the device at
    // a new address is given that new address.
    std::string uriText = "rtsp://" + common::formatDotted(context.localAddress);
    if (state.device.network.rtspPort != 554)
        uriText += ":" + std::to_string(state.device.network.rtspPort);
    uriText += "/stream1";
    return "<trt:GetStreamUriResponse><trt:MediaUri>" + tag("tt:Uri", uriText) +
           "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false</"
           "tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri></"
           "trt:GetStreamUriResponse>";
}

}  // namespace devsim::onvif::service
