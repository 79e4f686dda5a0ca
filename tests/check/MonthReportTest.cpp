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

// A printout as UTF-8 lines: the title, the header, then each heading ("#! " for a block kept
// whole on its page) and its lines, a line written on by hand marked "> ", one that carries on
// the line before it "| ".
std::vector<std::string> Utf8Lines(const Printout& p) {
    std::vector<std::string> lines{SjisToUtf8(p.title)};
    for (const std::string& h : p.header)
        lines.push_back(SjisToUtf8(h));
    for (const PrintedSection& s : p.sections) {
        lines.push_back((s.keepWhole ? "#! " : "# ") + SjisToUtf8(s.heading));
        for (std::size_t n = 0; n < s.lines.size(); ++n)
            lines.push_back(std::string(s.writingLines.contains(n)        ? "> "
                                        : s.continuationLines.contains(n) ? "| "
                                                                          : "") +
                            SjisToUtf8(s.lines[n]));
    }
    return lines;
}

// Every section of the report heads the pages it goes on to with its heading and "（続き）".
void ExpectContinuedHeadings(const Printout& p) {
    for (const PrintedSection& s : p.sections)
        EXPECT_EQ(SjisToUtf8(s.continued), SjisToUtf8(s.heading) + "（続き）");
}

// The line under each unbacked item, where the doctor writes the disease to add.
const std::string kWriteOn = "> " + std::string(15, ' ') + "追加する病名：" + std::string(62, '_');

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
        "#! 9          鈴木                 病名もれ 3件",
        "  傷病名なし",
        "  SI 160000310 マスターにない診療行為（コード 160000310）" + std::string(18, ' ') +
            "  12100点  100回",
        kWriteOn,
        "  IY 620000002 胃薬Ｂ" + std::string(70, ' '),
        kWriteOn,
        "  TO 700010000 材料Ｄ" + std::string(59, ' ') + "30点    1回",
        kWriteOn,
        "#! 5          高橋                 病名もれ 1件",
        "  傷病名なし",
        "  IY 620000002 胃薬Ｂ" + std::string(59, ' ') + "15点    3回",
        kWriteOn,
        "# 対象外（確認していない患者）",
        "  77         佐藤                 読まない記録: CD",
    };
    EXPECT_EQ(Utf8Lines(report), expected);
    ExpectContinuedHeadings(report);
}

// Under a "病名もれ" patient its diseases as the doctor wrote them, so that he sees which one to
// add; what the master lacks said in words; a drug that only a suspected disease names, marked.
// The view's names stay as the lookups give them.
TEST_F(MonthReportFile, DiseasesBeforeTheItemsAndCodesTheMasterLacksInWords) {
    Open(std::string(kData) + "[syuusyokugo]\n8002 | の疑い\n2056 | 右\n",
         "RE,1,1112,50610,山田　花子,1,3450612,,,,,,,00321\n"
         "SY,8830052,5060401,1,8002\n"
         "SY,2749010,5060915,2,20568002\n"
         "SY,0000999,5061001,4,,腰部挫傷の疑い\n"
         "SI,,,,,12,1\n"
         "IY,,,620009002,1,12,7\n"
         "IY,,,620000001,1,10,7\n"
         "TO,,,700099999,,30,1\n");
    std::vector<std::string> viewed;
    const Printout report = MonthReportOf(file_, lookups_, "20241105", [&](int, const Claim& c) {
        viewed = {SjisToUtf8(c.diseases[1].name), SjisToUtf8(c.procedures[0].name),
                  SjisToUtf8(c.drugs[0].name), SjisToUtf8(c.materials[0].name)};
    });
    EXPECT_EQ(viewed,
              (std::vector<std::string>{"2749010", "診療行為エラー", "医薬品エラー620009002",
                                        "特定機材エラー700099999"}));
    const std::vector<std::string> expected = {
        "病名もれ一覧",
        "ファイル: " + file_.Path(),
        "診療年月: 令和06年10月",
        "印刷日: 令和06年11月05日",
        "判定: ○ 0人　病名もれ 1人",
        "#! 00321      山田　花子           病名もれ 4件",
        "  傷病名       腰痛症の疑い" + std::string(48, ' ') + " 令和06年04月01日 継続",
        std::string(15, ' ') + "右マスターにない傷病名（コード 2749010）の疑い" +
            std::string(14, ' ') + " 令和06年09月15日 治癒",
        std::string(15, ' ') + "例外コード（腰部挫傷の疑い）" + std::string(32, ' ') +
            " 令和06年10月01日 中止",
        "  SI           マスターにない診療行為（コードなし）" + std::string(24, ' ') +
            "     12点    1回",
        kWriteOn,
        "  IY 620009002 マスターにない医薬品（コード 620009002）" + std::string(20, ' ') +
            "     12点    7回",
        kWriteOn,
        "  IY 620000001 鎮痛薬Ａ（疑い病名のみ）" + std::string(36, ' ') + "     10点    7回",
        // Its indication names 腰痛症, which the claim has as suspected only.
        "> " + std::string(15, ' ') + "追加する病名（候補）：腰痛症　" + std::string(46, '_'),
        "  TO 700099999 マスターにない特定機材（コード 700099999）" + std::string(18, ' ') +
            "     30点    1回",
        kWriteOn,
    };
    EXPECT_EQ(Utf8Lines(report), expected);
}

// A name longer than its column goes on in that column on the lines under it, cut at a blank
// (half-width or full-width) in its second half, else between characters; the points, the
// count, the start and the outcome stay on its first line. No line is wider than one of a short
// name.
TEST_F(MonthReportFile, LongNamesGoOnInTheirColumnAndWidenNoLine) {
    std::string katakana29, name;
    for (int n = 0; n < 29; ++n)
        katakana29 += "ア";
    for (int n = 0; n < 4; ++n)
        name += "寿限無寿限無五劫の擦切";
    Open(std::string(kData) +
             "[iyakuhin]\n"
             "620000003 | ビーエスエスプラス５００眼灌流０．０１８４％　０．４６％２０ｍＬ\n"
             "620000004 | A" +
             katakana29 + "ア\n",
         "RE,1,1112,50610,山田　花子,1,3450612,,,,,,,00321\n"
         "SY,0000999,5061001,1,," +
             name +
             "の疑い\n"
             "IY,,,620000003,1,8,1\n"
             "IY,,,620000004,1,,\n");
    const Printout report = Report();
    const std::vector<std::string> expected = {
        "#! 00321      山田　花子           病名もれ 2件",
        "  傷病名       例外コード（寿限無寿限無五劫の擦切寿限無寿限無五劫の擦切寿限 "
        "令和06年10月01日 継続",
        "| " + std::string(15, ' ') + "無寿限無五劫の擦切寿限無寿限無五劫の擦切の疑い）",
        "  IY 620000003 ビーエスエスプラス５００眼灌流０．０１８４％" + std::string(16, ' ') +
            "      8点    1回",
        "| " + std::string(15, ' ') + "０．４６％２０ｍＬ",
        kWriteOn,
        // 60 bytes would end inside the 30th katakana.
        "  IY 620000004 A" + katakana29 + std::string(17, ' '),
        "| " + std::string(15, ' ') + "ア",
        kWriteOn,
    };
    const std::vector<std::string> lines = Utf8Lines(report);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()), expected);
    // A disease's line with its start and outcome, 97 bytes, is the widest the report has.
    for (const PrintedSection& s : report.sections)
        for (const std::string& line : s.lines)
            EXPECT_LE(line.size(), 97u) << SjisToUtf8(line);
}

// The files a report of several leaves out, on its first page before anything else, said in
// Japanese with the reasons as given, wrapped to the report's width between characters, at a
// blank where one is near; each file with its reason kept on one page.
TEST(MonthReportRefused, FilesNotCheckedLeadTheFirstPrintoutWrappedToItsWidth) {
    Printout first;
    first.sections.push_back({Utf8ToSjis("患者"), {Utf8ToSjis("行")}});
    NoteRefusedFiles(first, {});
    ASSERT_EQ(first.sections.size(), 1u); // nothing refused, nothing said

    std::string longName = "/月/";
    for (int n = 0; n < 50; ++n)
        longName += "あ";
    longName += ".UKE";
    NoteRefusedFiles(
        first, {{"/m/d.UKE", "The file \"/m/d.UKE\" is a dental (歯科) claim file (fee table 3 in "
                             "its IR record): only medical (医科) claim files are checked, so "
                             "nothing was done"},
                {longName, "Cannot read the claim file: Permission denied"}});
    std::string kana40, kana10;
    for (int n = 0; n < 40; ++n)
        kana40 += "あ";
    for (int n = 0; n < 10; ++n)
        kana10 += "あ";
    const std::vector<std::string> expected = {
        "病名もれ一覧",
        "# 確認できなかったファイル",
        "  次の 2 件のファイルは確認できなかったため、この一覧に含まれていません。",
        "  理由は sorinel-cli が表示したとおりに記します。",
        "  ・/m/d.UKE",
        "|     理由: The file \"/m/d.UKE\" is a dental (歯科) claim file (fee table 3 in its IR",
        "|           record): only medical (医科) claim files are checked, so nothing was done",
        "  ・/月/" + kana40,
        "|     " + kana10 + ".UKE",
        "|     理由: Cannot read the claim file: Permission denied",
        "# 患者",
        "行",
    };
    first.title = Utf8ToSjis("病名もれ一覧");
    EXPECT_EQ(Utf8Lines(first), expected);
    EXPECT_EQ(SjisToUtf8(first.sections[0].continued), "確認できなかったファイル（続き）");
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

// A record whose type is written wrongly keeps its patient from "○", and the report shows the
// type as written, so that the clerk can find the line.
TEST_F(MonthReportFile, ATypeWrittenWronglyIsNotCheckedAndShownAsWritten) {
    Open(kData, "RE,1,1112,42204,山田　太郎,1,3450612,,,,,,,00123\n"
                "SY,8830052,4220401,1\n"
                "\n"
                "si,,,111000110,,270,1\n"
                ",,,160000310,,12100,1\n"
                "GO\n");
    const std::vector<std::string> lines = Utf8Lines(Report());
    EXPECT_EQ(lines[4], "判定: ○ 0人　病名もれ 0人　対象外 1人");
    EXPECT_EQ(lines.back(), "  00123      山田　太郎           読まない記録: \"si\" \"\"");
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
        {"ＴＰ", "tp"},
        {"ｔｐ", "tp"},
        // Half-width katakana, each the one JIS X 0208 has for it, and the marks ("ﾞ" "ﾟ")
        // taken into the character before them where a voiced form of it exists.
        {"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ",
         "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフ"
         "ヘホマミ"
         "ムメモヤユヨラリルレロワン"},
        {"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞ",
         "ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ"},
        {"ﾛｷｿﾆﾝ ｹﾞﾙ", "ロキソニンゲル"},
        // A mark without a voiced form stays a mark of its own.
        {"ﾜﾞｶﾟﾞｱ", "ワ゛カ゜゛ア"},
        {"ﾟ", "゜"},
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
        {"タロウ", true}, {"ﾀﾛｳ", true},  {"ﾔﾏﾀﾞ", true},   {"ﾔﾏﾀ", false}, {"ﾔﾏﾀﾟ", false},
        {"鈴木", false},  {"", false},    {"　 ", false},   {"\\", false},  {"4", false},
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
