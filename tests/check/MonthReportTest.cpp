#include <gtest/gtest.h>

#include "CheckFixture.h"
#include "check/MonthReport.h"
#include "check/PatientSearch.h"
#include "common/Sjis.h"

namespace {

const char* const kData = R"(
[syoubyoumei]
8830052 | 腰痛症
[sinryoukoui]
111000110 | 初診料
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 胃薬Ｂ
[tokuteikizai]
700010000 | 材料Ｄ
[spine]
620000001 | 腰痛症
[musi]
111000110SI- | 初診料
)";

// A printout as UTF-8 lines: the title, the header, then each heading and its lines.
std::vector<std::string> Utf8Lines(const Printout& p) {
    std::vector<std::string> lines{SjisToUtf8(p.title)};
    for (const std::string& h : p.header)
        lines.push_back(SjisToUtf8(h));
    for (const PrintedSection& s : p.sections) {
        lines.push_back("# " + SjisToUtf8(s.heading));
        for (const std::string& l : s.lines)
            lines.push_back(SjisToUtf8(l));
    }
    return lines;
}

class MonthReportFile : public CheckFixture {
protected:
    Printout Report() { return MonthReportOf(file_, lookups_, "20241105"); }
};

TEST_F(MonthReportFile, UnbackedPatientsWithTheirItemsUnderTheFileClinicAndMonths) {
    Open(kData, "IR,1,13,1,1234567,,テスト医院,50611,00\n"
                "RE,1,1112,50610,山田　太郎,1,3450612,,,,,,,00123\n"
                "SY,8830052,4220401,1\n"
                "SI,,,111000110,,270,1\n"
                "IY,,,620000001,1,12,7\n"
                "RE,1,1112,50610,鈴木,1,4010203,,,,,,,9\n"
                "SI,,,160000310,,12100,100\n"
                "SI,,,111000110,,270,1\n"
                "IY,,,620000002,2,,\n"
                "TO,,,700010000,,30,1\n"
                "RE,1,1112,50609,佐藤,1,4010203,,,,,,,77\n"
                "CD,1,999\n"
                "RE,1,1112,50610,高橋,1,4010203,,,,,,,5\n"
                "IY,,,620000002,2,15,3\n"
                "GO\n");
    std::vector<int> heard;
    const Printout report = MonthReportOf(file_, lookups_, "20241105",
                                          [&](int index, const Claim&) { heard.push_back(index); });
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 3}));
    const std::vector<std::string> expected = {
        "病名もれ一覧",
        "ファイル: " + file_.Path(),
        "医療機関: テスト医院　医療機関コード 1234567　社保",
        "診療年月: 令和06年09月～令和06年10月　請求年月: 令和06年11月",
        "印刷日: 令和06年11月05日",
        "判定: ○ 1人　病名もれ 2人　対象外 1人",
        "# 9          鈴木                 病名もれ 3件",
        "  SI 160000310 診療行為エラー160000310" + std::string(39, ' ') + "12100点  100回",
        "  IY 620000002 胃薬Ｂ" + std::string(70, ' '),
        "  TO 700010000 材料Ｄ" + std::string(59, ' ') + "30点    1回",
        "# 5          高橋                 病名もれ 1件",
        "  IY 620000002 胃薬Ｂ" + std::string(59, ' ') + "15点    3回",
        "# 対象外（確認していない患者）",
        "  77         佐藤                 読まない記録: CD",
    };
    EXPECT_EQ(Utf8Lines(report), expected);
}

TEST_F(MonthReportFile, AMonthWithoutUnbackedPatientsSaysSoAndAHeaderlessFileLeavesItsLinesOut) {
    Open(kData, "RE,1,1112,42204,山田　太郎,1,3450612,,,,,,,00123\n"
                "SY,8830052,4220401,1\n"
                "IY,,,620000001,1,12,7\n");
    const std::vector<std::string> expected = {
        "病名もれ一覧",
        "ファイル: " + file_.Path(),
        "診療年月: 平成22年04月",
        "印刷日: 令和06年11月05日",
        "判定: ○ 1人　病名もれ 0人",
        "# 病名もれ",
        "病名もれの患者はいません。",
    };
    EXPECT_EQ(Utf8Lines(Report()), expected);
}

// What the view's printout says where it comes from, and the name a PDF of it is offered.
TEST(PatientPrint, HeaderAndSuggestedName) {
    Claim claim;
    claim.chartNo = "00123";
    claim.treatMonth = "50610";
    std::vector<std::string> header;
    for (const std::string& line : PatientPrintHeader("/月/claim.UKE", claim, "20241105"))
        header.push_back(SjisToUtf8(line));
    EXPECT_EQ(header, (std::vector<std::string>{"ファイル: /月/claim.UKE", "診療年月: 令和06年10月",
                                                "印刷日: 令和06年11月05日"}));

    struct Case {
        std::string chart, month, name;
    };
    const Case cases[] = {
        {"00123", "50610", "00123_202410.pdf"},
        {"00123", "202410", "00123_202410.pdf"},
        {"A-7", "42204", "A-7_201004.pdf"},
        {"12/34 5", "50610", "12_34_5_202410.pdf"}, // no folders, no blanks
        {"山田", "50610", "___202410.pdf"},         // a character per "_", whatever its bytes
        {"", "50610", "202410.pdf"},
        {"00123", "", "00123.pdf"},
        {"00123", "5061x", "00123.pdf"},
        {"", "", "患者.pdf"},
    };
    for (const Case& c : cases) {
        Claim p;
        p.chartNo = Utf8ToSjis(c.chart);
        p.treatMonth = c.month;
        EXPECT_EQ(SjisToUtf8(PatientPdfName(p)), c.name) << c.chart << " " << c.month;
    }
}

TEST(PatientSearch, SearchFormEvensOutWhatAClerkMayType) {
    const std::pair<std::string, std::string> cases[] = {
        {"ＡＢｃ１２", "abc12"},
        {"Ab C", "abc"},
        {"やまだ　たろう", "ヤマダタロウ"},
        {"ヤマダ", "ヤマダ"},
        {"山田", "山田"},
        {"ぁん", "ァン"},
        {"ソ", "ソ"}, // a trail byte of '\' or a letter is no character of its own
        {"ア", "ア"},
    };
    for (const auto& [typed, form] : cases)
        EXPECT_EQ(SjisToUtf8(SearchForm(Utf8ToSjis(typed))), form) << typed;
}

TEST(PatientSearch, ChartNumberFromItsStartNameAnywhere) {
    struct Case {
        std::string query;
        bool matches;
    };
    // Chart 00123, 山田　太郎, kana ヤマダ　タロウ.
    const Case cases[] = {
        {"00123", true},  {"123", true},  {"１２３", true}, {"0012", true}, {"12", true},
        {"23", false},    {"山田", true}, {"太郎", true},   {"田太", true}, {"やまだ", true},
        {"タロウ", true}, {"ﾀﾛｳ", false}, {"鈴木", false},  {"", false},    {"　 ", false},
        {"\\", false},    {"4", false},
    };
    const std::string chart = "00123", name = Utf8ToSjis("山田　太郎"),
                      kana = Utf8ToSjis("ヤマダ　タロウ");
    for (const Case& c : cases)
        EXPECT_EQ(PatientMatches(Utf8ToSjis(c.query), chart, name, kana), c.matches) << c.query;
    // A query never matches the second byte of one character and the first of the next.
    EXPECT_FALSE(PatientMatches("\\", "", Utf8ToSjis("ソ"), ""));
    EXPECT_FALSE(PatientMatches("A", "", Utf8ToSjis("ア"), ""));
}

class PatientSearchFile : public CheckFixture {};

TEST_F(PatientSearchFile, FindsFromWhereItStandsRoundTheEndAndOnlyAmongShownLines) {
    Open(kData, "RE,1,1112,50610,山田　太郎,1,3450612,,,,,,,00123\n"
                "RE,1,1112,50610,鈴木,1,4010203,,,,,,,9\n"
                "RE,1,1112,50610,山本,1,4010203,,,,,,,124\n"
                "RE,1,1112,50610,田中,1,4010203,,,,,,,200\n");
    const auto all = [](int) { return true; };
    struct Case {
        std::string query;
        int from, step, found;
    };
    const Case cases[] = {
        {"山", -1, 1, 0},  {"山", 0, 1, 0},  {"山", 1, 1, 2},    {"山", 3, 1, 0}, // round the end
        {"山", -1, -1, 2}, {"山", 2, -1, 2}, {"山", 1, -1, 0},   {"12", 1, 1, 2},
        {"12", 3, 1, 0},   {"田", 1, 1, 3},  {"佐藤", 0, 1, -1}, {"", 0, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPatient(file_, Utf8ToSjis(c.query), c.from, c.step, all), c.found)
            << c.query << " from " << c.from << " step " << c.step;
    // Lines a filter hides are passed over.
    const auto notTheFirst = [](int index) { return index != 0; };
    EXPECT_EQ(FindPatient(file_, Utf8ToSjis("山"), 3, 1, notTheFirst), 2);
    EXPECT_EQ(FindPatient(file_, Utf8ToSjis("太郎"), 0, 1, notTheFirst), -1);
}

} // namespace
