/*
 * Checks a planned setup before anything is sent: port text, name and location text, and the new
 * address, mask and gateway against one another. Each check returns nullopt to accept, or a
 * finished message for the user. Most messages end in "Nothing sent.". gatewayOutsideSubnet only
 * reports a condition that --yes can override. AddressPlan records which of ip, mask and gateway
 * were given, and its mask and gateway can be absent.
 */
#include "finder/app/cli/SetupChecks.h"

#include "common/Decimal.h"
#include "common/Ipv4Math.h"
#include "common/text/Utf8.h"
#include "finder/app/cli/Output.h"
#include "finder/model/ColumnTexts.h"

namespace finder::app::cli {

using common::formatDotted;
using common::Ipv4;

// The whole text must be decimal digits: "80" gives 80, while "" or "80a" give nullopt. The range
// 1 to 65535 is not checked here.
std::optional<long long> portDigits(std::string_view text) {
    const common::DecimalPrefix number = common::scanDecimal(text);
    if (text.empty() || number.digits != text.size()) return std::nullopt;
    return number.magnitude;
}

std::optional<std::string> labelProblem(std::string_view option, const std::string& utf8) {
    // This starts true only for non-empty text, so an empty label passes. Any character other than
    // a space, a no-break space or an ideographic space clears it.
    bool onlyBlanks = !utf8.empty();
    for (char32_t c : common::text::decodeUtf8(utf8)) {
        // C0 controls, DEL and the C1 controls (U+009B starts a terminal
        // escape as surely as ESC does).
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            return std::string(option) +
                   ": the text holds a control character (such as a line break, a tab or an "
                   "escape); use letters, digits, blanks and punctuation.";
        if (c != U' ' && c != 0xA0 && c != 0x3000) onlyBlanks = false;
    }
    if (onlyBlanks)
        return std::string(option) + ": the text is nothing but blanks; give a visible name.";
    return std::nullopt;
}

namespace {

/// Why an address cannot be a host's own, whatever the subnet.
std::optional<std::string> hostClassProblem(const Ipv4& address) {
    const std::string text = formatDotted(address);
    if (common::isThisNetwork(address))
        return text + " is not a host address (addresses starting with 0 mean \"this network\")";
    if (common::isLoopback(address))
        return text + " is a loopback address: the device would answer only itself";
    if (common::isMulticast(address)) return text + " is a multicast address, not a host address";
    if (common::isReservedClassE(address))
        return text + " is in the reserved range 240.0.0.0/4 (255.255.255.255 included)";
    return std::nullopt;
}

std::string lost(const std::string& reason) {
    return reason + ", so the device would be lost. Nothing sent.";
}

}  // namespace

std::optional<std::string> addressRefusal(const AddressPlan& plan) {
    if (plan.maskGiven) {
        const Ipv4 mask = *plan.mask;
        const auto prefix = common::prefixLength(mask);
        if (!prefix)
            return "--mask: " + formatDotted(mask) +
                   " is not a subnet mask (its ones must come first, as in 255.255.255.0). "
                   "Nothing sent.";
        if (*prefix == 0)
            return "--mask: " +
                   lost(formatDotted(mask) + " leaves the device no network of its own");
        if (*prefix >= 31)
            return "--mask: " + lost(formatDotted(mask) + " (/" + std::to_string(*prefix) +
                                     ") leaves no room for the device and a gateway");
    }
    // When none of ip, mask or gateway was given, nothing below applies. The mask checks above run
    // only for a given mask.
    if (!plan.ipGiven && !plan.maskGiven && !plan.gatewayGiven) return std::nullopt;
    if (!plan.mask)
        return std::string(plan.ipGiven ? "--ip" : "--gateway") +
               ": the device's subnet mask could not be read, so the new address cannot be "
               "checked against its subnet; give --mask as well. Nothing sent.";
    const Ipv4 mask = *plan.mask;
    // The IP is checked again when only the mask changes, because the present address may become a
    // network or broadcast address under the new mask.
    if (plan.ipGiven || plan.maskGiven) {
        if (auto problem = hostClassProblem(plan.ip)) return "--ip: " + lost(*problem);
        // Under the device's present mask a /31 or /32 has no such addresses.
        if (common::prefixLength(mask).value_or(32) < 31) {
            if (plan.ip == common::subnetNetwork(plan.ip, mask))
                return "--ip: " + lost(formatDotted(plan.ip) +
                                       " is the network address of its subnet under mask " +
                                       formatDotted(mask));
            if (plan.ip == common::subnetBroadcast(plan.ip, mask))
                return "--ip: " + lost(formatDotted(plan.ip) +
                                       " is the broadcast address of its subnet under mask " +
                                       formatDotted(mask));
        }
    }
    // An all-zero gateway skips every gateway check.
    if (plan.gateway && *plan.gateway != Ipv4{}) {
        const Ipv4 gateway = *plan.gateway;
        if (auto problem = hostClassProblem(gateway))
            return "--gateway: " + *problem + ", not a router's. Nothing sent.";
        // The broadcast test applies only inside the device's subnet. A gateway outside it is left
        // to gatewayOutsideSubnet.
        if (common::sameSubnet(gateway, plan.ip, mask) &&
            gateway == common::subnetBroadcast(plan.ip, mask))
            return "--gateway: " + formatDotted(gateway) +
                   " is the broadcast address of the device's subnet, not a router's. Nothing "
                   "sent.";
        if (gateway == plan.ip)
            return "--gateway: " + formatDotted(gateway) +
                   " is the device's own address; traffic for other networks would go "
                   "nowhere. Nothing sent.";
    }
    return std::nullopt;
}

bool gatewayOutsideSubnet(const AddressPlan& plan) {
    if (!plan.ipGiven && !plan.maskGiven && !plan.gatewayGiven) return false;
    // There is nothing to confirm when the mask or gateway is unknown, or when the gateway is
    // 0.0.0.0.
    if (!plan.mask || !plan.gateway || *plan.gateway == Ipv4{}) return false;
    return !common::sameSubnet(*plan.gateway, plan.ip, *plan.mask);
}

std::string describeDevice(const kovra::RecordFields& record) {
    return formatDotted(record.ip) + " \"" + escapeControls(model::deviceNameText(record)) + "\"";
}

}  // namespace finder::app::cli
