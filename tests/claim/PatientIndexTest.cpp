#include <gtest/gtest.h>

#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "support/Lines.h"
#include "support/Text.h"

namespace {

using RangeList = std::vector<std::pair<std::size_t, std::size_t>>;

// Every patient's RE line and the line after its records.
RangeList Ranges(const ClaimFile& file) {
    RangeList ranges;
    for (int i = 0; i < file.PatientCount(); ++i)
        ranges.emplace_back(file.FirstLine(i), file.EndLine(i));
    return ranges;
}

std::vector<std::string> Names(const ClaimFile& file) {
    std::vector<std::string> names;
    for (int i = 0; i < file.PatientCount(); ++i)
        names.emplace_back(file.PatientName(i));
    return names;
}

TEST(PatientIndex, IndexesEveryExactReLine) {
    const ClaimFile file = FileOf({
        "IR,1,13,1,1234567,,CLINIC",
        "RE,1,1112,42204,NAME A,1",
        "SY,8830052,4220401,1",
        " RE,1,1112,42204,BLANK FIRST",
        "re,1,1112,42204,LOWER CASE",
        "RE,1,1112,42204", // fewer than five fields: empty name
        "RE",              // the type alone
        "GO,1,2,3",
    });
    EXPECT_EQ(Names(file), (std::vector<std::string>{"NAME A", "", ""}));
    EXPECT_EQ(Ranges(file), (RangeList{{1, 5}, {5, 6}, {6, 8}}));
    EXPECT_EQ(file.TitleField(), "CLINIC");
}

TEST(PatientIndex, FilesWithoutPatients) {
    EXPECT_EQ(FileOf({"IR", "GO"}).PatientCount(), 0);
    const ClaimFile empty = FileOf({});
    EXPECT_EQ(empty.PatientCount(), 0);
    EXPECT_EQ(empty.TitleField(), "");
    EXPECT_EQ(SjisToUtf8(empty.SummaryText()), "0行0人分");
    EXPECT_EQ(SjisToUtf8(ClaimFile().SummaryText()), "0行0人分");
}

TEST(PatientIndex, SingleReLineHasNoRecords) {
    EXPECT_EQ(Ranges(FileOf({"RE,1,1,42204,ONLY"})), (RangeList{{0, 1}}));
}

TEST(PatientIndex, APatientOutsideTheIndexIsRefused) {
    const ClaimFile file = FileOf({"IR", "RE,,,,A", "GO"});
    for (int bad : {-1, 1, 1000}) {
        EXPECT_THROW(file.PatientName(bad), std::out_of_range) << bad;
        EXPECT_THROW(file.FirstLine(bad), std::out_of_range) << bad;
        EXPECT_THROW(file.EndLine(bad), std::out_of_range) << bad;
    }
}

TEST(PatientIndex, NamesAreTheFifthFieldAsAView) {
    const ClaimFile file = FileOf({"RE,1,2,3,ＡＢ　ＣＤ,5", "RE,1,2,3,", "RE,1,2,3,X"});
    EXPECT_EQ(Names(file), (std::vector<std::string>{S("ＡＢ　ＣＤ"), "", "X"}));
    EXPECT_EQ(FieldAt("A,,B", 1), "");
    EXPECT_EQ(FieldAt("A,,B", 2), "B");
    EXPECT_EQ(FieldAt("A,B,", 2), "");
    EXPECT_EQ(FieldAt("A,B", 60), "");
}

TEST(SummaryText, LinesThenPatients) {
    std::vector<std::string> lines(1234, "SI,x");
    for (int i = 0; i < 56; ++i)
        lines[static_cast<size_t>(i) * 10] = "RE,1,1,42204,P";
    EXPECT_EQ(SjisToUtf8(FileOf(lines).SummaryText()), "1234行56人分");
}

} // namespace
