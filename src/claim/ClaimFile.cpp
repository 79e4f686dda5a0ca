/*
 * Turns the bytes of a claim file into lines and a patient index, and answers questions about its
 * header from them. Load reads the bytes; FromBytes converts UTF-8 first and splits afterwards,
 * since the line starts are offsets into the converted bytes; the constructor then notes the lines
 * that open a patient. HeaderRecord and KindOf look no further than the first of these. Loading
 * accepts a file without patients or with other than medical claims: RequirePatients and
 * RequireMedicalClaims refuse them when a caller asks.
 */
#include "ClaimFile.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "common/FileBytes.h"
#include "common/Sjis.h"

void SplitAtCommas(std::string_view line, FieldArray& fields) {
    // A caller may reuse one array for many lines; a shorter line must not leave the fields of a
    // longer one behind.
    for (auto& f : fields)
        f.clear();
    // The line is treated as if a comma followed it; the last comma closes the last field and
    // adds none of its own.
    size_t pos = 0;
    // The bound lets start equal line.size() once, so "SI,," yields the empty fields 1 and 2, and
    // an empty line yields one empty field.
    for (size_t start = 0; start < line.size() + 1 && pos < fields.size(); ++pos) {
        size_t end = line.find(',', start);
        if (end == std::string_view::npos)
            end = line.size();
        fields[pos].assign(line.substr(start, end - start));
        start = end + 1;
        if (start > line.size())
            break;
    }
}

FieldArray SplitAtCommas(std::string_view line) {
    FieldArray fields;
    SplitAtCommas(line, fields);
    return fields;
}

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Calls f with the first byte of every line.
template <class F> void ForEachLineStart(std::string_view bytes, F&& f) {
    // For "A\r\nB\n\nC" f gets 0, 3, 5 and 6; the 5 is the empty line.
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!IsLineEnd(bytes[i]))
            continue;
        f(start);
        // CR LF is one line end: without this step its LF would count as a further, empty line.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Reached with bytes left only when the last line has no line end of its own.
    if (start < bytes.size())
        f(start);
}

} // namespace

std::string_view TextLines::operator[](std::size_t n) const {
    const std::size_t begin = starts_[n];
    // The entry after the last line is the size of the bytes, so n + 1 is valid for the last line
    // too.
    std::size_t end = starts_[n + 1];
    if (end > begin && IsLineEnd(bytes_[end - 1])) {
        --end;
        if (bytes_[end] == '\n' && end > begin && bytes_[end - 1] == '\r')
            --end;
    }
    return std::string_view(bytes_).substr(begin, end - begin);
}

TextLines SplitLines(std::string bytes) {
    // Starts are kept in 32 bits, and the size itself is stored as the closing entry, so it has to
    // fit as well.
    if (bytes.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("it is 4 GiB or larger");
    TextLines lines;
    // Counted first, so that the list of starts is allocated once, at its size.
    std::size_t count = 0;
    ForEachLineStart(bytes, [&](std::size_t) { ++count; });
    lines.starts_.reserve(count + 1);
    ForEachLineStart(bytes, [&](std::size_t start) {
        lines.starts_.push_back(static_cast<std::uint32_t>(start));
    });
    // An empty file gets no closing entry: size() takes an empty list as 0 lines and otherwise
    // subtracts this entry.
    if (count > 0)
        lines.starts_.push_back(static_cast<std::uint32_t>(bytes.size()));
    // The starts are offsets, not pointers, so they stay right wherever the move puts the
    // characters.
    lines.bytes_ = std::move(bytes);
    return lines;
}

bool ConvertUtf8Claim(std::string& bytes) {
    // ASCII bytes would also pass the UTF-8 test below. Empty input counts as ASCII and is left
    // alone.
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    // A real Shift_JIS claim with any Japanese in it is practically never well-formed UTF-8.
    if (ascii || !IsWellFormedUtf8(bytes))
        return false;
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The view still points into bytes here; the conversion is evaluated before the assignment
    // replaces them.
    bytes = Utf8ToSjis(text);
    return true;
}

std::string_view FieldAt(std::string_view line, std::size_t position) {
    // SplitAtCommas drops fields beyond the last position, so they read as empty here too, even
    // where the line holds them.
    if (position >= static_cast<std::size_t>(kFieldCount))
        return {};
    std::size_t start = 0;
    for (std::size_t p = 0; p < position; ++p) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos)
            return {};
        start = comma + 1;
    }
    // Without a further comma find gives npos, the largest value, and min turns it into the line's
    // end. After a trailing comma start equals the size, which substr accepts.
    const std::size_t end = std::min(line.find(',', start), line.size());
    return line.substr(start, end - start);
}

ClaimFile::ClaimFile(TextLines lines, std::string path, bool fromUtf8)
    : lines_(std::move(lines)), path_(std::move(path)), fromUtf8_(fromUtf8) {
    // With this limit the patient count, which cannot exceed the line count, fits the int of
    // PatientCount.
    if (lines_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw ClaimFileError(path_, "it has too many lines");
    for (std::size_t n = 0; n < lines_.size(); ++n) {
        const std::string_view line = lines_[n];
        // The comma keeps out longer types that merely begin with RE; a bare "RE" is a patient
        // with an empty name. The line numbers are added in rising order, which EndLine relies on.
        if (line.starts_with("RE,") || line == "RE")
            patientLines_.push_back(static_cast<std::uint32_t>(n));
    }
}

ClaimFile ClaimFile::FromBytes(std::string bytes, std::string path) {
    const bool fromUtf8 = ConvertUtf8Claim(bytes);
    try {
        // The path is copied, not moved, because the handler below still needs it.
        return ClaimFile(SplitLines(std::move(bytes)), path, fromUtf8);
    } catch (const std::length_error& e) {
        throw ClaimFileError(path, e.what());
    }
}

ClaimFile ClaimFile::Load(const std::string& path) {
    try {
        return FromBytes(ReadWholeFile(path), path);
    } catch (const FileReadError& e) {
        throw ClaimFileError(path, e.what());
    }
}

std::size_t ClaimFile::Checked(int index) const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= PatientCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return static_cast<std::size_t>(index);
}

std::string_view ClaimFile::PatientName(int index) const {
    return FieldAt(lines_[patientLines_[Checked(index)]], 4);
}

std::size_t ClaimFile::FirstLine(int index) const { return patientLines_[Checked(index)]; }

std::size_t ClaimFile::EndLine(int index) const {
    const std::size_t i = Checked(index);
    return i + 1 < patientLines_.size() ? patientLines_[i + 1] : lines_.size();
}

void RequirePatients(const ClaimFile& file) {
    if (file.PatientCount() == 0)
        throw NoPatientsError(file.Path());
}

std::string ClaimFile::SummaryText() const {
    return std::to_string(lines_.size()) + SJIS("行") + std::to_string(patientLines_.size()) +
           SJIS("人分");
}

std::string ClaimFile::TitleField() const {
    if (lines_.empty())
        return {};
    return std::string(FieldAt(lines_[0], 6));
}

std::string_view HeaderRecord(const ClaimFile& file) {
    const TextLines& lines = file.Lines();
    // Without a patient every line is searched.
    const std::size_t header = file.PatientCount() > 0 ? file.FirstLine(0) : lines.size();
    for (std::size_t n = 0; n < header; ++n)
        if (FieldAt(lines[n], 0) == "IR")
            return lines[n];
    return {};
}

std::string PayerWord(const ClaimFile& file) {
    // Without an IR record the header is an empty view, its position 1 is empty too, and the
    // answer is "".
    const std::string_view payer = FieldAt(HeaderRecord(file), 1);
    if (payer == "1")
        return SJIS("社保");
    if (payer == "2")
        return SJIS("国保");
    return {};
}

ClaimFileKind KindOf(const ClaimFile& file) {
    const TextLines& lines = file.Lines();
    const std::size_t header = file.PatientCount() > 0 ? file.FirstLine(0) : lines.size();
    // The first YK or IR record decides; records after it are not looked at.
    for (std::size_t n = 0; n < header; ++n) {
        const std::string_view type = FieldAt(lines[n], 0);
        if (type == "YK")
            return {false, "pharmacy", "調剤", "its YK record", "YK レコード"};
        if (type != "IR")
            continue;
        const std::string_view table = FieldAt(lines[n], 3);
        if (table.empty() || table == "1")
            return {};
        // Bytes of the file reach a message: a few plain ASCII ones only.
        const bool plain = table.size() <= 8 && std::all_of(table.begin(), table.end(), [](char c) {
                               return c > ' ' && c < 0x7F;
                           });
        const std::string shown = plain ? std::string(table) : "?";
        // These words stand for a table with no name below: "5" is shown as "fee table 5". For 3
        // and 4 only the kind is replaced, and the evidence still gives the number.
        ClaimFileKind kind{false, "fee table " + shown, "点数表 " + shown,
                           "fee table " + shown + " in its IR record",
                           "IR レコードの点数表 " + shown};
        if (table == "3") {
            kind.english = "dental";
            kind.japanese = "歯科";
        } else if (table == "4") {
            kind.english = "pharmacy";
            kind.japanese = "調剤";
        }
        return kind;
    }
    return {};
}

// The base class is initialised before the members, so the message is built before path and kind
// are moved from.
NotMedicalClaimFile::NotMedicalClaimFile(std::string path, ClaimFileKind kind)
    : std::runtime_error("The file \"" + path + "\" is a " + kind.english + " (" + kind.japanese +
                         ") claim file (" + kind.evidence +
                         "): only medical (医科) claim files are checked, so nothing was done"),
      path_(std::move(path)), kind_(std::move(kind)) {}

void RequireMedicalClaims(const ClaimFile& file) {
    ClaimFileKind kind = KindOf(file);
    if (!kind.medical)
        throw NotMedicalClaimFile(file.Path(), std::move(kind));
}
