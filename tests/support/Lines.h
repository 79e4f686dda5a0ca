#pragma once

#include <string>
#include <vector>

#include "claim/Claim.h"
#include "claim/ClaimFile.h"

// A loaded file made of lines, as if read from a file whose every line ends in LF. The lines
// hold no CR and no LF.
inline TextLines LinesOf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\n";
    return SplitLines(std::move(bytes));
}

// The same lines as a loaded claim file, indexed.
inline ClaimFile FileOf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\n";
    return ClaimFile::FromBytes(std::move(bytes));
}

// The lines as separate texts, for comparing.
inline std::vector<std::string> Texts(const TextLines& lines) {
    std::vector<std::string> out;
    for (std::size_t n = 0; n < lines.size(); ++n)
        out.emplace_back(lines[n]);
    return out;
}

// One field of every item or disease, for comparing.
template <class Record, class Field>
std::vector<Field> Each(const std::vector<Record>& records, Field Record::*field) {
    std::vector<Field> out;
    for (const Record& r : records)
        out.push_back(r.*field);
    return out;
}
inline std::vector<std::string> Codes(const std::vector<ClaimItem>& items) {
    return Each(items, &ClaimItem::code);
}
// The item flags as 1 (unbacked) and 0.
inline std::vector<int> Flags(const std::vector<ClaimItem>& items) {
    std::vector<int> out;
    for (const ClaimItem& i : items)
        out.push_back(i.unbacked ? 1 : 0);
    return out;
}
