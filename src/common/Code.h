#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What a code of a claim record or a master row is: a run of decimal digits, at most 18 of
// them significant, compared by its value (leading zeros carry no weight). The lookups treat
// anything else as a code no master holds; the imports refuse it with the fault's reason.
enum class CodeFault { None, Empty, NotDigits, TooLong };

inline constexpr std::size_t kMaxCodeDigits = 18;

// The fault of a code, and its value in `value` when there is none.
CodeFault ReadCode(std::string_view code, std::int64_t& value);

// The value of a code, or none when it is not one.
std::optional<std::int64_t> CodeNumber(std::string_view code);
