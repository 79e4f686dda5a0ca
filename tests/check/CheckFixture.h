#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/ReceCore.h"
#include "dataset/DataSet.h"
#include "db/SQLiteException.h"
#include "support/TempDir.h"
#include "support/Text.h"

// A data directory built from a readable data set, a claim file written from UTF-8 lines, and
// the core opened on both.
class CheckFixture : public ::testing::Test {
protected:
    void Open(const std::string& dataSet, const std::string& claimUtf8) {
        BuildDataSet(dir_.path(), dataSet);
        core_.OpenDatabases(dir_.path());
        core_.LoadFile(dir_.write("claim.UKE", ClaimBytes(claimUtf8)));
    }

    // Rows of a table of data.dll as UTF-8, each row's columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        TSQLiteTable t = core_.Db().LearnDb->GetTable(sql);
        std::vector<std::string> rows;
        for (int r = 0; r < t.RowCount(); ++r, t.Next()) {
            std::string row;
            for (int c = 0; c < t.ColCount(); ++c)
                row += (c ? "|" : "") + t.FieldAsString(c);
            rows.push_back(row);
        }
        return rows;
    }

    static std::vector<int> Flags(const TInt32List& list) { return {list.begin(), list.end()}; }

    TempDir dir_;
    ReceCore core_;
};
