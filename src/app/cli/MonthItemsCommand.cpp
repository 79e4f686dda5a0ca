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

// How the choice named the item: "row 3" or "SI:160062610".
std::string Named(const MonthChoice& choice) {
    return choice.row ? "row " + std::to_string(*choice.row) : choice.kind + ':' + choice.code;
}

// The item chosen, or why there is none; nothing is stored before it is known. By its code the
// item is the same whatever another terminal taught since the table was printed; by its row it is
// whatever stands there now.
const MonthItem& ItemOf(const std::vector<MonthItem>& items, const MonthChoice& choice) {
    if (!choice.row) {
        for (const MonthItem& item : items)
            if (RecordType(item.kind) == choice.kind && item.code == choice.code)
                return item;
        throw std::out_of_range("month-items: " + Named(choice) +
                                " is not in the table (no claim of the files has it unbacked); "
                                "nothing was stored");
    }
    if (static_cast<std::size_t>(*choice.row) > items.size())
        throw std::out_of_range("month-items: there is no row " + std::to_string(*choice.row) +
                                " (the table has " + std::to_string(items.size()) +
                                "); nothing was stored");
    return items[static_cast<std::size_t>(*choice.row) - 1];
}

// The item's disease of that code (a code with two names, "の疑い" or not, is one link).
const MonthDisease& DiseaseOf(const MonthItem& item, const MonthChoice& choice,
                              const std::string& code) {
    for (const MonthDisease& d : item.diseases)
        if (d.code == code)
            return d;
    std::string codes;
    for (const MonthDisease& d : item.diseases)
        if (codes.find(d.code) == std::string::npos)
            codes += (codes.empty() ? "" : ", ") + d.code;
    const std::string named = Named(choice);
    throw std::out_of_range(
        "month-items: " + named + " has " +
        (codes.empty() ? "no disease beside it: --exempt " + named.substr(choice.row ? 4 : 0) +
                             " is the only choice for it"
                       : "no disease " + code + " beside it (its diseases: " + codes + ")") +
        "; nothing was stored");
}

std::string ItemText(const MonthItem& item, const MonthChoice& choice) {
    const std::string what =
        RecordType(item.kind) + (' ' + item.code) + ' ' + SjisToUtf8(item.name);
    return choice.row ? Named(choice) + " (" + what + ")" : what;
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
    throw NotConfirmed(ItemText(item, *o.exempt) + ' ' + why +
                       ": as needing no disease (学習不要) it would no longer be checked for " +
                       (patients == 1 ? "the 1 patient of the given files who has it"
                                      : "the " + std::to_string(patients) +
                                            " patients of the given files who have it") +
                       ", nor for any patient to come");
}

// A field of the answer on standard output: the item stored, as the table names it.
void PrintStored(const char* what, const MonthItem& item, std::ostream& out) {
    out << what << '\t' << RecordType(item.kind) << '\t' << Field(item.code) << '\t'
        << Field(item.name);
}

// Stores the choice through the learning dialog's own stores, and says what it stored: on
// standard output the item itself (by a row, the only word of which item that was), on standard
// error what it means.
void Store(const Options& o, const std::vector<MonthItem>& items,
           const std::vector<const ClaimFile*>& files, std::ostream& out, std::ostream& err) {
    if (o.link) {
        const MonthItem& item = ItemOf(items, *o.link);
        const MonthDisease& d = DiseaseOf(item, *o.link, *o.linkDisease);
        if (d.code == kUncodedDisease && !o.yes)
            throw NotConfirmed(std::string(kUncodedDisease) +
                               " is the uncoded disease (例外コード): linked to it, " +
                               ItemText(item, *o.link) +
                               " would be backed on every claim with any uncoded disease, "
                               "whatever its written name");
        Disease disease;
        disease.code = d.code;
        disease.name = d.name;
        TeachLink(o.place, item.Key(), item.name, disease);
        PrintStored("linked", item, out);
        out << '\t' << Field(d.code) << ' ' << Field(d.name) << '\n';
        err << "Note: linked " << RecordType(item.kind) << ' ' << item.code << " ("
            << SjisToUtf8(item.name) << ") to " << d.code << " (" << SjisToUtf8(d.name)
            << "): it is backed on every claim with that disease\n";
    } else if (o.exempt) {
        const MonthItem& item = ItemOf(items, *o.exempt);
        RequireExemptionConfirmed(o, item, files);
        TeachExemption(o.place, item.Key(), item.name);
        PrintStored("exempted", item, out);
        out << '\n';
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
                           if (o.link || o.exempt) {
                               Store(o, items, read, std::cout, std::cerr);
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
