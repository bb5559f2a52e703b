#pragma once
// Decimal numbers in text: one reading of "blanks, an optional sign, digits",
// and the policies built on it. The readings differ only in what they make of
// what comes around the digits and of values beyond int.

#include <cstddef>
#include <optional>
#include <string_view>

namespace common {

/// The number at the start of a text, read as strtol reads base 10: leading
/// white space skipped, an optional '+' or '-', then digits up to the first
/// non-digit.
struct DecimalPrefix {
    bool negative = false;
    std::size_t digits = 0;  ///< how many digits were read; 0: no number
    std::size_t end = 0;     ///< index just past what was read
    /// The digits' value, held at kDecimalCap once it passes int's range.
    long long magnitude = 0;
};
/// Larger than any int's magnitude, so that a capped value is still "too big".
inline constexpr long long kDecimalCap = 4'294'967'296LL;

DecimalPrefix scanDecimal(std::string_view text);

/// The C library's atoi over a text, without its undefined overflow: the
/// prefix above; no digits give 0; values beyond int saturate.
int leadingDecimal(std::string_view text);

/// A text that holds one integer and nothing else (white space around it
/// allowed) and fits an int; std::nullopt otherwise.
std::optional<int> wholeDecimal(std::string_view text);

/// A text that is one int and nothing else, as std::from_chars reads base 10:
/// an optional '-', then digits; no blanks, no '+'. An XML value such as
/// <PrefixLength>24</PrefixLength> is read this way. std::nullopt otherwise,
/// also for a value beyond int.
std::optional<int> exactDecimal(std::string_view text);

}  // namespace common
