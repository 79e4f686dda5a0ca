#include <gtest/gtest.h>

#include "claim/Claim.h"
#include "support/Lines.h"
#include "support/Text.h"

namespace {

using Lines = std::vector<std::string>;

// Lines written in UTF-8 for readability, held as Shift_JIS like a loaded file.
ClaimFile Load(const Lines& utf8) {
    Lines sjis;
    for (const auto& l : utf8)
        sjis.push_back(S(l));
    return FileOf(sjis);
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

TEST(InterpretPatient, FillsTheClaimFromThePatientsRecords) {
    const Claim c = InterpretPatient(Load(kFile), 0);
    EXPECT_EQ(SjisToUtf8(c.treatDate), "平成22年04月00日");
    EXPECT_EQ(SjisToUtf8(c.patientName), "山田　太郎");
    EXPECT_EQ(SjisToUtf8(c.birthDate), "昭和45年06月12日");
    EXPECT_EQ(c.chartNo, "00123");
    EXPECT_EQ(c.realDays, "2");
    EXPECT_EQ(c.totalPoints, "560");
    EXPECT_EQ(Each(c.diseases, &Disease::code), (Lines{"8830052", "0000999", "1234567"}));
    EXPECT_EQ(Utf8(Each(c.diseases, &Disease::start)),
              (Lines{"平成22年04月01日", "平成22年03月15日", "令和06年04月01日"}));
    EXPECT_EQ(Utf8(Each(c.diseases, &Disease::outcome)),
              (Lines{"継続", "データエラー", "データエラー"}));
    EXPECT_EQ(Codes(c.procedures), (Lines{"111000110", "112007410"}));
    EXPECT_EQ(Each(c.procedures, &ClaimItem::points), (Lines{"270", "."}));
    EXPECT_EQ(Each(c.procedures, &ClaimItem::count), (Lines{".", "3"}));
    EXPECT_EQ(Codes(c.drugs), (Lines{"620000001", "620000002"}));
    EXPECT_EQ(Each(c.drugs, &ClaimItem::amount), (Lines{"3", ""})); // an amount gets no "."
    EXPECT_EQ(Each(c.drugs, &ClaimItem::points), (Lines{"12", "."}));
    EXPECT_EQ(Each(c.drugs, &ClaimItem::count), (Lines{"7", "."}));
    EXPECT_EQ(Codes(c.materials), Lines{"700010000"});
    EXPECT_EQ(Each(c.materials, &ClaimItem::points), Lines{""}); // kept empty
    EXPECT_EQ(Each(c.materials, &ClaimItem::count), Lines{""});
    // Names and flags are the lookups' and the check's to fill.
    EXPECT_FALSE(c.diseaseNamesKnown);
    EXPECT_EQ(Each(c.drugs, &ClaimItem::name), (Lines{"", ""}));
    EXPECT_EQ(c.UnbackedCount(), 0);
}

TEST(InterpretPatient, OutcomeWords) {
    const std::pair<std::string, std::string> cases[] = {
        {"1", "継続"},        {"2", "治癒"},         {"3", "死亡"},          {"4", "中止"},
        {"", "データエラー"}, {"5", "データエラー"}, {"01", "データエラー"}, {" 1", "データエラー"},
    };
    for (const auto& [code, word] : cases)
        EXPECT_EQ(SjisToUtf8(OutcomeWord(code)), word) << code;
}

TEST(InterpretPatient, RecordsAfterGoAreNotRead) {
    const Claim c = InterpretPatient(Load(kFile), 1);
    EXPECT_EQ(Each(c.diseases, &Disease::code), Lines{"2500013"});
    EXPECT_TRUE(c.procedures.empty()); // the SI after GO belongs to no one
    // Without an HO record there are no days and points: nothing of another patient.
    EXPECT_EQ(c.realDays, "");
    EXPECT_EQ(c.totalPoints, "");
}

TEST(InterpretPatient, LastPatientRunsThroughTheFilesLastLine) {
    const Claim c = InterpretPatient(Load(kFile), 2);
    EXPECT_EQ(SjisToUtf8(c.birthDate), "平成03年11月21日");
    EXPECT_EQ(Codes(c.procedures), Lines{"160000310"}); // the file ends without GO
}

// A file cut off after its last patient's item: the item is read, whatever its kind; with a
// GO after it nothing changes, and a GO at the end adds no record.
TEST(InterpretPatient, FileEndingWithOrWithoutGo) {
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
        const Claim c = InterpretPatient(Load(lines), 0);
        const std::string what = "ending " + (k.tail.empty() ? "RE" : k.tail.back());
        EXPECT_EQ(c.procedures.size(), k.si) << what;
        EXPECT_EQ(c.drugs.size(), k.iy) << what;
        EXPECT_EQ(c.materials.size(), k.to) << what;
    }
}

TEST(InterpretPatient, EarlierPatientStillStopsBeforeTheNextReLine) {
    const Claim c = InterpretPatient(
        Load({"IR", "RE,,,42204,A", "SI,,,1,,1,1", "RE,,,42204,B", "SI,,,2,,1,1"}), 0);
    EXPECT_EQ(Codes(c.procedures), Lines{"1"});
}

TEST(InterpretPatient, LaterHoOverwritesAndEmptyPatientHasNoRecords) {
    const ClaimFile file =
        Load({"IR", "RE,,,42204,A", "RE,,,42204,B", "HO,,,,1,10", "HO,,,,2,20", "GO"});
    const Claim a = InterpretPatient(file, 0);
    EXPECT_TRUE(a.diseases.empty() && a.procedures.empty() && a.drugs.empty() &&
                a.materials.empty());
    const Claim b = InterpretPatient(file, 1);
    EXPECT_EQ(b.realDays, "2");
    EXPECT_EQ(b.totalPoints, "20");
}

TEST(InterpretPatient, ModifiersAndTheWrittenNameOfEveryDisease) {
    const Claim c =
        InterpretPatient(Load({"IR", "RE,,,42204,A", "SY,4659001,20241001,1,20018002,,01",
                               "SY,0000999,20241002,1,,腰部挫傷の疑い,,", "SY,7245001,20241003,1",
                               "SY,7245001,20241003,1,800,"}),
                         0);
    ASSERT_EQ(c.diseases.size(), 4u);
    EXPECT_EQ(Each(c.diseases[0].modifiers, &Modifier::code), (Lines{"2001", "8002"}));
    EXPECT_EQ(c.diseases[0].writtenName, "");
    EXPECT_TRUE(c.diseases[1].modifiers.empty());
    EXPECT_EQ(SjisToUtf8(c.diseases[1].writtenName), "腰部挫傷の疑い");
    EXPECT_TRUE(c.diseases[2].modifiers.empty()); // the record ends before SY 4
    // A malformed rest stays, to show as an unknown modifier rather than vanish.
    EXPECT_EQ(Each(c.diseases[3].modifiers, &Modifier::code), Lines{"800"});
}

// The 診療識別 a line leaves empty is the one written above it, on an item or a comment line,
// across kinds; a unit is the lines up to and including one with points, across kinds too.
TEST(InterpretPatient, EveryItemWithItsChargedSectionAndItsUnit) {
    const Claim c = InterpretPatient(
        Load({"IR", "RE,,,42204,A", "SI,,1,100000001,,,1", "SI,60,1,160000001,,,1",
              "SI,,1,160000002,,30,1", "CO,70,1,810000001,x", "SI,,1,170000001,,,1",
              "IY,,1,620000001,1,40,1", "TO,,1,700000001,,12,1", "SI,13,1,113000001,,225,1",
              "IY,,1,620000002,1,,1", "SY,8830052,4220401,1,8002",
              "SY,8830052,4220401,1,20568050"}),
        0);
    EXPECT_EQ(Each(c.procedures, &ClaimItem::section), (Lines{"", "60", "60", "70", "13"}));
    EXPECT_EQ(Each(c.procedures, &ClaimItem::unit), (std::vector<int>{0, 0, 0, 1, 3}));
    EXPECT_EQ(Each(c.drugs, &ClaimItem::section), (Lines{"70", "13"}));
    EXPECT_EQ(Each(c.drugs, &ClaimItem::unit), (std::vector<int>{1, 4}));
    EXPECT_EQ(Each(c.materials, &ClaimItem::section), Lines{"70"});
    EXPECT_EQ(Each(c.materials, &ClaimItem::unit), std::vector<int>{2});
    EXPECT_EQ(std::vector<bool>({ChargedAsTest(c.procedures[0]), ChargedAsTest(c.procedures[2]),
                                 ChargedAsTest(c.drugs[0]), ChargedAsTest(c.drugs[1])}),
              (std::vector<bool>{false, true, true, false}));
    // の疑い suspects; の術後 after 右 does not.
    EXPECT_TRUE(IsSuspected(c.diseases[0]));
    EXPECT_FALSE(IsSuspected(c.diseases[1]));
}

TEST(InterpretPatient, DaysAndPointsFromHoElseFromTheFirstKo) {
    struct Case {
        Lines records;
        std::string days, points;
    };
    const Case cases[] = {
        {{"HO,,,,2,560"}, "2", "560"},
        {{"KO,81136015,,,1,30", "KO,12136015,,,3,90"}, "1", "30"}, // public funds only
        {{"KO,81136015,,,1,30", "HO,,,,2,560"}, "2", "560"},       // HO wherever it stands
        {{"HO,,,,2,560", "KO,81136015,,,1,30"}, "2", "560"},
        {{"HO,,,,,", "KO,81136015,,,1,30"}, "", ""}, // an HO with empty fields is still the HO
        {{"SI,,,111000110,,270,1"}, "", ""},
    };
    for (const Case& k : cases) {
        Lines lines = {"IR", "RE,,,42204,A"};
        lines.insert(lines.end(), k.records.begin(), k.records.end());
        const Claim c = InterpretPatient(Load(lines), 0);
        EXPECT_EQ(c.realDays, k.days) << k.records.front();
        EXPECT_EQ(c.totalPoints, k.points) << k.records.front();
    }
}

// A claim that holds records with points the check does not read (a DPC claim's CD and GT, a
// record whose type is written wrongly) gets no verdict of its own items; records without points
// and lines that are no records change nothing.
TEST(InterpretPatient, RecordsTheCheckDoesNotReadKeepTheClaimFromAVerdict) {
    struct Case {
        Lines records;
        Lines unread;
    };
    const Case cases[] = {
        {{"HO,,,,1,100", "KO,,,,1,100", "SN,1", "JD,1", "MF,1", "CO,,,810000001,x", "SJ,x", "TS,x",
          "KH,x", "TI,x", "SY,7245001", "SI,,,111000110,,270,1"},
         {}},
        {{"BU,1", "CD,1,2,3,4,111000110,,270", "SI,,,111000110,,270,1", "GT,1,2,3,12000", "CD,1"},
         {"BU", "CD", "GT"}},
        {{"SS,1,1,302000110,,100,1"}, {"SS"}}, // a dental record in a medical file
        // Types written wrongly may be items with points: shown as written, each once.
        {{"si,,,111000110,,270,1", " SI,,,1", "SIX,1", ",,,111000110,,270,1", "si,2", "C"},
         {"\"si\"", "\" SI\"", "\"SIX\"", "\"\"", "\"C\""}},
        {{"cd,1", "C", "CDX,1", " CD"}, {"\"cd\"", "\"C\"", "\"CDX\"", "\" CD\""}},
        // Lines that are no records: an empty one, the end-of-file byte alone or after GO.
        {{"", "SI,,,111000110,,270,1", "\x1A"}, {}},
        {{"SI,,,111000110,,270,1", "GO\x1A"}, {}},
        {{"GO", "CD,1"}, {}}, // nothing after GO is the patient's
    };
    for (const Case& k : cases) {
        Lines lines = {"IR", "RE,,,42204,A"};
        lines.insert(lines.end(), k.records.begin(), k.records.end());
        Claim c = InterpretPatient(Load(lines), 0);
        EXPECT_EQ(c.unreadRecordTypes, k.unread) << k.records.front();
        if (!c.procedures.empty())
            c.procedures[0].unbacked = true;
        EXPECT_EQ(VerdictOf(c), k.unread.empty()
                                    ? (c.procedures.empty() ? Verdict::Clean : Verdict::Unbacked)
                                    : Verdict::NotChecked)
            << k.records.front();
    }
}

// A type as the messages show it: a well-formed one bare, any other quoted so that blanks and
// emptiness show, bytes that would move a terminal's cursor escaped, a long one cut.
TEST(ShownRecordType, WellFormedBareOthersQuotedEscapedAndCut) {
    const std::pair<std::string, std::string> cases[] = {
        {"CD", "CD"},
        {"S1", "S1"},
        {"si", "\"si\""},
        {"", "\"\""},
        {" SI", "\" SI\""},
        {"a\"b\\c", "\"a\\x22b\\x5Cc\""},
        {"\t\x1B[2J\x7F", "\"\\x09\\x1B[2J\\x7F\""},
        {S("ＳＩ"), S("\"ＳＩ\"")},
        {S("ｼｲ"), S("\"ｼｲ\"")},
        // A lead byte without its partner is no character, and what follows it stays its own.
        {"\x83\n", "\"\\x83\\x0A\""},
        {"\x83", "\"\\x83\""},
        {"\x80\xFF", "\"\\x80\\xFF\""},
        {"SI 111000110 270 1", "\"SI 111000110 270\"..."},
        {std::string(15, 'x') + S("ア") + "y", "\"" + std::string(15, 'x') + S("ア") + "\"..."},
    };
    for (const auto& [type, shown] : cases)
        EXPECT_EQ(ShownRecordType(type), shown) << type;
}

TEST(ShownName, ModifiersAroundTheBaseNameInTheClaimsOrder) {
    const auto disease = [](const char* code, const char* name,
                            std::vector<std::pair<const char*, const char*>> modifiers,
                            const char* written = "") {
        Disease d{code, {}, {}, S(name)};
        for (const auto& [c, n] : modifiers)
            d.modifiers.push_back({c, S(n)});
        d.writtenName = S(written);
        return d;
    };
    const std::pair<Disease, std::string> cases[] = {
        {disease("4659001", "急性上気道炎", {}), "急性上気道炎"},
        {disease("4659001", "急性上気道炎", {{"8002", "の疑い"}}), "急性上気道炎の疑い"},
        {disease("7245001", "腰痛症", {{"8002", "の疑い"}, {"2001", "右側"}, {"1001", "急性"}}),
         "右側急性腰痛症の疑い"},
        {disease("1", "骨折", {{"8999", "Ｂ"}, {"8000", "Ａ"}, {"7999", "前"}, {"9000", "後"}}),
         "前後骨折ＢＡ"},
        // No modifier master: the names stay empty and the disease shows as before.
        {disease("4659001", "急性上気道炎", {{"8002", ""}, {"2001", ""}}), "急性上気道炎"},
        {disease("4659001", "急性上気道炎", {{"9999", "（修飾語9999）"}}),
         "（修飾語9999）急性上気道炎"},
        {disease("0000999", "例外コード", {}, "腰部挫傷の疑い"), "例外コード（腰部挫傷の疑い）"},
        {disease("0000999", "例外コード", {}), "例外コード"},
        // Only an uncoded disease is named by what is written.
        {disease("7245001", "腰痛症", {}, "腰の痛み"), "腰痛症"},
    };
    for (const auto& [d, shown] : cases)
        EXPECT_EQ(SjisToUtf8(ShownName(d)), shown);
}

TEST(ShownName, SuffixModifiersAreTheCodes8000To8999) {
    for (const char* code : {"8000", "8002", "8999"})
        EXPECT_TRUE(IsSuffixModifier(code)) << code;
    for (const char* code : {"7999", "9000", "2001", "800", "80021", "8a02", ""})
        EXPECT_FALSE(IsSuffixModifier(code)) << code;
    EXPECT_EQ(Each(SplitModifiers("20018002"), &Modifier::code), (Lines{"2001", "8002"}));
    EXPECT_EQ(Each(SplitModifiers("2001800"), &Modifier::code), (Lines{"2001", "800"}));
    EXPECT_TRUE(SplitModifiers("").empty());
}

TEST(InterpretPatient, IndexOutsideIsRefused) {
    const ClaimFile file = Load(kFile);
    for (int bad : {-1, 3, 1000})
        EXPECT_THROW(InterpretPatient(file, bad), std::out_of_range) << bad;
}

} // namespace
