/*
 * Builds an empty data set in a temporary directory, imports master files into it and checks the
 * names that claims then show, read through the same session and lookups. One test writes its own
 * tiny masters and claim; the others read masters and a claim from a corpus directory and are
 * skipped without it. A test has to call Import before it reads a claim with the lookups, because
 * Import both creates the data set and starts the session they work on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "check/Check.h"
#include "check/ClaimLines.h"
#include "check/Lookups.h"
#include "data/MasterImport.h"
#include "data/Session.h"
#include "dataset/DataSet.h"
#include "support/Corpus.h"
#include "support/Lines.h"
#include "support/TempDir.h"
#include "support/Text.h"

namespace {

const std::filesystem::path kCorpus = SORINEL_CORPUS_DIR;

using Names = std::vector<std::string>;

// The core reads imported masters as it reads hand-made ones: data.dll and analyzE4.dll come
// from an empty data set, whose six-column masters the import widens.
class ImportedMasters : public ::testing::Test {
protected:
    void Import(const std::vector<std::filesystem::path>& files) {
        BuildDataSet(dir_.path(), "");
        ImportProgress progress;
        ImportMasters(dir_.path(), files, MasterFileMode::Detect, progress);
        // Started only after the import, so the session's first lookup already meets the widened,
        // filled masters.
        session_.Start();
    }

    // Reads the file's first patient only, index 0.
    Claim Viewed(const std::string& file) {
        return ReadPatientForView(ClaimFile::Load(file), 0, lookups_);
    }

    // Declaration order matters: session_ is built from dir_'s path and lookups_ from session_.
    // Destruction runs in reverse, so neither outlives what it was built on.
    TempDir dir_;
    DataSession session_{dir_.path()};
    Lookups lookups_{session_};
};

// Codes must match by number, not by text: the master's 0111000110 has to answer both 111000110
// and 00111000110.
TEST_F(ImportedMasters, ClaimCodesWithExtraLeadingZerosFindTheirNames) {
    const std::string master = "\"0\",\"S\",\"0111000110\",\"3\",\"初診料\",\"7\"\r\n";
    const std::string disease = "\"0\",\"B\",\"0008830052\",\"8830052\",\"3\",\"腰痛症\"\r\n";
    Import({dir_.write("s.csv", Utf8ToSjis(master)), dir_.write("b.txt", Utf8ToSjis(disease))});
    const Claim claim =
        Viewed(dir_.write("c.UKE", ClaimBytes("IR\nRE,1,1,42204,A\n"
                                              "SY,8830052\nSY,00008830052\n"
                                              "SI,,,111000110\nSI,,,00111000110\nGO\n")));
    // Comparing whole lists also pins the count and order, so a record that was dropped would fail
    // too.
    EXPECT_EQ(Utf8(Each(claim.diseases, &Disease::name)), (Names{"腰痛症", "腰痛症"}));
    EXPECT_EQ(Utf8(Each(claim.procedures, &ClaimItem::name)), (Names{"初診料", "初診料"}));
}

TEST_F(ImportedMasters, TheRealClaimShowsTheRealNames) {
    const std::filesystem::path masters = kCorpus / "masters";
    const std::filesystem::path claim = kCorpus / "claims" / "RECEIPTC_GAIRAI_SAMPLE.UKE";
    SKIP_WITHOUT_CORPUS(masters, claim);
    Import({masters / "y_ALL20240321.csv", masters / "s_ALL20240531.csv",
            masters / "b_20240601.txt", masters / "t_ALL20240315.csv"});
    const Claim first = Viewed(claim.string());
    const Names sy = Utf8(Each(first.diseases, &Disease::name)),
                si = Utf8(Each(first.procedures, &ClaimItem::name)),
                iy = Utf8(Each(first.drugs, &ClaimItem::name));
    // ASSERT, not EXPECT: a shorter list ends the test here instead of being indexed past its end
    // below.
    ASSERT_GE(sy.size(), 1u);
    ASSERT_GE(si.size(), 2u);
    ASSERT_GE(iy.size(), 2u);
    EXPECT_EQ(sy[0], "糖尿病");               // 2500013, a row of change kind 5
    EXPECT_EQ(si[0], "初診料");               // 111000110
    EXPECT_EQ(si[1], "再診料");               // 112007410
    EXPECT_EQ(iy[0], "ロキソニン錠６０ｍｇ"); // 620098801
    EXPECT_EQ(iy[1], "２ｍｇセルシン錠");     // 611170005
    // A code not found shows as this error text followed by the code, so the loop covers the items
    // beyond those named above.
    for (const std::string& name : si)
        EXPECT_EQ(name.find("診療行為エラー"), std::string::npos) << name;
    for (const std::string& name : iy)
        EXPECT_EQ(name.find("医薬品エラー"), std::string::npos) << name;
}

// The real month read whole: modifiers from the real modifier master, the uncoded diseases under
// their written names, and the days and points of a claim paid by public funds only.
TEST_F(ImportedMasters, TheRealClaimShowsItsDiseasesWhole) {
    const std::filesystem::path masters = kCorpus / "masters";
    const std::filesystem::path claim = kCorpus / "claims" / "RECEIPTC_GAIRAI_SAMPLE.UKE";
    SKIP_WITHOUT_CORPUS(masters / "b_20240601.txt", masters / "z_20250601.txt", claim);
    Import({masters / "b_20240601.txt", masters / "z_20250601.txt"});
    const ClaimFile file = ClaimFile::Load(claim.string());
    const auto shown = [&](int patient) {
        return Utf8(DiseaseLines(ReadPatientForView(file, patient, lookups_)));
    };
    const Names first = shown(0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1], "例外コード（テスト）;令和03年09月09日;継続");
    // rfind from position 0 matches only at the start; this long name is checked by its beginning
    // and its end.
    EXPECT_EQ(first[2].rfind("例外コード（寿限無寿限無五劫の擦切", 0), 0u) << first[2];
    EXPECT_NE(first[2].find("長久命の長助の疑い）;令和03年09月09日;継続"), std::string::npos);
    const Names second = shown(1), third = shown(2);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(third.size(), 3u);
    EXPECT_EQ(second[0], "１１β－水酸化酵素欠損症０期;令和03年09月14日;継続"); // 8070, a suffix
    EXPECT_EQ(third[0], "急性上気道炎の疑い  ;令和03年10月01日;継続");         // 8002

    // InterpretPatient takes no lookups, so these lines don't depend on the imported masters.
    const Names basic = Utf8(BasicInfoLines(InterpretPatient(file, 3))); // KO only
    EXPECT_EQ(basic[4], "診療実日数: 2日");
    EXPECT_EQ(basic[5], "　　　点数: 431点");
}

} // namespace
