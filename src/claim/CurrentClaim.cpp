/*
 * Reads one patient's records into a CurrentClaim. InterpretRece resets the claim, takes the texts
 * of the RE line and then sorts the following lines by record type. Each record adds one entry to
 * every list filled for its type, even for an empty field, so that one position means the same
 * record across those lists. The ClaimIndex must have been through ListUp with its present lines.
 */
#include "CurrentClaim.h"

#include <stdexcept>

#include "claim/ClaimFile.h"
#include "claim/Nengou.h"
#include "common/Sjis.h"

void CurrentClaim::InitGrobalVar() {
    for (std::string* text :
         {&TreatDateText, &PatientName, &BirthDateText, &ChartNo, &RealDays, &TotalPoints})
        text->clear();
    for (std::vector<std::string>* list :
         {&SyCodes, &SyStartText, &SyOutcome, &SiCodes, &SiPoints, &SiCounts, &IyCodes, &IyAmounts,
          &IyPoints, &IyCounts, &ToCodes, &ToPoints, &ToCounts})
        list->clear();
}

std::string OutcomeWord(const std::string& code) {
    if (code == "1")
        return SJIS("継続");
    if (code == "2")
        return SJIS("治癒");
    if (code == "3")
        return SJIS("死亡");
    if (code == "4")
        return SJIS("中止");
    // The comparison is exact, so an empty code or "01" ends here.
    return SJIS("データエラー");
}

namespace {

std::string DotIfEmpty(const std::string& field) { return field.empty() ? "." : field; }

} // namespace

void InterpretRece(const ClaimIndex& file, int index, CurrentClaim& claim) {
    // The reset comes before the range check: after a bad index the claim's texts are empty, not
    // the previous patient's.
    claim.InitGrobalVar();
    if (index < 0 || index >= file.PatientCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");

    const int first = file.PatientLineIndex.Get(index);
    // The next patient's RE line bounds a patient's records; the last patient's run through the
    // file's last line, so a file cut off before its GO record still has every record read.
    const bool last = index + 1 == file.PatientCount();
    const int bound = file.PatientLineIndex.Get(index + 1) + (last ? 1 : 0);
    FieldArray f;
    Explode(",", file.FileLines[static_cast<size_t>(first)], f);
    // The month has no day, so "202404" is passed as "20240400".
    claim.TreatDateText = Nengou(f[3] + "00");
    claim.PatientName = f[4];
    claim.BirthDateText = Nengou(f[6]);
    claim.ChartNo = f[13];

    for (int n = first + 1; n < bound; ++n) {
        Explode(",", file.FileLines[static_cast<size_t>(n)], f);
        const std::string& type = f[0];
        if (type == "RE" || type == "GO")
            break;
        if (type == "HO") {
            // A later HO record replaces the values of an earlier one.
            claim.RealDays = f[4];
            claim.TotalPoints = f[5];
        } else if (type == "SY") {
            claim.SyCodes.push_back(f[1]);
            claim.SyStartText.push_back(Nengou(f[2]));
            claim.SyOutcome.push_back(OutcomeWord(f[3]));
        } else if (type == "SI") {
            claim.SiCodes.push_back(f[3]);
            claim.SiPoints.push_back(DotIfEmpty(f[5]));
            claim.SiCounts.push_back(DotIfEmpty(f[6]));
        } else if (type == "IY") {
            claim.IyCodes.push_back(f[3]);
            claim.IyAmounts.push_back(f[4]);
            claim.IyPoints.push_back(DotIfEmpty(f[5]));
            claim.IyCounts.push_back(DotIfEmpty(f[6]));
        } else if (type == "TO") {
            // Unlike SI and IY, empty points and counts stay empty here instead of becoming ".".
            claim.ToCodes.push_back(f[3]);
            claim.ToPoints.push_back(f[5]);
            claim.ToCounts.push_back(f[6]);
        }
    }
}
