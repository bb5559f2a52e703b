/*
 * Parses decimal integers at three levels of strictness. scanDecimal reads optional leading
 * whitespace, one optional sign, then digits, keeping the magnitude clamped at kDecimalCap.
 * leadingDecimal accepts any prefix and clamps the result to int. wholeDecimal needs digits with
 * only whitespace after them. exactDecimal leaves the work to from_chars, which takes no leading
 * whitespace and no plus sign.
 */
#include "common/Decimal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace common {

namespace {
bool blank(std::string_view text, std::size_t at) {
    return at < text.size() && std::isspace(static_cast<unsigned char>(text[at]));
}
}  // namespace

DecimalPrefix scanDecimal(std::string_view text) {
    DecimalPrefix out;
    std::size_t pos = 0;
    while (blank(text, pos)) ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        out.negative = text[pos] == '-';
        ++pos;
    }
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Clamping at each digit keeps magnitude at most kDecimalCap however many digits follow,
        // while digits still counts every one of them.
        out.magnitude = std::min(out.magnitude * 10 + (text[pos] - '0'), kDecimalCap);
        ++out.digits;
        ++pos;
    }
    out.end = pos;
    return out;
}

namespace {
/// The signed value, or nullopt beyond int.
std::optional<int> toInt(const DecimalPrefix& number) {
    // The range test runs in long long, so a magnitude just past INT_MAX is still rejected when
    // positive and accepted only down to INT_MIN when negative.
    const long long value = number.negative ? -number.magnitude : number.magnitude;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return static_cast<int>(value);
}
}  // namespace

// Text with no digits gives 0, and "  -12abc" gives -12. A value outside int becomes INT_MIN or
// INT_MAX according to its sign.
int leadingDecimal(std::string_view text) {
    const DecimalPrefix number = scanDecimal(text);
    if (const auto value = toInt(number)) return *value;
    return number.negative ? INT_MIN : INT_MAX;
}

// " 42 " gives 42, while "42x", "+" and "" give nullopt; a value beyond int also gives nullopt
// instead of being clamped.
std::optional<int> wholeDecimal(std::string_view text) {
    const DecimalPrefix number = scanDecimal(text);
    if (number.digits == 0) return std::nullopt;
    std::size_t pos = number.end;
    while (blank(text, pos)) ++pos;
    if (pos != text.size()) return std::nullopt;
    return toInt(number);
}

// Trailing text fails because end must reach the last character: "12 " and "+5" give nullopt, and
// so does an out-of-range number, which from_chars reports as an error.
std::optional<int> exactDecimal(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace common
