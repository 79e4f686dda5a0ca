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
    core_.ReadPatientForView(0);
    const CurrentClaim& claim = core_.Claim();
    EXPECT_EQ(Utf8(claim.SyNames),
              (Names{"腰痛症", "例外コード", "1234567", "", "腰痛症", "未コード化傷病名"}));
    EXPECT_EQ(Utf8(claim.SiNames), (Names{"初診料", "初診料", "診療行為エラー111000111"}));
    EXPECT_EQ(Utf8(claim.IyNames),
              (Names{"ロキソニン錠６０ｍｇ", "医薬品エラー62000000A", "医薬品エラー"}));
    EXPECT_EQ(Utf8(claim.ToNames), (Names{"半切", "特定機材エラー99999999999999999999"}));
}

TEST_F(Lookup, EmptyClaimGivesEmptyNameLists) {
    Open(kMasters, "IR\nRE,1,1,42204,A\nSY,8830052\nSI,,,111000110\nIY,,,620000001\n"
                   "TO,,,700010000\nRE,1,1,42204,B\nGO\n");
    core_.ReadPatientForView(0); // names of a patient shown before
    core_.ReadPatientForView(1);
    const CurrentClaim& claim = core_.Claim();
    EXPECT_TRUE(claim.SyNames.empty());
    EXPECT_TRUE(claim.SiNames.empty());
    EXPECT_TRUE(claim.IyNames.empty());
    EXPECT_TRUE(claim.ToNames.empty());
}

TEST_F(Lookup, MissingMasterTableRaisesWithTheStatement) {
    Open("", "IR\nRE,1,1,42204,A\nSI,,,111000110\nGO\n");
    core_.Db().MasterDb->ExecSQL("DROP TABLE sinryoukoui;");
    EXPECT_EQ(MessageOf([&] { core_.ReadPatientForView(0); }),
              "Error executing SQL \"SELECT c5 FROM sinryoukoui WHERE c3 = ? "
              "LIMIT 1;\" : no such table: sinryoukoui");
}

} // namespace
