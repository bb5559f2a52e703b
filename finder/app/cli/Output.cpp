/*
 * Turns found device records into text for the search command: JSON, CSV or an aligned table,
 * after an optional reordering. Each formatter asks model::unreadValues which fields a device did
 * not show, and prints those as null, an empty cell or "-". That way an unread zero is never read
 * as a setting. Texts sent by the device go through escapeControls before reaching a terminal or a
 * CSV cell. Name and location come from the same model helpers the list uses.
 */
#include "finder/app/cli/Output.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <tuple>

#include "common/text/CsvField.h"
#include "common/text/TerminalText.h"
#include "finder/model/ColumnTexts.h"
#include "finder/model/UnreadValues.h"

namespace finder::app::cli {

namespace {

// Name and location exactly as the list shows them.
std::string name(const kovra::RecordFields& r) {
    return model::deviceNameText(r);
}
std::string location(const kovra::RecordFields& r) {
    return model::deviceLocationText(r);
}
// Firmware and model bytes go through the same text conversion the list applies to them.
std::string eightBit(std::span<const std::uint8_t> field) {
    return model::eightBitText(kovra::fieldText(field));
}

// Escaping comes before CSV quoting. A line break in a device name therefore becomes visible \xNN
// text inside the cell and cannot start a new row.
std::string csvCell(const std::string& text) {
    return common::text::csvField(escapeControls(text));
}

}  // namespace

// The hex digits in upper case, as the finder has always printed them.
std::string escapeControls(const std::string& utf8) {
    return common::text::escapeControls(utf8, common::text::TextEncoding::Utf8,
                                        common::HexCase::Upper);
}

// Matching is exact and case-sensitive. The command-line validator relies on nullopt to refuse a
// name.
std::optional<PrintOrder> printOrderNamed(const std::string& name) {
    if (name == "model") return PrintOrder::Model;
    if (name == "ip") return PrintOrder::Ip;
    if (name == "name") return PrintOrder::Name;
    if (name == "mac") return PrintOrder::Mac;
    if (name == "arrival") return PrintOrder::Arrival;
    return std::nullopt;
}

// Model and Arrival leave the vector exactly as it arrived. The other orders use stable_sort, so
// records with equal keys keep their incoming order.
void sortForOutput(std::vector<kovra::RecordFields>& records, PrintOrder order) {
    const auto byAddress = [](const kovra::RecordFields& r) { return std::tie(r.ip, r.mac); };
    // Folds only ASCII A to Z. Bytes of multibyte UTF-8 characters are left untouched, so "É" and
    // "é" stay distinct.
    const auto folded = [](const kovra::RecordFields& r) {
        std::string text = name(r);
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    switch (order) {
        case PrintOrder::Model:
        case PrintOrder::Arrival:
            return;
        case PrintOrder::Ip:
            std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
                return byAddress(a) < byAddress(b);
            });
            return;
        case PrintOrder::Mac:
            std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
                return std::tie(a.mac, a.ip) < std::tie(b.mac, b.ip);
            });
            return;
        case PrintOrder::Name:
            // Ties after folding fall back to the exact name, then IP, then MAC. For example,
            // "cam" and "Cam" fold equal, and "Cam" comes first because 'C' < 'c'. The texts are
            // rebuilt on every comparison.
            std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
                const std::string left = folded(a), right = folded(b);
                if (left != right) return left < right;
                if (name(a) != name(b)) return name(a) < name(b);
                return byAddress(a) < byAddress(b);
            });
            return;
    }
}

std::string formatJson(const std::vector<kovra::RecordFields>& records) {
    using Json = nlohmann::ordered_json;
    // A value the device did not show is null: a 0.0.0.0 or a port 0 would
    // read as a setting.
    const auto known = [](bool unread, Json value) { return unread ? Json(nullptr) : value; };
    auto array = Json::array();
    for (const auto& r : records) {
        const model::UnreadValues unread = model::unreadValues(r);
        Json device;
        device["name"] = name(r);
        device["location"] = location(r);
        // The IP is never null: unreadValues is not consulted for it.
        device["ip"] = common::formatDotted(r.ip);
        device["mac"] = known(unread.mac, common::formatMacColon(r.mac));
        device["mask"] = known(unread.mask, common::formatDotted(r.subnetMask));
        device["gateway"] = known(unread.gateway, common::formatDotted(r.gateway));
        // dns is always a two-element array, and each half can be null on its own.
        device["dns"] = {known(unread.dns1, common::formatDotted(r.dns1)),
                         known(unread.dns2, common::formatDotted(r.dns2))};
        device["http_port"] = known(unread.httpPort, r.httpPort);
        device["rtsp_port"] = known(unread.rtspPort, r.rtspPort);
        device["firmware"] = known(unread.firmware, eightBit(r.firmwareVersion));
        device["model"] = known(unread.model, eightBit(r.model));
        array.push_back(std::move(device));
    }
    // Indented by two spaces, with a final newline so the output ends as a complete line.
    return array.dump(2) + "\n";
}

std::string formatCsv(const std::vector<kovra::RecordFields>& records) {
    std::string out =
        "name,location,ip,mac,mask,gateway,dns,http_port,rtsp_port,firmware,model\r\n";
    // A value the device did not show is an empty cell (in the DNS pair, an empty half).
    const auto known = [](bool unread, std::string text) { return unread ? std::string() : text; };
    for (const auto& r : records) {
        const model::UnreadValues unread = model::unreadValues(r);
        std::string dns = known(unread.dns1, common::formatDotted(r.dns1));
        if (!unread.dns2) dns += " " + common::formatDotted(r.dns2);
        const std::string cells[] = {csvCell(name(r)),
                                     csvCell(location(r)),
                                     common::formatDotted(r.ip),
                                     known(unread.mac, common::formatMacColon(r.mac)),
                                     known(unread.mask, common::formatDotted(r.subnetMask)),
                                     known(unread.gateway, common::formatDotted(r.gateway)),
                                     dns,
                                     known(unread.httpPort, std::to_string(r.httpPort)),
                                     known(unread.rtspPort, std::to_string(r.rtspPort)),
                                     known(unread.firmware, csvCell(eightBit(r.firmwareVersion))),
                                     known(unread.model, csvCell(eightBit(r.model)))};
        // There is no comma before the first cell. Address and port cells are built here from
        // numbers, so they skip csvCell.
        for (std::size_t i = 0; i < std::size(cells); ++i) out += (i ? "," : "") + cells[i];
        out += "\r\n";
    }
    return out;
}

std::string formatTable(const std::vector<kovra::RecordFields>& records) {
    // The heading row is row 0, so column widths also cover the headings.
    std::vector<std::array<std::string, 5>> rows;
    rows.push_back({"Device Name", "Device Location", "IP Address", "MAC Address", "F/W Version"});
    for (const auto& r : records) {
        auto texts = model::rowTexts(r);
        // Texts are escaped before the width pass, so each \xNN is measured as the four characters
        // it displays.
        for (auto& t : texts) t = escapeControls(t);
        // The MAC and F/W columns of a device that did not show them.
        const model::UnreadValues unread = model::unreadValues(r);
        if (unread.mac) texts[3] = "-";
        if (unread.firmware) texts[4] = "-";
        rows.push_back(texts);
    }
    std::array<std::size_t, 5> widths{};
    for (const auto& row : rows)
        for (std::size_t c = 0; c < 5; ++c)
            widths[c] = std::max(widths[c], common::text::displayWidth(row[c]));
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < 5; ++c) {
            line += row[c];
            // Each column but the last is padded to its width plus two spaces. For example, with
            // widths[0] = 11 (from "Device Name"), "cam" (width 3) gets 10 spaces. The last column
            // gets no padding.
            if (c < 4) line += std::string(widths[c] - common::text::displayWidth(row[c]) + 2, ' ');
        }
        out += line + '\n';
    }
    // The count covers the records only, not the heading row.
    out += std::to_string(records.size()) + (records.size() == 1 ? " device\n" : " devices\n");
    return out;
}

}  // namespace finder::app::cli
