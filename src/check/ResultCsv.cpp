#include "ResultCsv.h"

#include "check/Check.h"
#include "check/Lookups.h"
#include "common/Sjis.h"

namespace {

// A number of the claim as it stands; "." is the list's stand-in for an empty field.
std::string Number(const std::string& value) { return value == "." ? "" : SjisToUtf8(value); }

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

std::string ResultCsv(const ClaimFile& file, Lookups& lookups,
                      const std::function<void(int index, const Claim& claim)>& checked) {
    Rows rows;
    rows.Add({"カルテ番号", "氏名", "判定", "種別", "コード", "名称", "点数", "回数"});
    Lookups::Pass pass(lookups, Lookups::EstimatedLookups(file));
    for (int p = 0; p < file.PatientCount(); ++p) {
        const Claim c = ReadPatientForView(file, p, lookups);
        if (checked)
            checked(p, c);
        const std::string chart = SjisToUtf8(c.chartNo);
        const std::string name = SjisToUtf8(c.patientName);
        switch (VerdictOf(c)) {
        case Verdict::Clean:
            rows.Add({chart, name, "○", "", "", "", "", ""});
            continue;
        case Verdict::NotChecked: {
            std::string types;
            for (const std::string& type : c.unreadRecordTypes)
                types += (types.empty() ? "" : " ") + SjisToUtf8(type);
            rows.Add({chart, name, "対象外", types, "", "", "", ""});
            continue;
        }
        case Verdict::Unbacked:
            break;
        }
        for (const ItemKind kind : kItemKinds)
            for (const ClaimItem& item : c.Items(kind))
                if (item.unbacked)
                    rows.Add({chart, name, "病名もれ", RecordType(kind), SjisToUtf8(item.code),
                              SjisToUtf8(item.name), Number(item.points), Number(item.count)});
    }
    pass.Finish();
    return rows.text;
}
