#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "claim/ClaimIndex.h"
#include "claim/CurrentClaim.h"
#include "db/DataFiles.h"

// What the open pass reports, patient by patient, to whoever shows it.
class OpenPassListener {
public:
    virtual ~OpenPassListener() = default;
    // The file is loaded and indexed; no patient is checked yet.
    virtual void FileLoaded() = 0;
    // Patient `index` is about to be checked; what this shows stays when its check fails.
    virtual void PatientStarted(int index) { (void)index; }
    virtual void PatientChecked(int index, int unbacked) = 0;
};

// What the automatic learning's collection pass hands over: drug `drug` of the current claim,
// which nothing backs, with every name of the claim looked up.
class UnbackedDrugSink {
public:
    virtual ~UnbackedDrugSink() = default;
    virtual void UnbackedDrug(const CurrentClaim& claim, std::size_t drug) = 0;
};

// The working data of the main window without the window: the loaded claim file, the current
// claim and the three long-lived connections, with the lookups and the check over them. The
// desktop program, the command line and the tests all drive this one class.
//
// Callers work in whole verbs (the open pass, one patient as the check sees it, one patient as
// the view shows it). The single steps stay inside: each relies on what the step before it
// left in the current claim, and the disease names of one patient must never serve the check
// of another, where they would store a wrong link for good.
class ReceCore {
public:
    // Opens the three database files of dataDir and ensures their indexes (raises on the first
    // failure; see MainConnections).
    void OpenDatabases(const std::filesystem::path& dataDir);
    // Where the data files are, before they are opened (their failures name them).
    void SetDataDir(const std::filesystem::path& dataDir) { dataDir_ = dataDir; }
    // Maintenance and close at the end of the program.
    void CloseDatabases();

    const ClaimIndex& File() const { return file_; }
    const CurrentClaim& Claim() const { return claim_; }
    MainConnections& Db() { return db_; }
    const std::filesystem::path& DataDir() const { return dataDir_; }

    // Empties the file, resets the current claim, then reads and indexes the file. Raises
    // ClaimFileError; the file and claim are then left empty.
    void LoadFile(const std::string& path);
    // Whether the loaded file was UTF-8 and converted to Shift_JIS on loading (ConvertUtf8Claim):
    // the user is told, since the file is not as the claims system writes it.
    bool LoadedFromUtf8() const { return fromUtf8_; }

    // Opening a claim file: loads it, then checks every patient in file order, all lookups of
    // the pass sharing one read batch. A failure ends the pass where it happens and is raised;
    // what the listener was told before stays told.
    void OpenPass(const std::string& path, OpenPassListener& listener);

    // One patient as the open pass checks it: interpreted, its disease names left for the check
    // to look up when a drug needs them, checked. Answers the number of unbacked items.
    int CheckPatient(int index);
    // One patient as the individual view shows it: interpreted, every name looked up, checked.
    int ReadPatientForView(int index);

    // The automatic learning's collection pass: loads the file as the open pass does (then calls
    // `loaded`), and for every patient with at least one disease, all names looked up, tests
    // every drug as the check does (its links, its exemption, its indication, storing the links
    // its indication derives, one transaction per drug); each drug still unbacked goes to
    // `sink`. A failure ends the pass where it happens; what was committed stays.
    void CollectionPass(const std::string& path, UnbackedDrugSink& sink,
                        const std::function<void()>& loaded);

    // The main window's connection to data.dll, for writes that belong to the learning windows.
    // Raises when data.dll failed at start-up.
    TSQLiteDatabase& LearnDb();

    // On: every statement prepared per use and the open pass without its read batch. Only the
    // benchmark turns it on, to time the straightforward way (bench/straightforward_check.cpp).
    void SetStraightforward(bool on);

private:
    void InterpretRece(int index) { ::InterpretRece(file_, index, claim_); }
    // Names of the current claim's codes through the masters (Shift_JIS).
    void ConvertSyoubyou();
    void ConvertRece();
    std::string ConvertIY(const std::string& code);
    // Flags every item of the current claim and answers how many no disease backs. Stores a
    // link for every disease named in an unbacked drug's indication. SyNames must be empty or
    // hold exactly the names of SyCodes.
    int AnalyzeRece();

    // Whether a learned link of one of the claim's diseases, or else an exemption, backs a drug.
    bool DrugTaught(const std::string& code);
    // The claim's diseases whose names occur in a drug's indication text, in claim order.
    std::vector<std::size_t> DiseasesInIndication(const std::string& code);
    // Drug j as the collection pass tests it; answers whether it is backed.
    bool BackDrugForLearning(std::size_t j);

    // The master's name of a code, or notFoundPrefix followed by the code.
    std::string LookUpName(const char* sql, const std::string& code,
                           const std::string& notFoundPrefix);
    bool KeyExists(const char* sql, std::string key);
    std::string Indication(const std::string& code);
    void StoreDerivedLink(const std::string& key, const std::string& drugName,
                          const std::string& diseaseName);
    TSQLiteDatabase& Connection(const std::unique_ptr<TSQLiteDatabase>& db, const char* file);
    void ClearItemFlags();

    ClaimIndex file_;
    CurrentClaim claim_;
    MainConnections db_;
    std::filesystem::path dataDir_;
    bool straightforward_ = false;
    bool fromUtf8_ = false;
    SqlParams keyParam_{SqlParam::Text("")}; // reused: the check asks a million keys per file
};
