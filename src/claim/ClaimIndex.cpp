/*
 * Lists the patients of the lines in FileLines, by name and RE line, for InterpretRece to find
 * their records; ListUp has to run again whenever FileLines changes.
 */
#include "ClaimIndex.h"

#include <limits>
#include <stdexcept>

#include "ClaimFile.h"
#include "common/Sjis.h"

void ClaimIndex::ListUp() {
    // Tested before anything is cleared, so a refused file leaves the former index standing.
    if (FileLines.size() > static_cast<size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("the claim file has too many lines");
    PatientNames.clear();
    PatientLineIndex.Clear();
    FieldArray fields;
    for (size_t n = 0; n < FileLines.size(); ++n) {
        // Only the record type and the name are needed; skip splitting lines that cannot be RE.
        const std::string_view line = FileLines[n];
        if (!line.starts_with("RE,") && line != "RE")
            continue;
        Explode(",", line, fields);
        PatientNames.push_back(fields[4]);
        PatientLineIndex.Add(static_cast<std::int32_t>(n));
    }
    PatientLineIndex.Add(static_cast<std::int32_t>(FileLines.size()) - 1);
}

std::string ClaimIndex::SummaryText() const {
    return std::to_string(FileLines.size()) + SJIS("行") + std::to_string(PatientNames.size()) +
           SJIS("人分");
}

std::string ClaimIndex::TitleField() const {
    if (FileLines.empty())
        return {};
    return Explode(FileLines[0])[6];
}
