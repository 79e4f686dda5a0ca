#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "claim/ClaimFile.h"
#include "claim/CurrentClaim.h"
#include "common/Sjis.h"

namespace {

const std::string kClaim = std::string(SORINEL_CORPUS_DIR) + "/claims/RECEIPTC_GAIRAI_SAMPLE.UKE";

class RealClaim : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kClaim))
            GTEST_SKIP() << "the real claim file is not here (" << kClaim
                         << "): the shared corpus lies beside the checkout only on our machines";
        file_.FileLines = LoadClaimLines(kClaim);
        file_.ListUp();
    }

    static std::string Raw() {
        std::ifstream in(kClaim, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ClaimIndex file_;
};

TEST_F(RealClaim, IndexAgreesWithAnIndependentCount) {
    // Every record of this file starts a CR LF line; count them without the loader.
    const std::string raw = Raw();
    std::map<std::string, int> types;
    std::vector<std::map<std::string, int>> perPatient;
    for (size_t start = 0; start < raw.size();) {
        size_t end = raw.find("\r\n", start);
        const std::string type = raw.substr(start, 2);
        ++types[type];
        if (type == "RE")
            perPatient.emplace_back();
        else if (!perPatient.empty() && type != "GO")
            ++perPatient.back()[type];
        start = end + 2;
    }
    EXPECT_EQ(file_.FileLines.size(), 636u);
    EXPECT_EQ(file_.PatientCount(), types["RE"]);
    EXPECT_EQ(file_.PatientCount(), 75);
    EXPECT_EQ(SjisToUtf8(file_.SummaryText()), "636行75人分");
    EXPECT_EQ(file_.TitleField(), "");

    CurrentClaim c;
    size_t sy = 0, si = 0, iy = 0;
    for (int i = 0; i < file_.PatientCount(); ++i) {
        InterpretRece(file_, i, c);
        auto& expected = perPatient[static_cast<size_t>(i)];
        EXPECT_EQ(c.SyCodes.size(), static_cast<size_t>(expected["SY"])) << "patient " << i;
        EXPECT_EQ(c.SiCodes.size(), static_cast<size_t>(expected["SI"])) << "patient " << i;
        EXPECT_EQ(c.IyCodes.size(), static_cast<size_t>(expected["IY"])) << "patient " << i;
        sy += c.SyCodes.size();
        si += c.SiCodes.size();
        iy += c.IyCodes.size();
    }
    EXPECT_EQ(sy, 9u);
    EXPECT_EQ(si, 320u);
    EXPECT_EQ(iy, 32u);
}

TEST_F(RealClaim, FirstPatientFieldForField) {
    CurrentClaim c;
    InterpretRece(file_, 0, c);
    EXPECT_EQ(SjisToUtf8(c.PatientName), "テスト　汎用");
    EXPECT_EQ(SjisToUtf8(c.TreatDateText), "令和03年10月00日");
    EXPECT_EQ(SjisToUtf8(c.BirthDateText), "平成03年11月21日");
    EXPECT_EQ(c.ChartNo, "00697");
    EXPECT_EQ(SjisToUtf8(c.RealDays), "1");
    EXPECT_EQ(c.TotalPoints, "13642");
    ASSERT_EQ(c.SyCodes, (std::vector<std::string>{"2500013", "0000999", "0000999"}));
    EXPECT_EQ(SjisToUtf8(c.SyStartText[0]), "令和03年08月01日");
    EXPECT_EQ(SjisToUtf8(c.SyOutcome[2]), "継続");
    ASSERT_GE(c.SiCodes.size(), 3u);
    EXPECT_EQ(c.SiCodes[0], "111000110");
    EXPECT_EQ(c.SiPoints[0], "288");
    EXPECT_EQ(c.SiCounts[0], "1");
    ASSERT_GE(c.IyCodes.size(), 6u);
    EXPECT_EQ(c.IyCodes[0], "620098801");
    EXPECT_EQ(c.IyAmounts[0], "1");
    EXPECT_EQ(c.IyPoints[5], "."); // points stand only on the last record of a unit
    EXPECT_TRUE(c.ToCodes.empty());
}

} // namespace
