#pragma once

#include <string>
#include <vector>

#include "claim/ClaimFile.h"

// A loaded file made of lines, as if read from a file whose every line ends in LF. The lines
// hold no CR and no LF.
inline TextLines LinesOf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\n";
    return SplitLines(std::move(bytes));
}

// The lines as separate texts, for comparing.
inline std::vector<std::string> Texts(const TextLines& lines) {
    std::vector<std::string> out;
    for (std::size_t n = 0; n < lines.size(); ++n)
        out.emplace_back(lines[n]);
    return out;
}
