/*
 * Builds the patient index from lines held in memory and checks which lines open a patient, where
 * the index ends and what the title and summary say. PatientLineIndex holds the position of each
 * RE line and then the position of the file's last line as a closing bound, so it is one longer
 * than PatientNames.
 */
#include <gtest/gtest.h>

#include "claim/ClaimIndex.h"
#include "common/Sjis.h"
#include "support/Lines.h"

namespace {

// ListUp reads FileLines, so the lines must be assigned first.
ClaimIndex Indexed(const std::vector<std::string>& lines) {
    ClaimIndex file;
    file.FileLines = LinesOf(lines);
    file.ListUp();
    return file;
}

std::vector<int> LineIndex(const ClaimIndex& file) {
    return {file.PatientLineIndex.begin(), file.PatientLineIndex.end()};
}

TEST(ListUp, IndexesEveryExactReLine) {
    const auto file = Indexed({
        "IR,1,13,1,1234567,,CLINIC",
        "RE,1,1112,42204,NAME A,1",
        "SY,8830052,4220401,1",
        " RE,1,1112,42204,BLANK FIRST",
        "re,1,1112,42204,LOWER CASE",
        "RE,1,1112,42204", // fewer than five fields: empty name
        "RE",              // the type alone
        "GO,1,2,3",
    });
    // The type must match exactly: " RE" and "re" open no patient, while an RE line without a
    // fifth field still does, with an empty name.
    EXPECT_EQ(file.PatientNames, (std::vector<std::string>{"NAME A", "", ""}));
    EXPECT_EQ(LineIndex(file), (std::vector<int>{1, 5, 6, 7}));
    EXPECT_EQ(file.TitleField(), "CLINIC");
}

TEST(ListUp, FilesWithoutPatients) {
    EXPECT_EQ(LineIndex(Indexed({"IR", "GO"})), std::vector<int>{1});
    // An empty file has no last line: the bound is -1 and there is still no patient.
    const auto empty = Indexed({});
    EXPECT_EQ(LineIndex(empty), std::vector<int>{-1});
    EXPECT_EQ(empty.TitleField(), "");
    EXPECT_EQ(SjisToUtf8(empty.SummaryText()), "0行0人分");
}

TEST(ListUp, SingleReLineIsItsOwnBound) {
    const auto file = Indexed({"RE,1,1,42204,ONLY"});
    EXPECT_EQ(LineIndex(file), (std::vector<int>{0, 0}));
}

TEST(ListUp, RebuildReplacesThePreviousIndex) {
    auto file = Indexed({"RE,,,,A", "RE,,,,B", "GO"});
    file.FileLines = LinesOf({"IR", "RE,,,,C", "GO"});
    file.ListUp();
    // A and B would still be listed if ListUp appended to the old index.
    EXPECT_EQ(file.PatientNames, std::vector<std::string>{"C"});
    EXPECT_EQ(LineIndex(file), (std::vector<int>{1, 2}));
}

TEST(SummaryText, LinesThenPatients) {
    std::vector<std::string> lines(1234, "SI,x");
    for (int i = 0; i < 56; ++i)
        lines[static_cast<size_t>(i) * 10] = "RE,1,1,42204,P";
    EXPECT_EQ(SjisToUtf8(Indexed(lines).SummaryText()), "1234行56人分");
}

} // namespace
