#pragma once

#include <string>
#include <vector>

#include "claim/Claim.h"

// The lines the windows show, laid out in bytes of Shift_JIS for a font in which a double-byte
// character is two half-width cells wide. The command line prints the same lines. A number
// longer than its field is shown whole, pushing the rest of its line to the right: a cut
// number would read as a different, plausible one.

// Chart number, one blank, the name padded and cut to 20 bytes, then "○", "病名もれ" or "対象外".
std::string VerdictLine(const std::string& chartNo, std::string_view patientName, Verdict verdict);
// The same line from the blank on, for whoever writes the chart number by itself: a chart
// number may be as long as its line.
std::string VerdictLineAfterChart(std::string_view patientName, Verdict verdict);

// The individual view's lists.
std::vector<std::string> BasicInfoLines(const Claim& claim);
// Per disease its shown name (ShownName) in a 20-byte column, then its start and its outcome; a
// longer name pushes them to the right.
std::vector<std::string> DiseaseLines(const Claim& claim);

// An item list of the individual view and the line to select: the first unbacked one, or -1.
struct ItemLines {
    std::vector<std::string> lines;
    int selected = -1;
};
ItemLines ItemListLines(const Claim& claim, ItemKind kind);
