#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The 51 positions (0 to 50) of one record line; a position the line does not supply is empty.
inline constexpr int kFieldCount = 51;
using FieldArray = std::array<std::string, kFieldCount>;

// A claim file that cannot be read. The message names the path and the reason.
class ClaimFileError : public std::runtime_error {
public:
    ClaimFileError(std::string path, std::string reason)
        : std::runtime_error("Cannot read the claim file \"" + path + "\": " + reason),
          path_(std::move(path)), reason_(std::move(reason)) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; } // the system's words

private:
    std::string path_, reason_;
};

// A file without any patient (no RE record: an empty file, a picture, a master file): no claim
// file, so no command and no window takes it for a month that is all clean.
class NoPatientsError : public std::runtime_error {
public:
    explicit NoPatientsError(std::string path)
        : std::runtime_error("The file \"" + path +
                             "\" holds no patient: it has no RE record, so it is no claim file"),
          path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Splits at commas, byte by byte (0x2C never occurs inside a Shift_JIS character). Fields
// beyond position 50 are dropped.
void SplitAtCommas(std::string_view line, FieldArray& fields);
FieldArray SplitAtCommas(std::string_view line);

// The lines of a loaded file: the bytes as read, kept whole, and where each line starts. A
// line is a view into the bytes without its line end. A file of very many short lines takes
// its size plus four bytes a line, where one string per line took some fifty.
class TextLines {
public:
    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    // Line n (0 .. size() - 1); valid while this object lives and is not replaced.
    std::string_view operator[](std::size_t n) const;
    // Gives the bytes back.
    void clear() { *this = TextLines(); }

private:
    friend TextLines SplitLines(std::string bytes);
    std::string bytes_;
    // Each line's first byte, then the end of the bytes. A line holds no CR and no LF, so the
    // line end before the next start is found again from the bytes.
    std::vector<std::uint32_t> starts_;
};

// Splits bytes into lines at CR LF, lone CR or lone LF; a final line end adds no empty line.
// Keeps the bytes. Raises std::length_error for 4 GiB or more.
TextLines SplitLines(std::string bytes);

// Claim bytes as the program holds them. A file someone converted to UTF-8 (well-formed UTF-8
// and not plain ASCII) is converted back to Shift_JIS, a byte-order mark at its start dropped,
// and the answer is true. Any other bytes stay exactly as they are.
bool ConvertUtf8Claim(std::string& bytes);

// A loaded claim file: its lines as read (converted from UTF-8 where ConvertUtf8Claim did) and
// its patient index. Patient i is the i-th RE line of the file; its records are the lines after
// it up to the next patient's RE line, the last patient's up to the end of the file. Whoever
// loads a file owns it: a pass, a window or a command reads its own and nobody else's.
class ClaimFile {
public:
    // No line and no patient.
    ClaimFile() = default;
    // Reads the whole file as bytes and indexes it. Raises ClaimFileError.
    static ClaimFile Load(const std::string& path);
    // The same from bytes as a file would hold them; `path` serves the messages only.
    static ClaimFile FromBytes(std::string bytes, std::string path = {});

    const std::string& Path() const { return path_; }
    // Whether the file was UTF-8 and was read converted to Shift_JIS: the user is told, since
    // the file is not as the claims system writes it.
    bool FromUtf8() const { return fromUtf8_; }
    const TextLines& Lines() const { return lines_; }

    int PatientCount() const { return static_cast<int>(patientLines_.size()); }
    // Position 4 of patient i's RE line, a view into the loaded bytes. Raises std::out_of_range
    // for an index outside 0 .. PatientCount() - 1, as FirstLine and EndLine do.
    std::string_view PatientName(int index) const;
    // Patient i's RE line, and the line after its last record line.
    std::size_t FirstLine(int index) const;
    std::size_t EndLine(int index) const;

    // "<lines>行<patients>人分".
    std::string SummaryText() const;
    // Position 6 of the header record on line 0 (empty for an empty file).
    std::string TitleField() const;

private:
    ClaimFile(TextLines lines, std::string path, bool fromUtf8);
    std::size_t Checked(int index) const;

    TextLines lines_;
    std::string path_;
    bool fromUtf8_ = false;
    std::vector<std::uint32_t> patientLines_; // the RE line of every patient
};

// Raises NoPatientsError for a file without any patient.
void RequirePatients(const ClaimFile& file);

// The text at position `position` of a record line, as SplitAtCommas would give it, as a view.
std::string_view FieldAt(std::string_view line, std::size_t position);

// The file's IR record (its header, the first before any patient), or "" when it has none.
std::string_view HeaderRecord(const ClaimFile& file);
// Whom the file's claims go to, as IR position 1 says (Shift_JIS): "社保" for 1 (the social
// insurance fund), "国保" for 2 (the national health insurance federation), else "".
std::string PayerWord(const ClaimFile& file);

// What kind of claims a file holds, as its header says. The check reads medical (医科) claims
// only: a dental or a pharmacy file records its items in records of its own, so every patient
// of it would be "○" with nothing read.
struct ClaimFileKind {
    bool medical = true;
    // Messages only, UTF-8: the kind in English and in Japanese, and where the header says it.
    std::string english, japanese; // "dental", "歯科"
    std::string evidence, evidenceJa; // "fee table 3 in its IR record", "IR レコードの点数表 3"
};
// From the records before the first patient: an IR record's fee table (position 3) 3 is dental,
// 4 pharmacy, any other but 1 a kind this program does not know; a YK record (a pharmacy's
// header) is pharmacy. A header that says nothing (no IR record, an empty fee table) is taken
// for medical, as files were before the kind was read.
ClaimFileKind KindOf(const ClaimFile& file);

// A claim file whose header says it holds no medical claims.
class NotMedicalClaimFile : public std::runtime_error {
public:
    NotMedicalClaimFile(std::string path, ClaimFileKind kind);
    const std::string& path() const { return path_; }
    const ClaimFileKind& kind() const { return kind_; }

private:
    std::string path_;
    ClaimFileKind kind_;
};
// Raises NotMedicalClaimFile unless the file holds medical claims; callers ask before any work,
// so that nothing is written for a file that cannot be checked.
void RequireMedicalClaims(const ClaimFile& file);
