#pragma once
// The devices of the last completed search in the order the list shows them,
// with the five texts of each row and the process-wide column ordering.

#include <array>
#include <string>
#include <vector>

#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::app {

class DeviceRows {
public:
    /// Copies the records and orders them by the current sort state.
    void rebuild(const std::vector<kovra::RecordFields>& records);
    /// A click on column's header: new key, and the shared direction flips.
    void clickHeader(int column);

    std::size_t size() const { return m_records.size(); }
    kovra::RecordFields& at(std::size_t row) { return m_records.at(row); }
    const kovra::RecordFields& at(std::size_t row) const { return m_records.at(row); }
    std::array<std::string, 5> texts(std::size_t row) const;

private:
    std::vector<kovra::RecordFields> m_records;
    int m_key = -1;  ///< -1: model, else the column
    int m_direction = 0;
};

/// The five texts the list shows for a record.
std::array<std::string, 5> rowTexts(const kovra::RecordFields& record);

/// "http://IP:PORT" for a record's web page.
std::string webPageUrl(const kovra::RecordFields& record);

}  // namespace finder::app
