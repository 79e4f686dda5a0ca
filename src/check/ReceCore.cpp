/*
 * Decides which items of a claim nothing backs: each procedure, drug and material code is looked
 * for under a stored link to one of the patient's disease codes or under an exemption, and a drug
 * also through indication text that contains a disease name. Loading fills file_, interpreting one
 * patient fills claim_, and the later steps read and extend claim_, so their order matters. A link
 * derived from an indication is written back, so the same drug and disease are later found by key
 * alone. Both passes over a file run this work inside one read batch unless straightforward_ is
 * set.
 */
#include "ReceCore.h"

#include <algorithm>
#include <optional>

#include "check/LookupStatements.h"
#include "claim/ClaimFile.h"
#include "common/Code.h"
#include "common/Sjis.h"
#include "db/SQLiteException.h"
#include "db/Transaction.h"

namespace {

// ConvertSyoubyou gives this disease code a fixed name and does not ask the master for it.
const std::string kExceptionCode = "0000999";

// Reads the first column of the result, so callers test RowCount first. The databases hold UTF-8
// while the claim's texts are Shift_JIS.
std::string Name(const TSQLiteTable& result) { return Utf8ToSjis(result.FieldAsString(0)); }

} // namespace

// The directory is kept before opening, so that it is known for messages even when Open raises.
void ReceCore::OpenDatabases(const std::filesystem::path& dataDir) {
    dataDir_ = dataDir;
    db_.Open(dataDir);
}

void ReceCore::CloseDatabases() { db_.RunMaintenance(); }

// Reaches only connections that exist at the time of the call; the passes read the flag itself
// when they start.
void ReceCore::SetStraightforward(bool on) {
    straightforward_ = on;
    for (auto* db : {&db_.MasterDb, &db_.LearnDb, &db_.IndicationDb})
        if (*db)
            (*db)->SetReuseStatements(!on);
}

void ReceCore::LoadFile(const std::string& path) {
    file_.FileLines.clear();
    // The index is rebuilt over the emptied lines before the read, which may raise; otherwise it
    // would still describe the previous file.
    file_.ListUp();
    claim_.InitGrobalVar();
    fromUtf8_ = false;
    file_.FileLines = LoadClaimLines(path, &fromUtf8_);
    file_.ListUp();
}

void ReceCore::OpenPass(const std::string& path, OpenPassListener& listener) {
    LoadFile(path);
    listener.FileLoaded();
    // The batch lasts until the function is left, by an exception too, and begins only after the
    // listener has heard that the file is loaded.
    std::optional<ReadBatch> batch;
    if (!straightforward_)
        batch.emplace(db_);
    for (int i = 0; i < file_.PatientCount(); ++i) {
        listener.PatientStarted(i);
        listener.PatientChecked(i, CheckPatient(i));
    }
}

int ReceCore::CheckPatient(int index) {
    InterpretRece(index);
    // Empty names tell AnalyzeRece to look them up at the first drug that needs them. Names left
    // from another patient would be paired with this one's codes.
    claim_.SyNames.clear();
    return AnalyzeRece();
}

// ConvertRece has already filled the disease names here, so AnalyzeRece matches indications
// against those.
int ReceCore::ReadPatientForView(int index) {
    InterpretRece(index);
    ConvertRece();
    return AnalyzeRece();
}

// Lookups and writes take their connection from here and not straight from db_, because even an
// open connection is refused when its file is the one that failed.
TSQLiteDatabase& ReceCore::Connection(const std::unique_ptr<TSQLiteDatabase>& db,
                                      const char* file) {
    // A file that failed at start-up (an empty file, a missing table) would only fail again
    // with a message that does not say which file.
    if (!db || !db->IsOpen() || db_.FailedFile == file)
        throw DataFileUnusable((dataDir_ / file).string());
    return *db;
}

// A code that is no number skips the query and ends like a number without a row: an unknown drug
// code 123 becomes "医薬品エラー123", and an unknown disease, whose prefix is empty, the bare code.
std::string ReceCore::LookUpName(const char* sql, const std::string& code,
                                 const std::string& notFoundPrefix) {
    TSQLiteDatabase& master = Connection(db_.MasterDb, kMasterFileName);
    if (const auto number = CodeNumber(code)) {
        const TSQLiteTable result = master.GetTable(sql, {SqlParam::Int(*number)});
        if (result.RowCount() > 0)
            return Name(result);
    }
    return notFoundPrefix + code;
}

// Adds exactly one name per code, found or not, so that SyNames[j] belongs to SyCodes[j]; the
// derived links rely on this pairing.
void ReceCore::ConvertSyoubyou() {
    claim_.SyNames.clear();
    for (const std::string& code : claim_.SyCodes) {
        if (code == kExceptionCode)
            claim_.SyNames.push_back(SJIS("例外コード"));
        else
            claim_.SyNames.push_back(LookUpName(lookups::kDiseaseName, code, ""));
    }
}

void ReceCore::ConvertRece() {
    claim_.SiNames.clear();
    claim_.IyNames.clear();
    claim_.ToNames.clear();
    ConvertSyoubyou();
    for (const std::string& code : claim_.SiCodes)
        claim_.SiNames.push_back(LookUpName(lookups::kProcedureName, code, SJIS("診療行為エラー")));
    for (const std::string& code : claim_.IyCodes)
        claim_.IyNames.push_back(ConvertIY(code));
    for (const std::string& code : claim_.ToCodes)
        claim_.ToNames.push_back(LookUpName(lookups::kMaterialName, code, SJIS("特定機材エラー")));
}

std::string ReceCore::ConvertIY(const std::string& code) {
    return LookUpName(lookups::kDrugName, code, SJIS("医薬品エラー"));
}

// The key is moved into a parameter list that the next call overwrites, which spares building a
// new list for each of the many keys.
bool ReceCore::KeyExists(const char* sql, std::string key) {
    keyParam_[0] = SqlParam::Text(std::move(key));
    return Connection(db_.LearnDb, kLearnFileName).HasRow(sql, keyParam_);
}

// A code that is no number, or one without a row, answers this fixed sentence in place of an
// indication.
std::string ReceCore::Indication(const std::string& code) {
    TSQLiteDatabase& db = Connection(db_.IndicationDb, kIndicationFileName);
    if (const auto number = CodeNumber(code)) {
        const TSQLiteTable result = db.GetTable(lookups::kIndication, {SqlParam::Int(*number)});
        if (result.RowCount() > 0)
            return Name(result);
    }
    return SJIS("データが不足している場合");
}

// The key must have the form DrugTaught asks for, drug code, "IY-", disease code, "SY", or the
// stored link would not be found again.
void ReceCore::StoreDerivedLink(const std::string& key, const std::string& drugName,
                                const std::string& diseaseName) {
    TSQLiteDatabase& learn = Connection(db_.LearnDb, kLearnFileName);
    // A failed insert is undone, so that later derivations can begin their own transaction.
    Transaction transaction(learn);
    learn.ExecSQL(lookups::kInsertLink, {SqlParam::Text(key), SqlParam::Text(SjisToUtf8(drugName)),
                                         SqlParam::Text(SjisToUtf8(diseaseName))});
    transaction.Commit();
}

// For drug 111 and disease 222 the link key is "111IY-222SY" and the exemption key "111IY-". A
// claim without diseases asks for the exemption only.
bool ReceCore::DrugTaught(const std::string& code) {
    const std::string exemptionKey = code + "IY-";
    for (const std::string& sy : claim_.SyCodes)
        if (KeyExists(lookups::kLink, exemptionKey + sy + "SY"))
            return true;
    return KeyExists(lookups::kExemption, exemptionKey);
}

std::vector<std::size_t> ReceCore::DiseasesInIndication(const std::string& code) {
    const std::string indication = Indication(code);
    std::vector<std::size_t> found;
    // The shorter length bounds the loop, so names not yet looked up give no match. An empty name
    // is passed over because find would report it in every text.
    for (std::size_t j = 0; j < std::min(claim_.SyNames.size(), claim_.SyCodes.size()); ++j) {
        const std::string& name = claim_.SyNames[j];
        if (!name.empty() && indication.find(name) != std::string::npos)
            found.push_back(j);
    }
    return found;
}

void ReceCore::CollectionPass(const std::string& path, UnbackedDrugSink& sink,
                              const std::function<void()>& loaded) {
    LoadFile(path);
    loaded();
    std::optional<ReadBatch> batch;
    if (!straightforward_)
        batch.emplace(db_);
    for (int p = 0; p < file_.PatientCount(); ++p) {
        // BackDrugForLearning appends one flag per drug, so the lists must start empty for each
        // patient.
        ClearItemFlags();
        InterpretRece(p);
        // Must come before the drugs are tested: the indication is searched for the disease names,
        // and a derived link stores the drug's name as well.
        ConvertRece();
        // Without a disease a drug has nothing to be scored against.
        if (claim_.SyCodes.empty())
            continue;
        for (std::size_t j = 0; j < claim_.IyCodes.size(); ++j)
            if (!BackDrugForLearning(j))
                sink.UnbackedDrug(claim_, j);
    }
}

// The flag starts at 1 and falls to 0 once something backs the drug; every disease found in the
// indication gets its link, not just the first. IyNames must already hold a name at j.
bool ReceCore::BackDrugForLearning(std::size_t j) {
    CurrentClaim& c = claim_;
    const std::string& code = c.IyCodes[j];
    const int i = c.IyMissing.Add(1);
    if (DrugTaught(code)) {
        c.IyMissing.Set(i, 0);
        return true;
    }
    const std::vector<std::size_t> found = DiseasesInIndication(code);
    TSQLiteDatabase& learn = Connection(db_.LearnDb, kLearnFileName);
    // One transaction per drug around its derived links; a failure undoes them all.
    Transaction transaction(learn);
    const std::string drugName = SjisToUtf8(c.IyNames[j]);
    for (const std::size_t k : found) {
        c.IyMissing.Set(i, 0);
        learn.ExecSQL(lookups::kInsertLink,
                      {SqlParam::Text(code + "IY-" + c.SyCodes[k] + "SY"), SqlParam::Text(drugName),
                       SqlParam::Text(SjisToUtf8(c.SyNames[k]))});
    }
    transaction.Commit();
    return c.IyMissing[i] == 0;
}

TSQLiteDatabase& ReceCore::LearnDb() { return Connection(db_.LearnDb, kLearnFileName); }

void ReceCore::ClearItemFlags() {
    claim_.SiMissing.Clear();
    claim_.IyMissing.Clear();
    claim_.ToMissing.Clear();
}

// Each list gets one flag per code in claim order, 1 for unbacked and 0 for backed.
int ReceCore::AnalyzeRece() {
    ClearItemFlags();
    CurrentClaim& c = claim_;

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
            // One link is enough, so the remaining diseases are not asked for.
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
        if (DrugTaught(code)) {
            c.IyMissing.Set(i, 0);
            continue;
        }
        // Runs at most once for a claim with diseases, as the names then stay filled. A claim
        // whose drugs are all taught never pays for these lookups.
        if (c.SyNames.empty())
            ConvertSyoubyou();
        for (const std::size_t j : DiseasesInIndication(code)) {
            c.IyMissing.Set(i, 0);
            StoreDerivedLink(code + "IY-" + c.SyCodes[j] + "SY", ConvertIY(code), c.SyNames[j]);
        }
    }

    checkByExemptionThenLinks(c.ToCodes, "TO-", c.ToMissing);

    // With the flags 1, 0 for procedures, 0 for a drug and 1 for a material, the sum is 2.
    int unbacked = 0;
    for (const TInt32List* flags : {&c.SiMissing, &c.IyMissing, &c.ToMissing})
        for (std::int32_t f : *flags)
            unbacked += f;
    return unbacked;
}
