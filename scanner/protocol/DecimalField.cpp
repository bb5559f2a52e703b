#include "scanner/protocol/DecimalField.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "common/Decimal.h"

namespace scanner::protocol {

int readDecimalField(std::span<const std::uint8_t, kDecimalFieldWidth> field) {
    // Five bytes are always in int's range; a zero byte ends the number.
    return common::leadingDecimal(
        std::string_view(reinterpret_cast<const char*>(field.data()), field.size()));
}

void writeDecimalField(int value, std::span<std::uint8_t, kDecimalFieldWidth> field) {
    value = std::clamp(value, 0, 99999);
    char digits[8];
    const int count = std::snprintf(digits, sizeof digits, "%d", value);
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    std::copy_n(digits, count, field.begin());
}

}  // namespace scanner::protocol
