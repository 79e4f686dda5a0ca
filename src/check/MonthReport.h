#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "claim/Claim.h"
#include "claim/ClaimFile.h"

class CandidateFinder;
class Lookups;

// What goes on paper, as lines laid out in bytes of Shift_JIS like the lists of the windows
// (a full-width character two half-width cells): a title, the lines under it that say where
// the paper comes from (on every page), then sections of lines under their headings. Where the
// pages break is the painter's to decide, which alone knows their height; a section says what
// must stay together.
struct PrintedSection {
    std::string heading;
    std::vector<std::string> lines;
    // The lines (indices into `lines`) that a hand writes on: they get a line's room above them,
    // and stay on the page of the line before them.
    std::set<std::size_t> writingLines = {};
    // The lines that carry on the line before them (the rest of a name too long for its column):
    // they stay on its page.
    std::set<std::size_t> continuationLines = {};
    // A block read as one (a patient's): it starts on the next page when it does not fit on what
    // is left of this one.
    bool keepWhole = false;
    // What heads each further page of a section that goes on over more than one; nothing when
    // empty.
    std::string continued = {};
};
struct Printout {
    std::string title;
    std::vector<std::string> header;
    std::vector<PrintedSection> sections;
};

// The month's report of a claim file, "病名もれ一覧": under its header (the file, the clinic and
// its code from the IR record with the payer, the months of treatment and of the claim, the
// day of printing, the verdict counts) one section per "病名もれ" patient, in file order, kept
// whole on its page and headed again with "（続き）" on each page it goes on to: the claim's
// diseases (named whole as the view names them, start, outcome), or a line saying it has none,
// then every item no disease backs (kind, code, name as the view shows it, points, count; a
// number the claim leaves empty stays blank), each followed by a line for the doctor to write
// the disease to add on. A name longer than its column goes on in that column on the lines
// under it. Then one section naming the patients that were not checked ("対象外") with the
// record types that kept them from a verdict. A month without a "病名もれ" patient says so. A
// code the master lacks is said in words with the code, where the view shows what the lookups
// give ("医薬品エラー620009002", a disease's bare code).
class MonthReport {
public:
    // `printDate` is the day of printing, YYYYMMDD.
    MonthReport(const ClaimFile& file, std::string_view printDate);
    // Patient `index` as the view reads it: names looked up, checked. Patients come in file
    // order.
    void Add(int index, const Claim& claim);
    Printout Finish() const;
    // Each item's writing line names the diseases that would back it: "追加する病名（候補）：
    // 急性上気道炎・頭痛　____"; without a finder, "追加する病名：____" alone.
    void OfferCandidates(CandidateFinder& candidates) { candidates_ = &candidates; }

private:
    const ClaimFile& file_;
    std::string printDate_;
    int clean_ = 0;
    std::string firstMonth_, lastMonth_; // YYYYMM of the patients' treatment
    std::vector<PrintedSection> unbacked_;
    std::vector<std::string> notChecked_;
    CandidateFinder* candidates_ = nullptr;
};

// The report of the whole file: every patient read as the view reads it (names looked up,
// checked, derived links stored), in one pass of the lookups; `checked` hears each patient's
// claim. Raises what the check raises.
Printout MonthReportOf(const ClaimFile& file, Lookups& lookups, std::string_view printDate,
                       const std::function<void(int index, const Claim& claim)>& checked = {});

// A claim file that was not checked, and why, in the words said of it elsewhere (UTF-8).
struct RefusedFile {
    std::string path, reason;
};
// Puts the files that were not checked at the head of a report of several files, so that its
// first page says in Japanese which of the month's files it leaves out, each with its reason
// as given.
void NoteRefusedFiles(Printout& first, const std::vector<RefusedFile>& refused);

// The lines under the title of one patient's printout: the file (its path, UTF-8), the month
// of treatment, the day of printing (YYYYMMDD).
std::vector<std::string> PatientPrintHeader(const std::string& path, const Claim& claim,
                                            std::string_view printDate);

// A file name for one patient's printout: the chart number and the month of treatment,
// "00123_202410.pdf"; characters that do not belong in a file name become "_", and what the
// claim does not give is left out.
std::string PatientPdfName(const Claim& claim);
