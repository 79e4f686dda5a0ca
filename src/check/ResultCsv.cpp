#include "ResultCsv.h"

#include "check/Candidates.h"
#include "check/Check.h"
#include "check/Lookups.h"
#include "common/Sjis.h"

namespace {

bool MustQuote(std::string_view text) { return text.find_first_of(",\"\r\n") != text.npos; }

// Rows written field by field as they are made: a name may be as long as its line, and neither
// it nor the whole text is held a second time.
class Rows {
public:
    explicit Rows(const CsvSink& write) : write_(write) {}
    // A field of the program's own words, UTF-8.
    Rows& Utf8(std::string_view text) {
        Separate();
        write_(CsvField(text));
        return *this;
    }
    // A field of the claim or the masters, Shift_JIS: a comma, a quote, CR and LF are the same
    // bytes in both and never part of a double-byte character, so the quoting is decided here.
    Rows& Sjis(std::string_view text) {
        Separate();
        const bool quote = MustQuote(text);
        if (quote)
            write_("\"");
        SjisToUtf8Pieces(text, [&](std::string_view utf8) {
            if (!quote)
                return write_(utf8);
            for (std::size_t q; (q = utf8.find('"')) != utf8.npos;) {
                write_(utf8.substr(0, q + 1));
                write_("\"");
                utf8.remove_prefix(q + 1);
            }
            write_(utf8);
        });
        if (quote)
            write_("\"");
        return *this;
    }
    // A number of the claim as it stands; "." is the list's stand-in for an empty field.
    Rows& Number(const std::string& value) { return Sjis(value == "." ? "" : value); }
    void End() {
        write_("\r\n");
        first_ = true;
    }

private:
    void Separate() {
        if (!first_)
            write_(",");
        first_ = false;
    }
    const CsvSink& write_;
    bool first_ = true;
};

} // namespace

std::string CsvField(std::string_view text) {
    if (!MustQuote(text))
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void WriteResultCsv(const ClaimFile& file, Lookups& lookups, const CsvSink& write,
                    const std::function<void(int index, const Claim& claim)>& checked) {
    write("\xEF\xBB\xBF");
    Rows rows(write);
    for (const char* title :
         {"カルテ番号", "氏名", "判定", "種別", "コード", "名称", "点数", "回数", "候補病名"})
        rows.Utf8(title);
    rows.End();
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
    CandidateFinder candidates(lookups, {&file}, CandidateFinder::Reads::OnePass);
    for (int p = 0; p < file.PatientCount(); ++p) {
        const Claim c = ReadPatientForView(file, p, lookups);
        if (checked)
            checked(p, c);
        const auto patient = [&](const char* verdict) -> Rows& {
            return rows.Sjis(c.chartNo).Sjis(c.patientName).Utf8(verdict);
        };
        switch (VerdictOf(c)) {
        case Verdict::Clean:
            patient("○").Utf8("").Utf8("").Utf8("").Utf8("").Utf8("").Utf8("").End();
            continue;
        case Verdict::NotChecked: {
            std::string types;
            for (const std::string& type : c.unreadRecordTypes)
                types += (types.empty() ? "" : " ") + type;
            patient("対象外").Sjis(types).Utf8("").Utf8("").Utf8("").Utf8("").Utf8("").End();
            continue;
        }
        case Verdict::Unbacked:
            break;
        }
        const CandidateFinder::OfClaim found = candidates.Of(c);
        for (const ItemKind kind : kItemKinds)
            for (std::size_t n = 0; n < c.Items(kind).size(); ++n)
                if (const ClaimItem& item = c.Items(kind)[n]; item.unbacked) {
                    patient("病名もれ")
                        .Utf8(RecordType(kind))
                        .Sjis(item.code)
                        .Sjis(item.name + ItemMarks(item));
                    rows.Number(item.points)
                        .Number(item.count)
                        .Sjis(CandidateCodesAndNames(found.For(kind, n)))
                        .End();
                }
    }
    pass.Finish();
}

std::string ResultCsv(const ClaimFile& file, Lookups& lookups,
                      const std::function<void(int index, const Claim& claim)>& checked) {
    std::string text;
    WriteResultCsv(
        file, lookups, [&](std::string_view piece) { text += piece; }, checked);
    return text;
}
