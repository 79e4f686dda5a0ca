#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class ClaimFile;
class DataSession;
struct DataPlace;

// What every command of sorinel-cli shares: exit statuses, the failure text that names the file,
// the output written in UTF-8 or as the bytes built, and the data files' start-up and upkeep.

inline constexpr int kExitOk = 0;
inline constexpr int kExitUnbacked = 1; // a check found a "病名もれ" patient
inline constexpr int kExitFailed = 2;

// Lines of Shift_JIS text to a stream, as UTF-8 or as they are (cp932), converted piece by
// piece: a line may be as long as a line of the claim file.
class Printer {
public:
    Printer(std::ostream& out, bool cp932) : out_(out), cp932_(cp932) {}
    void Line(std::string_view sjis) const { Line({sjis}); }
    // One line of the pieces one after the other, never joined in memory.
    void Line(std::initializer_list<std::string_view> pieces) const;
    void Lines(const std::vector<std::string>& lines) const;

private:
    std::ostream& out_;
    bool cp932_;
};

// Starts the session of `place` on the files `needed` (DataSession's rule: refused before anything
// is opened when one cannot serve), notes on `err` when the masters hold no row (for work that
// names the items of claims), runs `work` and answers its status. A failure of the start or the
// work goes to `err` naming its file, and the answer is kExitFailed; what `out` had is flushed
// first. The upkeep runs after a good start only, its skipped statements noted on `err`; a
// failure of it is a failure of the command.
enum class ReadsClaims { No, Yes };
int WithSession(const DataPlace& place, const std::vector<std::string>& needed,
                ReadsClaims readsClaims, std::ostream& out, std::ostream& err,
                const std::function<int(DataSession&)>& work);

// The claim file at `path`, read and its kind known before any data file is opened, so that a
// file that cannot be checked or learned from leaves them as they were, upkeep included; or,
// said on `err` and kept in `failure` when one is given, none.
std::optional<ClaimFile> LoadMedicalClaims(const std::string& path, std::ostream& err,
                                           std::string* failure = nullptr);

// Says on `err`, once per server, that the folder's data.dll holds links and exemptions of its
// own that the server setting leaves unused (UntoldLocalLearnedData).
void TellUnusedLocalData(const DataPlace& place, std::ostream& err);

// What the command line says of a claim file read converted from UTF-8.
std::string Utf8ClaimNote(const std::string& path);

// What the command line says of the links that `work` ("check") derived from indications and
// could not store, since another program or terminal held `file`.
std::string NotStoredNote(std::size_t links, const std::string& file, const std::string& work);
