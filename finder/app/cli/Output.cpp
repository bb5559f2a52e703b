#include "finder/app/cli/Output.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/text/CsvField.h"
#include "common/text/TerminalText.h"
#include "finder/model/ColumnTexts.h"

namespace finder::app::cli {

namespace {

// Name and location exactly as the list shows them.
std::string name(const kovra::RecordFields& r) {
    return model::deviceNameText(r);
}
std::string location(const kovra::RecordFields& r) {
    return model::deviceLocationText(r);
}
std::string eightBit(std::span<const std::uint8_t> field) {
    return model::eightBitText(kovra::fieldText(field));
}

// Device text made safe for a terminal or a CSV cell; the hex digits in
// upper case, as the finder has always printed them.
std::string escaped(const std::string& utf8) {
    return common::text::escapeControls(utf8, common::text::TextEncoding::Utf8,
                                        common::HexCase::Upper);
}

std::string csvCell(const std::string& text) {
    return common::text::csvField(escaped(text));
}

}  // namespace

std::string formatJson(const std::vector<kovra::RecordFields>& records) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& r : records) {
        nlohmann::ordered_json device;
        device["name"] = name(r);
        device["location"] = location(r);
        device["ip"] = common::formatDotted(r.ip);
        device["mac"] = common::formatMacColon(r.mac);
        device["mask"] = common::formatDotted(r.subnetMask);
        device["gateway"] = common::formatDotted(r.gateway);
        device["dns"] = {common::formatDotted(r.dns1), common::formatDotted(r.dns2)};
        device["http_port"] = r.httpPort;
        device["rtsp_port"] = r.rtspPort;
        device["firmware"] = eightBit(r.firmwareVersion);
        device["model"] = eightBit(r.model);
        array.push_back(std::move(device));
    }
    return array.dump(2) + "\n";
}

std::string formatCsv(const std::vector<kovra::RecordFields>& records) {
    std::string out =
        "name,location,ip,mac,mask,gateway,dns,http_port,rtsp_port,firmware,model\r\n";
    for (const auto& r : records) {
        const std::string cells[] = {
            csvCell(name(r)),
            csvCell(location(r)),
            common::formatDotted(r.ip),
            common::formatMacColon(r.mac),
            common::formatDotted(r.subnetMask),
            common::formatDotted(r.gateway),
            common::formatDotted(r.dns1) + " " + common::formatDotted(r.dns2),
            std::to_string(r.httpPort),
            std::to_string(r.rtspPort),
            csvCell(eightBit(r.firmwareVersion)),
            csvCell(eightBit(r.model))};
        for (std::size_t i = 0; i < std::size(cells); ++i) out += (i ? "," : "") + cells[i];
        out += "\r\n";
    }
    return out;
}

std::string formatTable(const std::vector<kovra::RecordFields>& records) {
    std::vector<std::array<std::string, 5>> rows;
    rows.push_back({"Device Name", "Device Location", "IP Address", "MAC Address", "F/W Version"});
    for (const auto& r : records) {
        auto texts = model::rowTexts(r);
        for (auto& t : texts) t = escaped(t);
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
            if (c < 4) line += std::string(widths[c] - common::text::displayWidth(row[c]) + 2, ' ');
        }
        out += line + '\n';
    }
    out += std::to_string(records.size()) + (records.size() == 1 ? " device\n" : " devices\n");
    return out;
}

}  // namespace finder::app::cli
