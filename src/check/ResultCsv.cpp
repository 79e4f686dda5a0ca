#include "ResultCsv.h"

#include "check/ReceCore.h"
#include "common/Sjis.h"

namespace {

// A number of the claim as it stands; "." is the list's stand-in for an empty field.
std::string Number(const std::string& value) { return value == "." ? "" : SjisToUtf8(value); }

const std::string& At(const std::vector<std::string>& list, size_t i) {
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

class Rows {
public:
    void Add(std::initializer_list<std::string> fields) {
        bool first = true;
        for (const std::string& f : fields) {
            if (!first)
                text += ',';
            text += CsvField(f);
            first = false;
        }
        text += "\r\n";
    }
    std::string text = "\xEF\xBB\xBF";
};

} // namespace

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ResultCsv(ReceCore& core, const std::function<void(int index, int unbacked)>& checked) {
    Rows rows;
    rows.Add({"カルテ番号", "氏名", "判定", "種別", "コード", "名称", "点数", "回数"});
    ReadBatch batch(core.Db());
    for (int p = 0; p < core.File().PatientCount(); ++p) {
        const int unbacked = core.ReadPatientForView(p);
        if (checked)
            checked(p, unbacked);
        const CurrentClaim& c = core.Claim();
        const std::string chart = SjisToUtf8(c.ChartNo);
        const std::string name = SjisToUtf8(c.PatientName);
        if (unbacked <= 0) {
            rows.Add({chart, name, "○", "", "", "", "", ""});
            continue;
        }
        const auto items = [&](const char* kind, const std::vector<std::string>& codes,
                               const std::vector<std::string>& names,
                               const std::vector<std::string>& points,
                               const std::vector<std::string>& counts, const TInt32List& missing) {
            for (size_t i = 0; i < codes.size(); ++i)
                if (static_cast<int>(i) < missing.Count() && missing[static_cast<int>(i)] == 1)
                    rows.Add({chart, name, "病名もれ", kind, SjisToUtf8(codes[i]),
                              SjisToUtf8(At(names, i)), Number(At(points, i)),
                              Number(At(counts, i))});
        };
        items("SI", c.SiCodes, c.SiNames, c.SiPoints, c.SiCounts, c.SiMissing);
        items("IY", c.IyCodes, c.IyNames, c.IyPoints, c.IyCounts, c.IyMissing);
        items("TO", c.ToCodes, c.ToNames, c.ToPoints, c.ToCounts, c.ToMissing);
    }
    return rows.text;
}
