#include <gtest/gtest.h>

#include "claim/CurrentClaim.h"
#include "support/Lines.h"
#include "support/Text.h"

namespace {

using Lines = std::vector<std::string>;

// Lines written in UTF-8 for readability, held as Shift_JIS like a loaded file.
ClaimIndex Load(const Lines& utf8) {
    ClaimIndex file;
    Lines sjis;
    for (const auto& l : utf8)
        sjis.push_back(S(l));
    file.FileLines = LinesOf(sjis);
    file.ListUp();
    return file;
}

const Lines kFile = {
    "IR,1,13,1,1234567,,テスト医院,42204,00",
    "RE,1,1112,42204,山田　太郎,1,3450612,,,,,,,00123",
    "HO,06132013,1,1234,2,560",
    "KO,81136015,,,1,30",
    "SY,8830052,4220401,1,,,,",
    "SY,0000999,4220315,,,,,",
    "SY,1234567,20240401,9",
    "SI,1,1,111000110,,270,",
    "SI,1,1,112007410,,,3",
    "IY,2,1,620000001,3,12,7",
    "IY,2,1,620000002,,,",
    "TO,5,1,700010000,1,,",
    "RE,1,1112,42204,鈴木　花子,2,4010203",
    "SY,2500013,4220401,2",
    "GO,12,3456,99",
    "SI,1,1,999999999,,1,1",
    "RE,1,1112,42204,佐藤,1,19911121",
    "SI,1,1,160000310,,30,1",
};

TEST(InterpretRece, FillsTheClaimFromThePatientsRecords) {
    const ClaimIndex file = Load(kFile);
    CurrentClaim c;
    InterpretRece(file, 0, c);
    EXPECT_EQ(SjisToUtf8(c.TreatDateText), "平成22年04月00日");
    EXPECT_EQ(SjisToUtf8(c.PatientName), "山田　太郎");
    EXPECT_EQ(SjisToUtf8(c.BirthDateText), "昭和45年06月12日");
    EXPECT_EQ(c.ChartNo, "00123");
    EXPECT_EQ(c.RealDays, "2");
    EXPECT_EQ(c.TotalPoints, "560");
    EXPECT_EQ(c.SyCodes, (Lines{"8830052", "0000999", "1234567"}));
    EXPECT_EQ(Utf8(c.SyStartText),
              (Lines{"平成22年04月01日", "平成22年03月15日", "令和06年04月01日"}));
    EXPECT_EQ(Utf8(c.SyOutcome), (Lines{"継続", "データエラー", "データエラー"}));
    EXPECT_EQ(c.SiCodes, (Lines{"111000110", "112007410"}));
    EXPECT_EQ(c.SiPoints, (Lines{"270", "."}));
    EXPECT_EQ(c.SiCounts, (Lines{".", "3"}));
    EXPECT_EQ(c.IyCodes, (Lines{"620000001", "620000002"}));
    EXPECT_EQ(c.IyAmounts, (Lines{"3", ""})); // an amount gets no "."
    EXPECT_EQ(c.IyPoints, (Lines{"12", "."}));
    EXPECT_EQ(c.IyCounts, (Lines{"7", "."}));
    EXPECT_EQ(c.ToCodes, Lines{"700010000"});
    EXPECT_EQ(c.ToPoints, Lines{""}); // materials keep empty fields empty
    EXPECT_EQ(c.ToCounts, Lines{""});
}

TEST(InterpretRece, OutcomeWords) {
    const std::pair<std::string, std::string> cases[] = {
        {"1", "継続"},        {"2", "治癒"},         {"3", "死亡"},          {"4", "中止"},
        {"", "データエラー"}, {"5", "データエラー"}, {"01", "データエラー"}, {" 1", "データエラー"},
    };
    for (const auto& [code, word] : cases)
        EXPECT_EQ(SjisToUtf8(OutcomeWord(code)), word) << code;
}

TEST(InterpretRece, RecordsAfterGoAreNotRead) {
    CurrentClaim c;
    InterpretRece(Load(kFile), 1, c);
    EXPECT_EQ(c.SyCodes, Lines{"2500013"});
    EXPECT_TRUE(c.SiCodes.empty()); // the SI after GO belongs to no one
}

TEST(InterpretRece, ClaimWithoutHoDoesNotKeepThePreviousDaysAndPoints) {
    CurrentClaim c;
    const ClaimIndex file = Load(kFile);
    InterpretRece(file, 0, c);
    InterpretRece(file, 1, c);
    EXPECT_EQ(c.RealDays, "");
    EXPECT_EQ(c.TotalPoints, "");
}

TEST(InterpretRece, LastPatientRunsThroughTheFilesLastLine) {
    CurrentClaim c;
    InterpretRece(Load(kFile), 2, c);
    EXPECT_EQ(SjisToUtf8(c.BirthDateText), "平成03年11月21日");
    EXPECT_EQ(c.SiCodes, Lines{"160000310"}); // the file ends without GO
}

// A file cut off after its last patient's item: the item is read, whatever its kind; with a
// GO after it nothing changes, and a GO at the end adds no record.
TEST(InterpretRece, FileEndingWithOrWithoutGo) {
    struct Case {
        Lines tail; // after "IR" and "RE,,,42204,A"
        size_t si, iy, to;
    };
    const Case cases[] = {
        {{"SI,,,111000110,,270,1"}, 1, 0, 0},
        {{"SY,8830052,4220401,1", "IY,,,620000001,1,12,7"}, 0, 1, 0},
        {{"TO,,,700010000,,30,1"}, 0, 0, 1},
        {{"SI,,,111000110,,270,1", "GO"}, 1, 0, 0},
        {{"IY,,,620000001,1,12,7", "TO,,,700010000,,30,1", "GO"}, 0, 1, 1},
        {{"GO"}, 0, 0, 0},
        {{}, 0, 0, 0}, // the RE line is the file's last line
    };
    for (const Case& k : cases) {
        Lines lines = {"IR", "RE,,,42204,A"};
        lines.insert(lines.end(), k.tail.begin(), k.tail.end());
        const ClaimIndex file = Load(lines);
        // The index itself stays as it was: its last element is the last line's number.
        EXPECT_EQ(file.PatientLineIndex.Get(1), static_cast<int>(lines.size()) - 1);
        CurrentClaim c;
        InterpretRece(file, 0, c);
        const std::string what = "ending " + (k.tail.empty() ? "RE" : k.tail.back());
        EXPECT_EQ(c.SiCodes.size(), k.si) << what;
        EXPECT_EQ(c.IyCodes.size(), k.iy) << what;
        EXPECT_EQ(c.ToCodes.size(), k.to) << what;
    }
}

TEST(InterpretRece, EarlierPatientStillStopsBeforeTheNextReLine) {
    CurrentClaim c;
    InterpretRece(Load({"IR", "RE,,,42204,A", "SI,,,1,,1,1", "RE,,,42204,B", "SI,,,2,,1,1"}), 0, c);
    EXPECT_EQ(c.SiCodes, Lines{"1"});
}

TEST(InterpretRece, LaterHoOverwritesAndEmptyPatientHasNoLists) {
    const ClaimIndex file =
        Load({"IR", "RE,,,42204,A", "RE,,,42204,B", "HO,,,,1,10", "HO,,,,2,20", "GO"});
    CurrentClaim c;
    InterpretRece(file, 0, c);
    EXPECT_TRUE(c.SyCodes.empty() && c.SiCodes.empty() && c.IyCodes.empty() && c.ToCodes.empty());
    InterpretRece(file, 1, c);
    EXPECT_EQ(c.RealDays, "2");
    EXPECT_EQ(c.TotalPoints, "20");
}

TEST(InterpretRece, IndexOutsideIsRefusedAfterTheReset) {
    const ClaimIndex file = Load(kFile);
    CurrentClaim c;
    InterpretRece(file, 0, c);
    c.SiNames = {"kept"};
    for (int bad : {-1, 3, 1000}) {
        EXPECT_THROW(InterpretRece(file, bad, c), std::out_of_range) << bad;
        EXPECT_EQ(c.PatientName, "");
        EXPECT_TRUE(c.SyCodes.empty());
    }
    EXPECT_EQ(c.SiNames, Lines{"kept"}); // names and flags belong to the lookups
}

} // namespace
