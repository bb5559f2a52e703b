// libFuzzer target: one datagram as received on the WS-Discovery port by the
// simulated ONVIF cameras. Reading it must never crash, and whatever it is
// matched against must not either.

#include <string>
#include <string_view>
#include <vector>

#include "tools/devsim/onvif/Discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    if (const auto probe = devsim::onvif::parseProbe(datagram)) {
        static const std::vector<std::string> scopes{
            "onvif://www.onvif.org/type/Network_Video_Transmitter",
            "onvif://www.onvif.org/name/Caf%C3%A9", "onvif://www.onvif.org/location/"};
        devsim::onvif::probeMatches(*probe, scopes);
        devsim::onvif::buildProbeMatches({"urn:uuid:1", scopes, {"http://10.0.0.1/"}, 1},
                                         probe->messageId, "urn:uuid:2", {1, 1});
    }
    return 0;
}
