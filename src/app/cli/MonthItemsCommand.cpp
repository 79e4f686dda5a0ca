// month-items: the month's unbacked items as one table, and one choice stored from it.
#include <iostream>
#include <optional>
#include <stdexcept>

#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "check/Lookups.h"
#include "check/MonthItems.h"
#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "data/Session.h"
#include "db/DatabaseError.h"
#include "learning/Teaching.h"

namespace {

// A field of the table: UTF-8, a tab or a line end in a written name a blank, so that every
// row stays one line of its columns.
std::string Field(std::string_view sjis) {
    std::string text = SjisToUtf8(sjis);
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

void Print(const std::vector<MonthItem>& items, std::ostream& out) {
    out << "row\tkind\tcode\tname\tpatients\tdiseases\n";
    for (std::size_t r = 0; r < items.size(); ++r) {
        const MonthItem& item = items[r];
        out << r + 1 << '\t' << RecordType(item.kind) << '\t' << Field(item.code) << '\t'
            << Field(item.name) << '\t' << item.patients;
        // The code first: what --link takes, and never holding a blank.
        for (const MonthDisease& d : item.diseases)
            out << '\t' << Field(d.code) << ' ' << Field(d.shown) << " (" << d.patients << ')';
        out << '\n';
    }
}

// The row chosen, or why there is none; nothing is stored before it is known.
const MonthItem& RowOf(const std::vector<MonthItem>& items, int row) {
    if (static_cast<std::size_t>(row) > items.size())
        throw std::out_of_range("month-items: there is no row " + std::to_string(row) +
                                " (the table has " + std::to_string(items.size()) +
                                "); nothing was stored");
    return items[static_cast<std::size_t>(row) - 1];
}

// The row's disease of that code (a code with two names, "の疑い" or not, is one link).
const MonthDisease& DiseaseOf(const MonthItem& item, int row, const std::string& code) {
    for (const MonthDisease& d : item.diseases)
        if (d.code == code)
            return d;
    std::string codes;
    for (const MonthDisease& d : item.diseases)
        if (codes.find(d.code) == std::string::npos)
            codes += (codes.empty() ? "" : ", ") + d.code;
    throw std::out_of_range(
        "month-items: row " + std::to_string(row) + " has " +
        (codes.empty() ? "no disease beside it: --exempt " + std::to_string(row) +
                             " is the only choice for it"
                       : "no disease " + code + " beside it (its diseases: " + codes + ")") +
        "; nothing was stored");
}

std::string RowText(const MonthItem& item, int row) {
    return "row " + std::to_string(row) + " (" + RecordType(item.kind) + ' ' + item.code + ' ' +
           SjisToUtf8(item.name) + ")";
}

// What the window asks before, refused unless --yes says it is meant.
class NotConfirmed : public std::runtime_error {
public:
    explicit NotConfirmed(const std::string& what)
        : std::runtime_error("month-items: " + what + ". --yes confirms it; nothing was stored") {}
};

void RequireExemptionConfirmed(const Options& o, const MonthItem& item,
                               const std::vector<const ClaimFile*>& files) {
    if (o.yes || !WideExemption(item))
        return;
    std::string why;
    if (item.kind != ItemKind::Procedure)
        why = std::string(item.kind == ItemKind::Drug ? "is a drug" : "is a material") +
              ", given for some disease";
    if (!item.diseases.empty())
        why += (why.empty() ? "" : ", and ") + std::string("stands beside ") +
               std::to_string(item.diseases.size()) +
               (item.diseases.size() == 1 ? " disease that may back it"
                                          : " diseases that may back it");
    const int patients = PatientsWithItem(files, item.kind, item.code);
    throw NotConfirmed(RowText(item, *o.exemptRow) + ' ' + why +
                       ": as needing no disease (学習不要) it would no longer be checked for " +
                       (patients == 1 ? "the 1 patient of the given files who has it"
                                      : "the " + std::to_string(patients) +
                                            " patients of the given files who have it") +
                       ", nor for any patient to come");
}

// Stores the choice through the learning dialog's own stores, and says what it stored.
void Store(const Options& o, const std::vector<MonthItem>& items,
           const std::vector<const ClaimFile*>& files, std::ostream& err) {
    if (o.linkRow) {
        const MonthItem& item = RowOf(items, *o.linkRow);
        const MonthDisease& d = DiseaseOf(item, *o.linkRow, *o.linkDisease);
        if (d.code == kUncodedDisease && !o.yes)
            throw NotConfirmed(std::string(kUncodedDisease) +
                               " is the uncoded disease (例外コード): linked to it, " +
                               RowText(item, *o.linkRow) +
                               " would be backed on every claim with any uncoded disease, "
                               "whatever its written name");
        Disease disease;
        disease.code = d.code;
        disease.name = d.name;
        TeachLink(o.place, item.Key(), item.name, disease);
        err << "Note: linked " << RecordType(item.kind) << ' ' << item.code << " ("
            << SjisToUtf8(item.name) << ") to " << d.code << " (" << SjisToUtf8(d.name)
            << "): it is backed on every claim with that disease\n";
    } else if (o.exemptRow) {
        const MonthItem& item = RowOf(items, *o.exemptRow);
        RequireExemptionConfirmed(o, item, files);
        TeachExemption(o.place, item.Key(), item.name);
        err << "Note: stored " << RecordType(item.kind) << ' ' << item.code << " ("
            << SjisToUtf8(item.name) << ") as needing no disease (学習不要)\n";
    }
}

} // namespace

int RunMonthItemsCommand(const Options& o) {
    // Every file read, known to hold medical claims and patients, before any data file is
    // opened: a table without one of them would number its rows otherwise.
    std::vector<ClaimFile> files;
    bool failed = false;
    for (const std::filesystem::path& path : o.files) {
        std::optional<ClaimFile> loaded = LoadMedicalClaims(path.string(), std::cerr);
        if (loaded) {
            try {
                RequirePatients(*loaded);
                if (loaded->FromUtf8())
                    std::cerr << Utf8ClaimNote(path.string()) << '\n';
                files.push_back(std::move(*loaded));
                continue;
            } catch (const std::exception& e) {
                std::cerr << FailureText(e) << '\n';
            }
        }
        failed = true;
    }
    if (failed)
        return kExitFailed;
    std::vector<const ClaimFile*> read;
    for (const ClaimFile& file : files)
        read.push_back(&file);
    return WithSession(o.place, DataSession::CheckFiles(), ReadsClaims::Yes, std::cout, std::cerr,
                       [&](DataSession& s) {
                           Lookups lookups(s, o.rules);
                           std::size_t notStored = 0;
                           std::string heldFile;
                           lookups.OnLinksNotStored(
                               [&](std::size_t links, const std::string& held) {
                                   notStored = std::max(notStored, links);
                                   heldFile = held;
                               });
                           std::vector<MonthItem> items = GatherMonthItems(read, lookups);
                           if (o.linkRow || o.exemptRow) {
                               Store(o, items, read, std::cerr);
                               items = GatherMonthItems(read, lookups);
                           }
                           Print(items, std::cout);
                           if (notStored > 0) {
                               std::cout.flush();
                               std::cerr << NotStoredNote(notStored, heldFile, "check") << '\n';
                           }
                           return items.empty() ? kExitOk : kExitUnbacked;
                       });
}
