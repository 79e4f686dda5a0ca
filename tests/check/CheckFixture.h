#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/Check.h"
#include "check/Lookups.h"
#include "claim/ClaimFile.h"
#include "data/DataFiles.h"
#include "data/Session.h"
#include "dataset/DataSet.h"
#include "db/DatabaseError.h"
#include "db/FileDatabase.h"
#include "support/Lines.h"
#include "support/TempDir.h"
#include "support/Text.h"

// Two diseases and two drugs, each drug's indication naming one of them: what the pass tests
// derive links from.
inline constexpr const char* kTwoDrugsByIndication = R"(
[syoubyoumei]
8830052 | 腰痛症
1000001 | 高血圧症
[iyakuhin]
620000001 | 鎮痛薬Ａ
620000002 | 降圧薬Ｂ
[spine]
620000001 | 腰痛症
620000002 | 本態性高血圧症
)";

// A data directory built from a readable data set, a claim file written from UTF-8 lines, and
// the lookups over a session started on the directory.
class CheckFixture : public ::testing::Test {
protected:
    void Open(const std::string& dataSet, const std::string& claimUtf8) {
        BuildDataSet(dir_.path(), dataSet);
        session_.Start();
        file_ = ClaimFile::Load(dir_.write("claim.UKE", ClaimBytes(claimUtf8)));
    }

    // Rows of a table of data.dll as UTF-8, each row's columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        ResultTable t = session_.Learned().GetTable(sql);
        std::vector<std::string> rows;
        for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
            std::string row;
            for (int c = 0; c < t.ColCount(); ++c)
                row += (c ? "|" : "") + t.FieldAsString(c);
            rows.push_back(row);
        }
        return rows;
    }

    // One patient's records after its RE line on a data set whose code masters then get what the
    // data-set tool does not make (`masterSql`: the official master's further columns, say).
    void OpenPatient(const std::string& dataSet, const std::vector<std::string>& masterSql,
                     const std::string& records) {
        BuildDataSet(dir_.path(), dataSet);
        {
            FileDatabase masters(dir_.file(kMasterFileName));
            for (const std::string& sql : masterSql)
                masters.ExecSQL(sql);
        }
        session_.Start();
        file_ = ClaimFile::Load(
            dir_.write("claim.UKE", ClaimBytes("IR\nRE,1,1,42204,A\n" + records + "GO\n")));
    }

    Claim Checked(int patient) { return CheckPatient(file_, patient, lookups_); }
    Claim Viewed(int patient) { return ReadPatientForView(file_, patient, lookups_); }

    TempDir dir_;
    DataSession session_{dir_.path()};
    Lookups lookups_{session_};
    ClaimFile file_;
};
