/*
 * Prints command results, words the notes that commands share, loads claim files and wraps a
 * command's work in a data session. WithSession starts the session, runs the callback and then
 * finishes the session, turning an exception from any of these steps into a message on err and
 * kExitFailed. Printer holds a reference to its stream, so the stream must outlive it.
 */
#include "Runner.h"

#include <exception>

#include "claim/ClaimFile.h"
#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "data/LocalLearnedData.h"
#include "data/Session.h"
#include "db/DatabaseError.h"
#include "db/PgDatabase.h"

void Printer::Line(std::initializer_list<std::string_view> pieces) const {
    for (const std::string_view sjis : pieces) {
        if (cp932_)
            out_ << sjis;
        else
            SjisToUtf8Pieces(sjis, [&](std::string_view utf8) { out_ << utf8; });
    }
    // Written once after the last piece, so an empty list still gives an empty line.
    out_ << '\n';
}

void Printer::Lines(const std::vector<std::string>& lines) const {
    for (const auto& l : lines)
        Line(l);
}

void TellUnusedLocalData(const DataPlace& place, std::ostream& err) {
    const std::optional<LocalLearnedData> local = UntoldLocalLearnedData(place);
    if (!local)
        return;
    err << "Note: " << (place.dir / kLearnFileName).string() << " holds " << local->links
        << " links and " << local->exemptions
        << " exemptions of this terminal that are not used while the server "
        << ServerDisplayName(place.server)
        << " is set; \"sorinel-cli server upload\" moves them there (said once)\n";
    // Comes after the note is written: an exception before this point leaves the note unmarked.
    RememberLocalDataTold(place);
}

std::string Utf8ClaimNote(const std::string& path) {
    return "Note: \"" + path +
           "\" is UTF-8, not Shift_JIS as claim files are: it was read converted to Shift_JIS";
}

std::string NotStoredNote(std::size_t links, const std::string& file, const std::string& work) {
    return "Note: " + std::to_string(links) +
           (links == 1 ? " link that the " + work + " derived from a drug's indication was"
                       : " links that the " + work + " derived from drugs' indications were") +
           " not stored, since another program or terminal holds " + file +
           ": they counted in this " + work + ", and a later check will store them";
}

std::optional<ClaimFile> LoadMedicalClaims(const std::string& path, std::ostream& err,
                                           std::string* failure) {
    try {
        ClaimFile file = ClaimFile::Load(path);
        // Stays inside the try, so a file of the wrong kind ends like an unreadable one: text on
        // err, a copy in failure, and no value.
        RequireMedicalClaims(file);
        return file;
    } catch (const std::exception& e) {
        const std::string text = FailureText(e);
        err << text << '\n';
        if (failure)
            *failure = text;
        return std::nullopt;
    }
}

int WithSession(const DataPlace& place, const std::vector<std::string>& needed,
                ReadsClaims readsClaims, std::ostream& out, std::ostream& err,
                const std::function<int(DataSession&)>& work) {
    // Built outside the try: an exception from the constructor goes to the caller instead of
    // becoming kExitFailed here.
    DataSession session(place);
    int status = kExitOk;
    try {
        session.Start(needed);
        if (readsClaims == ReadsClaims::Yes && session.MastersEmpty())
            err << "Note: the code masters in " << (place.dir / kMasterFileName).string()
                << " hold no rows: every item shows as \"...エラー\" with its code until "
                   "\"sorinel-cli import-masters FILE...\" imports the official master files\n";
        status = work(session);
    } catch (const std::exception& e) {
        out.flush();
        err << FailureText(e) << '\n';
        status = kExitFailed;
    }
    // Reached after a failed Start or work too. A clean Finish keeps the status of the work, so 1
    // stays 1, while an exception here replaces it with 2.
    try {
        for (const std::string& skipped : session.Finish())
            err << "Note: " << skipped << '\n';
    } catch (const std::exception& e) {
        err << FailureText(e) << '\n';
        status = kExitFailed;
    }
    return status;
}
