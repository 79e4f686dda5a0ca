#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Sjis.h"

// Tests write their texts in UTF-8 for readability; the program holds them as Shift_JIS.
inline std::string S(std::string_view utf8) { return Utf8ToSjis(utf8); }

inline std::vector<std::string> Utf8(const std::vector<std::string>& sjis) {
    std::vector<std::string> out;
    for (const auto& s : sjis)
        out.push_back(SjisToUtf8(s));
    return out;
}
