#include "Code.h"

#include <algorithm>

CodeFault ReadCode(std::string_view code, std::int64_t& value) {
    if (code.empty())
        return CodeFault::Empty;
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return CodeFault::NotDigits;
    if (code.size() - std::min(code.find_first_not_of('0'), code.size()) > kMaxCodeDigits)
        return CodeFault::TooLong;
    std::int64_t v = 0;
    for (char c : code)
        v = v * 10 + (c - '0');
    value = v;
    return CodeFault::None;
}

std::optional<std::int64_t> CodeNumber(std::string_view code) {
    std::int64_t value = 0;
    if (ReadCode(code, value) != CodeFault::None)
        return std::nullopt;
    return value;
}
