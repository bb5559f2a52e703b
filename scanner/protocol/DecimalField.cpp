#include "scanner/protocol/DecimalField.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace scanner::protocol {

int readDecimalField(std::span<const std::uint8_t, kDecimalFieldWidth> field) {
    std::size_t pos = 0;
    while (pos < field.size() && std::isspace(field[pos])) ++pos;
    bool negative = false;
    if (pos < field.size() && (field[pos] == '+' || field[pos] == '-')) {
        negative = field[pos] == '-';
        ++pos;
    }
    int value = 0;  // at most five digits: no overflow possible
    while (pos < field.size() && field[pos] >= '0' && field[pos] <= '9') {
        value = value * 10 + (field[pos] - '0');
        ++pos;
    }
    return negative ? -value : value;
}

void writeDecimalField(int value, std::span<std::uint8_t, kDecimalFieldWidth> field) {
    value = std::clamp(value, 0, 99999);
    char digits[8];
    const int count = std::snprintf(digits, sizeof digits, "%d", value);
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    std::copy_n(digits, count, field.begin());
}

}  // namespace scanner::protocol
