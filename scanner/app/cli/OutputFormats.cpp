// The device table as JSON, CSV and a plain table.

#include <algorithm>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "common/text/TerminalText.h"
#include "common/text/Utf8.h"
#include "scanner/app/AddressConflicts.h"
#include "scanner/app/DeviceCsv.h"
#include "scanner/app/TextOutput.h"
#include "scanner/app/cli/CommandLine.h"

namespace scanner::app::cli {

using common::text::latin1ToUtf8;

// Only the exact lowercase words match; "IP" or " ip" yields nullopt.
std::optional<ScanOrder> scanOrderNamed(const std::string& name) {
    if (name == "ip") return ScanOrder::Ip;
    if (name == "name") return ScanOrder::Name;
    if (name == "mac") return ScanOrder::Mac;
    if (name == "arrival") return ScanOrder::Arrival;
    return std::nullopt;
}

// stable_sort keeps arrival order among entries that compare equal, for example one MAC with one
// IP heard on two interfaces, so ties stay as they were heard.
void sortForOutput(std::vector<net::DeviceEntry>& entries, ScanOrder order) {
    const auto byAddress = [](const net::DeviceEntry& e) { return std::tie(e.ip, e.mac); };
    // Names compare without regard to ASCII case, as a reader looks them up.
    const auto foldedName = [](const net::DeviceEntry& e) {
        // Only A to Z are folded. The name is Latin-1 text (it is converted to UTF-8 for JSON), so
        // bytes above 127, such as accented capitals, keep their case and sort apart.
        std::string name = e.nameText();
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return name;
    };
    switch (order) {
        case ScanOrder::Arrival:
            return;  // the table keeps the order devices were first heard in
        case ScanOrder::Ip:
            std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
                return byAddress(a) < byAddress(b);
            });
            return;
        case ScanOrder::Mac:
            std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                return std::tie(a.mac, a.ip) < std::tie(b.mac, b.ip);
            });
            return;
        case ScanOrder::Name:
            std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
                const std::string left = foldedName(a), right = foldedName(b);
                // "Alpha" and "alpha" fold equal; the raw comparison then puts "Alpha" first
                // because uppercase letters have the smaller codes. Only identical names fall
                // through to IP, then MAC.
                if (left != right) return left < right;
                if (a.nameText() != b.nameText()) return a.nameText() < b.nameText();
                return byAddress(a) < byAddress(b);
            });
            return;
    }
}

std::string formatJson(const std::vector<net::DeviceEntry>& entries) {
    // conflicts[i] belongs to entries[i], so it must be computed on the vector in its final,
    // sorted order.
    const auto conflicts = findConflicts(entries);
    // ordered_json keeps keys in the order they are set, so every object lists its fields in the
    // order below.
    auto array = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const net::DeviceEntry& e = entries[i];
        nlohmann::ordered_json device;
        device["family"] = protocol::familyNumber(e.family);
        device["mac"] = common::formatMacColon(e.mac);
        device["ip"] = common::formatDotted(e.ip);
        device["mask"] = common::formatDotted(e.mask);
        device["gateway"] = common::formatDotted(e.gateway);
        // nlohmann's dump throws on text that is not valid UTF-8, so the raw Latin-1 name must be
        // converted first.
        device["name"] = latin1ToUtf8(e.nameText());  // JSON escapes control characters itself
        device["http_port"] = e.httpPort;
        // A field the device does not report becomes null instead of being left out, so dns,
        // ip_mode and interface are keys of every object; http_port is written whether or not the
        // device reports it.
        if (e.dnsPresent)
            device["dns"] = {common::formatDotted(e.dns1), common::formatDotted(e.dns2)};
        else
            device["dns"] = nullptr;
        const std::string mode = ipModeText(e);
        if (mode.empty())
            device["ip_mode"] = nullptr;
        else
            device["ip_mode"] = mode;
        if (e.interfaceName.empty())
            device["interface"] = nullptr;
        else
            device["interface"] = e.interfaceName;
        // The other devices that answer with this address; empty when none.
        auto others = nlohmann::ordered_json::array();
        for (const auto& mac : conflicts[i]) others.push_back(common::formatMacColon(mac));
        device["conflict"] = std::move(others);
        array.push_back(std::move(device));
    }
    // Two-space indent; an empty list prints "[]" and a newline.
    return array.dump(2) + "\n";
}

std::string formatCsv(const std::vector<net::DeviceEntry>& entries) {
    return formatDeviceCsv(entries);
}

std::string formatTable(const std::vector<net::DeviceEntry>& entries,
                        const std::vector<common::net::LocalAddress>& localAddresses) {
    // Widths count displayed characters, not bytes, so that accented names
    // keep the columns straight.
    const auto conflicts = findConflicts(entries);
    bool anyConflict = false;
    bool anyPcAddress = false;
    // With devices on several links, which one a row is on matters (two
    // devices may share a MAC across links); on one link it is noise.
    std::set<std::string> interfaces;
    // Starts at the header's 9 characters plus one space (10) and grows to the widest interface
    // name plus one.
    std::size_t interfaceWidth = std::string_view("Interface").size() + 1;
    for (const auto& e : entries)
        if (!e.interfaceName.empty()) {
            interfaces.insert(e.interfaceName);
            interfaceWidth =
                std::max(interfaceWidth, common::text::displayWidth(e.interfaceName) + 1);
        }
    // Entries without an interface name are not counted, so two rows on "eth0" and one unnamed row
    // still give no column.
    const bool interfaceColumn = interfaces.size() > 1;
    std::ostringstream out;
    out << padColumn("F", 3) << padColumn("MAC", 19) << padColumn("IP", 17) << padColumn("Mask", 16)
        << padColumn("Gateway", 16) << padColumn("Name", 20) << padColumn("Port", 6)
        << padColumn("Mode", 8) << (interfaceColumn ? padColumn("Interface", interfaceWidth) : "")
        << "DNS\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const net::DeviceEntry& e = entries[i];
        const std::string mode = ipModeText(e);
        // A mark after the address, explained below the table.
        const bool pcAddress = common::net::findLocalAddress(localAddresses, e.ip) != nullptr;
        const bool conflict = !conflicts[i].empty() || pcAddress;
        anyConflict = anyConflict || !conflicts[i].empty();
        anyPcAddress = anyPcAddress || pcAddress;
        out << padColumn(std::to_string(protocol::familyNumber(e.family)), 3)
            << padColumn(common::formatMacColon(e.mac), 19)
            << padColumn(common::formatDotted(e.ip) + (conflict ? "!" : ""), 17)
            << padColumn(common::formatDotted(e.mask), 16)
            << padColumn(common::formatDotted(e.gateway), 16)
            << padColumn(displayName(e.nameText()), 20)
            << padColumn(e.portPresent ? std::to_string(e.httpPort) : "-", 6)
            << padColumn(mode.empty() ? "-" : mode, 8)
            << (interfaceColumn
                    ? padColumn(e.interfaceName.empty() ? "-" : e.interfaceName, interfaceWidth)
                    : "")
            << (e.dnsPresent ? common::formatDotted(e.dns1) + " " + common::formatDotted(e.dns2)
                             : "-")
            << '\n';
    }
    // "1 device", otherwise "devices", including "0 devices".
    out << entries.size() << (entries.size() == 1 ? " device\n" : " devices\n");
    if (anyConflict) out << "! another device answers with the same IP address\n";
    if (anyPcAddress) out << "! this PC's own address: the device and the PC clash\n";
    return out.str();
}

std::string sharedMacNotes(const std::vector<net::DeviceEntry>& entries) {
    // The first entry heard on each interface, per MAC address, in table order.
    std::map<common::Mac, std::vector<const net::DeviceEntry*>> byMac;
    for (const auto& e : entries) {
        // Entries with interface index 0 are left out, so they never count as a second link.
        if (e.interfaceIndex == 0) continue;
        auto& heard = byMac[e.mac];
        // Only the first entry per interface is kept, so several entries for one MAC on one link
        // still count as one.
        if (std::none_of(heard.begin(), heard.end(), [&](const net::DeviceEntry* other) {
                return other->interfaceIndex == e.interfaceIndex;
            }))
            heard.push_back(&e);
    }
    std::string notes;
    // The map iterates in MAC order, so the notes come out sorted by MAC whatever the table order.
    for (const auto& [mac, heard] : byMac) {
        // A MAC heard on one interface only needs no note.
        if (heard.size() < 2) continue;
        std::vector<std::string> where, options;
        for (const net::DeviceEntry* entry : heard) {
            where.push_back("on " + entry->interfaceName + " (" + common::formatDotted(entry->ip) +
                            ")");
            options.push_back("--interface " + entry->interfaceName);
        }
        notes += "Note: " + common::formatMacColon(mac) + " answered " + joinWords(where) +
                 ": devices on different links share this MAC address, and the list shows each "
                 "on its own. 'brevik set' needs " +
                 joinWords(options, "or") + " for it.\n";
    }
    return notes;
}

}  // namespace scanner::app::cli
