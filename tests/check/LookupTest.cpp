#include "CheckFixture.h"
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

TEST_F(Lookup, MissingMasterTableRaisesWithTheStatement) {
    Open("", "IR\nRE,1,1,42204,A\nSI,,,111000110\nGO\n");
    session_.Masters().ExecSQL("DROP TABLE sinryoukoui;");
    EXPECT_EQ(MessageOf([&] { Viewed(0); }),
              "Error executing SQL \"SELECT c5 FROM sinryoukoui WHERE c3 = ? "
              "LIMIT 1;\" : no such table: sinryoukoui");
}

} // namespace
