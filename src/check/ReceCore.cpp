#include "ReceCore.h"

#include <algorithm>

#include "check/Statements.h"
#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "db/SQLiteException.h"
#include "db/Transaction.h"

namespace {

const std::string kExceptionCode = "0000999";

std::string Name(const TSQLiteTable& result) {
    return Utf8ToSjis(result.FieldAsString(0));
}

} // namespace

std::optional<std::int64_t> CodeNumber(std::string_view code) {
    if (code.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : code) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value > (INT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

void ReceCore::OpenDatabases(const std::filesystem::path& dataDir) {
    dataDir_ = dataDir;
    Db.Open(dataDir);
}

void ReceCore::CloseDatabases() { Db.RunMaintenance(); }

void ReceCore::LoadFile(const std::string& path) {
    File.FileLines.clear();
    File.ListUp();
    Claim.InitGrobalVar();
    File.FileLines = LoadClaimLines(path);
    File.ListUp();
}

TSQLiteDatabase& ReceCore::Connection(const std::unique_ptr<TSQLiteDatabase>& db,
                                      const char* file) {
    // A file that failed at start-up (an empty file, a missing table) would only fail again
    // with a message that does not say which file.
    if (!db || !db->IsOpen() || Db.FailedFile == file)
        throw ESQLiteException("The database file \"" + (dataDir_ / file).string() +
                               "\" is not usable: it could not be opened or prepared at start-up");
    return *db;
}

std::string ReceCore::LookUpName(const char* sql, const std::string& code,
                                 const std::string& notFoundPrefix) {
    TSQLiteDatabase& master = Connection(Db.MasterDb, kMasterFileName);
    if (const auto number = CodeNumber(code)) {
        const TSQLiteTable result = master.GetTable(sql, {SqlParam::Int(*number)});
        if (result.RowCount() > 0)
            return Name(result);
    }
    return notFoundPrefix + code;
}

void ReceCore::ConvertSyoubyou() {
    Claim.SyNames.clear();
    for (const std::string& code : Claim.SyCodes) {
        if (code == kExceptionCode)
            Claim.SyNames.push_back(SJIS("例外コード"));
        else
            Claim.SyNames.push_back(LookUpName(lookups::kDiseaseName, code, ""));
    }
}

void ReceCore::ConvertRece() {
    Claim.SiNames.clear();
    Claim.IyNames.clear();
    Claim.ToNames.clear();
    ConvertSyoubyou();
    for (const std::string& code : Claim.SiCodes)
        Claim.SiNames.push_back(LookUpName(lookups::kProcedureName, code, SJIS("診療行為エラー")));
    for (const std::string& code : Claim.IyCodes)
        Claim.IyNames.push_back(ConvertIY(code));
    for (const std::string& code : Claim.ToCodes)
        Claim.ToNames.push_back(LookUpName(lookups::kMaterialName, code, SJIS("特定機材エラー")));
}

std::string ReceCore::ConvertIY(const std::string& code) {
    return LookUpName(lookups::kDrugName, code, SJIS("医薬品エラー"));
}

bool ReceCore::KeyExists(const char* sql, std::string key) {
    keyParam_[0] = SqlParam::Text(std::move(key));
    return Connection(Db.LearnDb, kLearnFileName).HasRow(sql, keyParam_);
}

std::string ReceCore::Indication(const std::string& code) {
    TSQLiteDatabase& db = Connection(Db.IndicationDb, kIndicationFileName);
    if (const auto number = CodeNumber(code)) {
        const TSQLiteTable result = db.GetTable(lookups::kIndication, {SqlParam::Int(*number)});
        if (result.RowCount() > 0)
            return Name(result);
    }
    return SJIS("データが不足している場合");
}

void ReceCore::StoreDerivedLink(const std::string& key, const std::string& drugName,
                                const std::string& diseaseName) {
    TSQLiteDatabase& learn = Connection(Db.LearnDb, kLearnFileName);
    // A failed insert is undone, so that later derivations can begin their own transaction.
    Transaction transaction(learn);
    learn.ExecSQL(lookups::kInsertLink, {SqlParam::Text(key), SqlParam::Text(SjisToUtf8(drugName)),
                                         SqlParam::Text(SjisToUtf8(diseaseName))});
    transaction.Commit();
}

void ReceCore::ClearItemFlags() {
    Claim.SiMissing.Clear();
    Claim.IyMissing.Clear();
    Claim.ToMissing.Clear();
}

int ReceCore::AnalyzeRece() {
    ClearItemFlags();
    CurrentClaim& c = Claim;

    // Procedures and materials: the exemption first, then the links disease by disease.
    const auto checkByExemptionThenLinks = [&](const std::vector<std::string>& codes,
                                               const char* tag, TInt32List& missing) {
        for (const std::string& code : codes) {
            const int i = missing.Add(1);
            const std::string exemptionKey = code + tag;
            if (KeyExists(lookups::kExemption, exemptionKey)) {
                missing.Set(i, 0);
                continue;
            }
            for (const std::string& sy : c.SyCodes) {
                if (KeyExists(lookups::kLink, exemptionKey + sy + "SY")) {
                    missing.Set(i, 0);
                    break;
                }
            }
        }
    };

    checkByExemptionThenLinks(c.SiCodes, "SI-", c.SiMissing);

    // Drugs: links, then the exemption, then the indication text.
    for (const std::string& code : c.IyCodes) {
        const int i = c.IyMissing.Add(1);
        const std::string exemptionKey = code + "IY-";
        for (const std::string& sy : c.SyCodes) {
            if (KeyExists(lookups::kLink, exemptionKey + sy + "SY")) {
                c.IyMissing.Set(i, 0);
                break;
            }
        }
        if (c.IyMissing[i] == 1 && KeyExists(lookups::kExemption, exemptionKey))
            c.IyMissing.Set(i, 0);
        if (c.IyMissing[i] == 0)
            continue;

        if (c.SyNames.empty())
            ConvertSyoubyou();
        const std::string indication = Indication(code);
        for (size_t j = 0; j < std::min(c.SyNames.size(), c.SyCodes.size()); ++j) {
            const std::string& name = c.SyNames[j];
            if (name.empty() || indication.find(name) == std::string::npos)
                continue;
            c.IyMissing.Set(i, 0);
            StoreDerivedLink(exemptionKey + c.SyCodes[j] + "SY", ConvertIY(code), name);
        }
    }

    checkByExemptionThenLinks(c.ToCodes, "TO-", c.ToMissing);

    int unbacked = 0;
    for (const TInt32List* flags : {&c.SiMissing, &c.IyMissing, &c.ToMissing})
        for (std::int32_t f : *flags)
            unbacked += f;
    return unbacked;
}
