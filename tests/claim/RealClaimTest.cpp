#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "claim/Claim.h"
#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "support/Corpus.h"

namespace {

const std::string kClaim = std::string(SORINEL_CORPUS_DIR) + "/claims/RECEIPTC_GAIRAI_SAMPLE.UKE";

class RealClaim : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_CORPUS(kClaim);
        file_ = ClaimFile::Load(kClaim);
    }

    static std::string Raw() {
        std::ifstream in(kClaim, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ClaimFile file_;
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
    EXPECT_EQ(file_.Lines().size(), 636u);
    EXPECT_EQ(file_.PatientCount(), types["RE"]);
    EXPECT_EQ(file_.PatientCount(), 75);
    EXPECT_EQ(SjisToUtf8(file_.SummaryText()), "636行75人分");
    EXPECT_EQ(file_.TitleField(), "");

    size_t sy = 0, si = 0, iy = 0;
    for (int i = 0; i < file_.PatientCount(); ++i) {
        const Claim c = InterpretPatient(file_, i);
        auto& expected = perPatient[static_cast<size_t>(i)];
        EXPECT_EQ(c.diseases.size(), static_cast<size_t>(expected["SY"])) << "patient " << i;
        EXPECT_EQ(c.procedures.size(), static_cast<size_t>(expected["SI"])) << "patient " << i;
        EXPECT_EQ(c.drugs.size(), static_cast<size_t>(expected["IY"])) << "patient " << i;
        sy += c.diseases.size();
        si += c.procedures.size();
        iy += c.drugs.size();
    }
    EXPECT_EQ(sy, 9u);
    EXPECT_EQ(si, 320u);
    EXPECT_EQ(iy, 32u);
}

TEST_F(RealClaim, FirstPatientFieldForField) {
    const Claim c = InterpretPatient(file_, 0);
    EXPECT_EQ(SjisToUtf8(c.patientName), "テスト　汎用");
    EXPECT_EQ(SjisToUtf8(c.treatDate), "令和03年10月00日");
    EXPECT_EQ(SjisToUtf8(c.birthDate), "平成03年11月21日");
    EXPECT_EQ(c.chartNo, "00697");
    EXPECT_EQ(SjisToUtf8(c.realDays), "1");
    EXPECT_EQ(c.totalPoints, "13642");
    ASSERT_EQ(c.diseases.size(), 3u);
    EXPECT_EQ(c.diseases[0].code, "2500013");
    EXPECT_EQ(c.diseases[2].code, "0000999");
    EXPECT_EQ(SjisToUtf8(c.diseases[0].start), "令和03年08月01日");
    EXPECT_EQ(SjisToUtf8(c.diseases[2].outcome), "継続");
    ASSERT_GE(c.procedures.size(), 3u);
    EXPECT_EQ(c.procedures[0].code, "111000110");
    EXPECT_EQ(c.procedures[0].points, "288");
    EXPECT_EQ(c.procedures[0].count, "1");
    ASSERT_GE(c.drugs.size(), 6u);
    EXPECT_EQ(c.drugs[0].code, "620098801");
    EXPECT_EQ(c.drugs[0].amount, "1");
    EXPECT_EQ(c.drugs[5].points, "."); // points stand only on the last record of a unit
    EXPECT_TRUE(c.materials.empty());
}

} // namespace
