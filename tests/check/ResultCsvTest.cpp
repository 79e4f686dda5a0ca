#include <gtest/gtest.h>

#include "CheckFixture.h"
#include "check/ResultCsv.h"
#include "check/Verdicts.h"

namespace {

TEST(CsvField, QuotedOnlyWhenItMustBe) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\n", "\"lf\n\""},
        {" 山田　太郎 ", " 山田　太郎 "}, // blanks belong to the field
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(CsvField(text), field) << text;
}

class ResultCsvFile : public CheckFixture {};

const char* const kData = R"(
[syoubyoumei]
8830052 | 腰痛症
[sinryoukoui]
111000110 | 初診料
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 軟膏"Ｃ",10g
[tokuteikizai]
700010000 | 材料Ｄ
[spine]
620000001 | 腰痛症
[musi]
111000110SI- | 初診料
[brain]
700010000TO-8830052SY | 材料Ｄ | 腰痛症
)";

TEST_F(ResultCsvFile, HeaderRowsPerUnbackedItemAndPerCleanPatient) {
    Open(kData, "IR,1,13,1,1234567,,テスト医院\n"
                "RE,1,1112,42204,山田　太郎,1,3450612,,,,,,,00123\n"
                "SY,8830052,4220401,1\n"
                "SI,,,111000110,,270,1\n"
                "IY,,,620000001,1,12,7\n"
                "RE,1,1112,42204,鈴木,1,4010203,,,,,,,9\n"
                "SI,,,160000310,,12100,100\n"
                "SI,,,111000110,,270,1\n"
                "IY,,,620000002,2,,\n"
                "TO,,,700010000,,30,1\n"); // no GO: the last record still counts
    std::vector<std::pair<int, int>> heard;
    const std::string csv = ResultCsv(file_, lookups_, [&](int index, const Claim& c) {
        heard.emplace_back(index, c.UnbackedCount());
    });
    EXPECT_EQ(csv, "\xEF\xBB\xBF"
                   "カルテ番号,氏名,判定,種別,コード,名称,点数,回数,候補病名\r\n"
                   "00123,山田　太郎,○,,,,,,\r\n"
                   "9,鈴木,病名もれ,SI,160000310,診療行為エラー160000310,12100,100,\r\n"
                   "9,鈴木,病名もれ,IY,620000002,\"軟膏\"\"Ｃ\"\",10g\",,,\r\n"
                   // The diseases that would back an item, last: none is known for the others.
                   "9,鈴木,病名もれ,TO,700010000,材料Ｄ,30,1,8830052 腰痛症\r\n");
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 0}, {1, 3}}));
}

// The rows go out as each patient is checked, never gathered into one text first: a file as
// long as its memory would take it twice over.
TEST_F(ResultCsvFile, RowsAreWrittenAsThePatientsAreChecked) {
    Open(kData, "RE,1,1112,42204,山田　太郎,1,3450612,,,,,,,00123\n"
                "RE,1,1112,42204,鈴木,1,4010203,,,,,,,9\nIY,,,620000002,2,,\n");
    std::string written;
    std::vector<std::string> before; // what was written when each patient had been checked
    WriteResultCsv(
        file_, lookups_, [&](std::string_view piece) { written += piece; },
        [&](int, const Claim&) { before.push_back(written); });
    const std::string header = "\xEF\xBB\xBF"
                               "カルテ番号,氏名,判定,種別,コード,名称,点数,回数,候補病名\r\n";
    const std::string first = header + "00123,山田　太郎,○,,,,,,\r\n";
    EXPECT_EQ(before, (std::vector<std::string>{header, first}));
    EXPECT_EQ(written, first + "9,鈴木,病名もれ,IY,620000002,\"軟膏\"\"Ｃ\"\",10g\",,,\r\n");
    EXPECT_EQ(written, ResultCsv(file_, lookups_));
}

TEST_F(ResultCsvFile, FileWithoutPatientsGivesTheHeaderAlone) {
    Open(kData, "IR,1\nGO\n");
    EXPECT_EQ(ResultCsv(file_, lookups_),
              "\xEF\xBB\xBF"
              "カルテ番号,氏名,判定,種別,コード,名称,点数,回数,候補病名\r\n");
}

TEST(Verdicts, CountsAndJumpsFollowTheLatestVerdicts) {
    Verdicts v;
    const Verdict O = Verdict::Clean, U = Verdict::Unbacked;
    const Verdict verdicts[] = {O, U, O, U, O};
    for (int i = 0; i < 5; ++i)
        v.Set(i, verdicts[i]);
    EXPECT_EQ(v.CleanCount(), 3);
    EXPECT_EQ(v.UnbackedCount(), 2);
    EXPECT_EQ(SjisToUtf8(VerdictCountsText(v)), "○ 3人　病名もれ 2人");
    struct Jump {
        int from, step, to;
    };
    const Jump jumps[] = {
        {-1, 1, 1}, {0, 1, 1},  {1, 1, 3},  {3, 1, -1},  {4, 1, -1},   // next
        {4, -1, 3}, {3, -1, 1}, {2, -1, 1}, {1, -1, -1}, {-1, -1, -1}, // previous
        {9, -1, 3},                                                    // beyond the end
    };
    for (const Jump& j : jumps)
        EXPECT_EQ(v.NextUnbacked(j.from, j.step), j.to) << j.from << " step " << j.step;

    v.Set(1, O); // learned: the patient is backed now
    EXPECT_EQ(v.UnbackedCount(), 1);
    EXPECT_EQ(v.NextUnbacked(-1, 1), 3);
    v.Clear();
    v.Set(2, U); // a pass that failed before patients 0 and 1 gives them no verdict
    EXPECT_EQ(v.CleanCount(), 0);
    EXPECT_EQ(v.UnbackedCount(), 1);
}

// A patient the check cannot judge counts apart, is no "病名もれ" to jump to, and is said in
// the counts only when there is one.
TEST(Verdicts, NotCheckedPatientsCountApart) {
    Verdicts v;
    const Verdict verdicts[] = {Verdict::NotChecked, Verdict::Unbacked, Verdict::NotChecked,
                                Verdict::Clean};
    for (int i = 0; i < 4; ++i)
        v.Set(i, verdicts[i]);
    EXPECT_EQ(v.CleanCount(), 1);
    EXPECT_EQ(v.UnbackedCount(), 1);
    EXPECT_EQ(v.NotCheckedCount(), 2);
    EXPECT_EQ(SjisToUtf8(VerdictCountsText(v)), "○ 1人　病名もれ 1人　対象外 2人");
    EXPECT_EQ(v.NextUnbacked(1, 1), -1);
    EXPECT_EQ(v.NextUnbacked(-1, 1), 1);
    v.Set(0, Verdict::Clean);
    v.Set(2, Verdict::Clean);
    EXPECT_EQ(SjisToUtf8(VerdictCountsText(v)), "○ 3人　病名もれ 1人");
}

} // namespace
