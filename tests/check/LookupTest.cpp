#include "CheckFixture.h"
#include "data/MasterTables.h"
#include "support/MessageOf.h"

namespace {

const char* const kMasters = R"(
[syoubyoumei]
8830052 | 腰痛症
999 | 未コード化傷病名
2500013 | \N
[sinryoukoui]
111000110 | 初診料
[iyakuhin]
620000001 | ロキソニン錠６０ｍｇ
[tokuteikizai]
700010000 | 半切
)";

using Names = std::vector<std::string>;

class Lookup : public CheckFixture {};

TEST_F(Lookup, NamesNotFoundTextsAndTheExceptionCode) {
    Open(kMasters, "IR\n"
                   "RE,1,1,42204,A\n"
                   "SY,8830052\nSY,0000999\nSY,1234567\nSY,2500013\nSY,0008830052\nSY,999\n"
                   "SI,,,111000110\nSI,,,0111000110\nSI,,,111000111\n"
                   "IY,,,620000001\nIY,,,62000000A\nIY,,,\n"
                   "TO,,,700010000\nTO,,,99999999999999999999\n"
                   "GO\n");
    const Claim claim = Viewed(0);
    EXPECT_TRUE(claim.diseaseNamesKnown);
    EXPECT_EQ(Utf8(Each(claim.diseases, &Disease::name)),
              (Names{"腰痛症", "例外コード", "1234567", "", "腰痛症", "未コード化傷病名"}));
    EXPECT_EQ(Utf8(Each(claim.procedures, &ClaimItem::name)),
              (Names{"初診料", "初診料", "診療行為エラー111000111"}));
    EXPECT_EQ(Utf8(Each(claim.drugs, &ClaimItem::name)),
              (Names{"ロキソニン錠６０ｍｇ", "医薬品エラー62000000A", "医薬品エラー"}));
    EXPECT_EQ(Utf8(Each(claim.materials, &ClaimItem::name)),
              (Names{"半切", "特定機材エラー99999999999999999999"}));
}

// A name stored with a character that Shift_JIS cannot hold keeps the rest of the name: the
// character shows as one "?".
TEST_F(Lookup, ANameWithACharacterShiftJisLacksKeepsTheRest) {
    Open("[syoubyoumei]\n8830052 | \xF0\xA0\xAE\xB7野家腰痛症\n[sinryoukoui]\n111000110 | 한글料\n",
         "IR\nRE,1,1,42204,A\nSY,8830052\nSI,,,111000110\nGO\n");
    const Claim claim = Viewed(0);
    EXPECT_EQ(SjisToUtf8(claim.diseases[0].name), "?野家腰痛症");
    EXPECT_EQ(SjisToUtf8(claim.procedures[0].name), "??料");
}

const char* const kModifierClaim = "IR\nRE,1,1,42204,A\n"
                                   "SY,8830052,4220401,1,20018002\n"
                                   "SY,8830052,4220401,1,999980a2\n"
                                   "SY,0000999,4220401,1,,腰部挫傷の疑い\n"
                                   "SY,8830052,4220401,1\nGO\n";

// The view names every disease whole: modifiers from their master, unknown codes in their place,
// the written name of an uncoded disease. The base name, which the check searches for, stays.
TEST_F(Lookup, DiseasesShowWithTheirModifiersAndWrittenNames) {
    Open(std::string(kMasters) + "[syuusyokugo]\n2001 | 右側\n8002 | の疑い\n", kModifierClaim);
    const Claim claim = Viewed(0);
    std::vector<std::string> shown;
    for (const Disease& d : claim.diseases)
        shown.push_back(SjisToUtf8(ShownName(d)));
    EXPECT_EQ(shown, (Names{"右側腰痛症の疑い", "（修飾語9999）（修飾語80a2）腰痛症",
                            "例外コード（腰部挫傷の疑い）", "腰痛症"}));
    EXPECT_EQ(Utf8(Each(claim.diseases, &Disease::name)),
              (Names{"腰痛症", "腰痛症", "例外コード", "腰痛症"}));
}

// Without a modifier master the names stay as they were before modifiers were read; once an
// import makes it, an open session sees it at the next lookup.
TEST_F(Lookup, WithoutTheModifierMasterNamesStayAsBefore) {
    Open(kMasters, kModifierClaim);
    EXPECT_FALSE(lookups_.HasModifierMaster());
    Claim claim = Viewed(0);
    EXPECT_EQ(SjisToUtf8(ShownName(claim.diseases[0])), "腰痛症");
    EXPECT_EQ(SjisToUtf8(ShownName(claim.diseases[1])), "腰痛症");

    session_.Masters().ExecSQL(masters::CreateMasterTable("syuusyokugo", 7));
    session_.Masters().ExecSQL("INSERT INTO syuusyokugo (c3, c7) VALUES (8002, 'の疑い');");
    EXPECT_TRUE(lookups_.HasModifierMaster());
    claim = Viewed(0);
    EXPECT_EQ(SjisToUtf8(ShownName(claim.diseases[0])), "（修飾語2001）腰痛症の疑い");
}

TEST_F(Lookup, MissingMasterTableRaisesWithTheStatement) {
    Open("", "IR\nRE,1,1,42204,A\nSI,,,111000110\nGO\n");
    session_.Masters().ExecSQL("DROP TABLE sinryoukoui;");
    EXPECT_EQ(MessageOf([&] { Viewed(0); }),
              "Error executing SQL \"SELECT c5 FROM sinryoukoui WHERE c3 = ? "
              "LIMIT 1;\" : no such table: sinryoukoui");
}

} // namespace
