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
    core_.InterpretRece(0);
    core_.ConvertRece();
    EXPECT_EQ(Utf8(core_.Claim.SyNames),
              (Names{"腰痛症", "例外コード", "1234567", "", "腰痛症", "未コード化傷病名"}));
    EXPECT_EQ(Utf8(core_.Claim.SiNames),
              (Names{"初診料", "初診料", "診療行為エラー111000111"}));
    EXPECT_EQ(Utf8(core_.Claim.IyNames),
              (Names{"ロキソニン錠６０ｍｇ", "医薬品エラー62000000A", "医薬品エラー"}));
    EXPECT_EQ(Utf8(core_.Claim.ToNames),
              (Names{"半切", "特定機材エラー99999999999999999999"}));
    for (size_t i = 0; i < core_.Claim.IyCodes.size(); ++i)
        EXPECT_EQ(core_.ConvertIY(core_.Claim.IyCodes[i]), core_.Claim.IyNames[i]);
}

TEST_F(Lookup, EmptyClaimGivesEmptyNameLists) {
    Open(kMasters, "IR\nRE,1,1,42204,A\nGO\n");
    core_.InterpretRece(0);
    core_.Claim.SiNames = {"stale"};
    core_.ConvertRece();
    EXPECT_TRUE(core_.Claim.SyNames.empty());
    EXPECT_TRUE(core_.Claim.SiNames.empty());
    EXPECT_TRUE(core_.Claim.IyNames.empty());
    EXPECT_TRUE(core_.Claim.ToNames.empty());
}

TEST(CodeNumber, OnlyRunsOfDigitsAreCodes) {
    EXPECT_EQ(CodeNumber("0000999"), 999);
    EXPECT_EQ(CodeNumber("9223372036854775807"), INT64_MAX);
    for (const char* bad : {"", " 1", "1 ", "-1", "+1", "1a", "9223372036854775808", "１"})
        EXPECT_EQ(CodeNumber(bad), std::nullopt) << bad;
}

TEST_F(Lookup, MissingMasterTableRaisesWithTheStatement) {
    Open("", "IR\nRE,1,1,42204,A\nSI,,,111000110\nGO\n");
    core_.Db.MasterDb->ExecSQL("DROP TABLE sinryoukoui;");
    core_.InterpretRece(0);
    EXPECT_EQ(MessageOf([&] { core_.ConvertRece(); }),
              "Error executing SQL \"SELECT c5 FROM sinryoukoui WHERE c3 = ? "
                               "LIMIT 1;\" : no such table: sinryoukoui");
}

} // namespace
