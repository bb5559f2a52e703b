#pragma once
// Properties every array of device records must keep, whatever bytes its
// text fields hold; shared by the fuzz target and the unit test that replays
// its corpus and regression inputs.
//
// Input layout: byte 0 gives the number of header clicks (its value modulo 8),
// the next that many bytes the clicked columns (as signed bytes, so columns
// that do not exist come up too), and the rest is the record array; a partial
// record at the end is ignored.
//
// - every record decodes and encodes back to its own bytes;
// - the rebuilt list holds exactly the records given, each once, in an order
//   that the sort state's comparison agrees with;
// - every column text is valid UTF-8, and text read from a field stays inside
//   it, holds no zero byte, and can be written back when it fits.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/text/Utf8.h"
#include "finder/model/ColumnTexts.h"
#include "finder/model/DeviceList.h"
#include "searchlib/include/DeviceRecordCodec.h"

namespace fuzz_checks {

namespace detail {

template <std::size_t N>
std::string checkTextField(const std::array<std::uint8_t, N>& field) {
    const std::string_view text = kovra::fieldText(field);
    if (text.size() > N) return "text read past its field";
    if (text.find('\0') != std::string_view::npos) return "text holds a zero byte";
    std::array<std::uint8_t, N> copy{};
    const kovra::TextFit fit = kovra::writeText(copy, text);
    if ((fit == kovra::TextFit::Fits) != (text.size() < N)) return "text fit misjudged";
    if (fit == kovra::TextFit::Fits && kovra::fieldText(copy) != text)
        return "text written back differs";
    if (fit != kovra::TextFit::Fits && copy != std::array<std::uint8_t, N>{})
        return "refused text was written";
    return {};
}

}  // namespace detail

inline std::string checkRecordArray(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    const std::size_t clicks = std::min<std::size_t>(data[0] % 8, data.size() - 1);
    finder::model::SortState state;
    for (std::size_t i = 0; i < clicks; ++i) {
        const int column = static_cast<std::int8_t>(data[1 + i]);
        const bool exists = column >= 0 && column < finder::model::kColumnCount;
        if (state.headerClicked(column) != exists) return "header click on column misjudged";
    }
    const auto array = data.subspan(1 + clicks);
    const std::size_t count = array.size() / kovra::record::kSize;

    std::vector<DeviceRecord> records(count);
    std::vector<kovra::RecordBytes> given(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto bytes = array.subspan(i * kovra::record::kSize, kovra::record::kSize);
        std::memcpy(&records[i], bytes.data(), bytes.size());
        std::copy(bytes.begin(), bytes.end(), given[i].begin());
        const auto fields = kovra::decodeRecord(bytes);
        if (!fields) return "258 bytes not decoded";
        if (kovra::encodeRecord(*fields) != given[i]) return "record not encoded back as it came";
    }

    finder::model::DeviceList list;
    if (list.rebuild(records.data(), static_cast<std::int32_t>(count), state) !=
        finder::model::RebuildResult::Ok)
        return "sound array refused";
    if (list.size() != count) return "list size differs from the count";

    std::vector<kovra::RecordBytes> shown;
    for (const auto& entry : list.entries()) shown.push_back(kovra::encodeRecord(entry));
    for (std::size_t i = 1; i < list.size(); ++i)
        if (state.before(list.entries()[i], list.entries()[i - 1])) return "rows out of order";
    std::sort(shown.begin(), shown.end());
    std::sort(given.begin(), given.end());
    if (shown != given) return "list does not hold the records given";

    for (const auto& entry : list.entries()) {
        for (const auto& text : finder::model::rowTexts(entry))
            if (!common::text::isValidUtf8(text)) return "column text not valid UTF-8";
        for (const auto* field :
             {&entry.deviceName, &entry.deviceLocation, &entry.userName, &entry.password}) {
            if (auto why = detail::checkTextField(*field); !why.empty()) return why;
        }
        for (const auto* field : {&entry.firmwareVersion, &entry.model}) {
            if (auto why = detail::checkTextField(*field); !why.empty()) return why;
        }
    }
    return {};
}

}  // namespace fuzz_checks
