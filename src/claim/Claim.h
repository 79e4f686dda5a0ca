#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "claim/ClaimFile.h"

// One patient's claim, interpreted: texts as they stand in the claim file (Shift_JIS) or as
// words, and one record per disease and per item. Names are empty until the lookups fill them;
// the check fills the items' flags.

// The items a disease must back, in the order the check takes them.
enum class ItemKind { Procedure, Drug, Material };
inline constexpr ItemKind kItemKinds[] = {ItemKind::Procedure, ItemKind::Drug, ItemKind::Material};
// The record type of a kind of item in the claim file: "SI", "IY" or "TO".
const char* RecordType(ItemKind kind);

// The code of a disease the master has no code for: the claim writes its name out instead.
inline constexpr const char* kUncodedDisease = "0000999";

// A modifier (修飾語) of a disease name, such as "右側" or "の疑い".
struct Modifier {
    std::string code; // four digits of SY 4
    // From the modifier master, or "（修飾語<code>）" when the master lacks the code; empty
    // without a modifier master, and the name then shows as it did before modifiers were read.
    std::string name;
};
// Whether the modifier follows the name (codes 8000-8999, "の疑い" among them) instead of
// preceding it.
bool IsSuffixModifier(const std::string& code);
// SY 4 cut into its 4-digit codes, in the claim's order. A shorter rest of a malformed field is
// kept as a code of its own, so that it shows rather than vanishes.
std::vector<Modifier> SplitModifiers(std::string_view field);

struct Disease {
    std::string code;    // SY 1
    std::string start;   // era date of SY 2
    std::string outcome; // outcome word of SY 3
    // From the disease master: the base name, which the check searches indications for and the
    // learned links store. What the doctor wrote whole is ShownName.
    std::string name;
    std::vector<Modifier> modifiers = {}; // SY 4
    std::string writtenName = {};         // SY 5: the name of an uncoded disease as written
};

// Whether the disease is written as suspected: a modifier "の疑い" (8002) or "疑似症" (8008), the
// two suspicion modifiers of the modifier master.
bool IsSuspected(const Disease& disease);

// The disease as the claim names it: the prefix modifiers, the base name, the suffix modifiers,
// each in the claim's order; an uncoded disease with a written name as its base name followed
// by that name in full-width brackets ("例外コード（腰部挫傷の疑い）").
std::string ShownName(const Disease& disease);

// The verdict of one patient: every item backed, at least one not, or a claim that holds records
// carrying points that the check does not read, so that it cannot vouch for the claim.
enum class Verdict { Clean, Unbacked, NotChecked };
// "○", "病名もれ" or "対象外" (Shift_JIS).
const std::string& VerdictWord(Verdict verdict);

struct ClaimItem {
    std::string code;      // SI/IY/TO 3
    std::string amount;    // IY 4; empty for the other kinds
    std::string points;    // 5: "." where a procedure's or drug's field is empty
    std::string count;     // 6: likewise
    std::string name;      // from the item's master
    bool unbacked = false; // no disease backs it, as the last check found
    // An addition whose base is on the same claim: it is backed when its base is, and shows
    // FollowsBaseMark.
    bool followsBase = false;
    // Unbacked although a link of a suspected disease of the claim names it: such a disease backs
    // tests and imaging only. Shows SuspectedOnlyMark.
    bool suspectedOnly = false;
    // A drug backed by what was taught for the same drug of another maker: that drug's name, as
    // SameDrugMark shows it; empty otherwise.
    std::string sameDrugAs = {};
    // 診療識別 (position 1: "60" 検査・病理, "70" 画像診断, …), as written on the line or, where
    // the line leaves it empty, on the item or comment line above it.
    std::string section = {};
    // The points unit the line belongs to, counted from 0 over the claim's item lines in file
    // order: the lines up to and including the next one that carries points.
    int unit = 0;
};

// Whether the item is charged as a test, pathology or imaging (診療識別 60 or 70): what a suspected
// disease may back.
bool ChargedAsTest(const ClaimItem& item);

// "（基本項目に従う）" (Shift_JIS): beside an item that follows its base, in the view, the CSV and
// the report alike.
const std::string& FollowsBaseMark();
// "（疑い病名のみ）" (Shift_JIS): beside an item that only suspected diseases name.
const std::string& SuspectedOnlyMark();
// "（同一成分：<name>）" (Shift_JIS): beside a drug that the teaching of the same drug of another
// maker backs.
std::string SameDrugMark(const std::string& otherDrugName);
// The marks an item shows after its name or its count, in the view, the CSV and the report
// alike: FollowsBaseMark, SuspectedOnlyMark, SameDrugMark, as they apply.
std::string ItemMarks(const ClaimItem& item);

struct Claim {
    std::string treatDate;   // era date of RE 3 with day 00
    std::string treatMonth;  // RE 3 as written: YYYYMM, or GYYMM in older files
    std::string patientName; // RE 4
    std::string birthDate;   // era date of RE 6
    std::string chartNo;     // RE 13
    // HO 4 and 5; from the first KO record when there is no HO (a claim paid by public funds
    // only).
    std::string realDays;
    std::string totalPoints;

    std::vector<Disease> diseases;
    std::vector<ClaimItem> procedures, drugs, materials;
    // The record types of the claim that the check does not read and that may carry points (a
    // DPC claim's CD or GT, a dental claim's SS, a type written wrongly), each once, in the order
    // met, as ShownRecordType shows them.
    std::vector<std::string> unreadRecordTypes;
    // Whether every disease carries its master's name: the check looks them up itself, once,
    // when a drug needs its indication searched and they are not.
    bool diseaseNamesKnown = false;

    std::vector<ClaimItem>& Items(ItemKind kind);
    const std::vector<ClaimItem>& Items(ItemKind kind) const;
    // The items no disease backs, as the last check found.
    int UnbackedCount() const;
};

// "対象外" whenever the claim has unread record types, whatever its items; otherwise as the last
// check found.
Verdict VerdictOf(const Claim& claim);

// Whether a record of this type keeps a claim from a verdict: any type that the check does not
// read and that is not known to be without points of its own. Known without: IR RE HO KO KH SN
// JD MF CO SJ TI TS GO (HO and KO carry the totals of the items); read: SY SI IY TO. A type
// written wrongly ("si", " SI", "SIX", an empty one before a comma) is none of these: the line
// may be an item that the check cannot see. Only a line that is no record at all (an empty
// line, the end-of-file byte 0x1A) has no type to ask about.
bool UnreadRecordWithPoints(std::string_view type);

// A record type as the messages, the CSV and the report show it: a well-formed one (two
// upper-case letters or digits) bare, CD; any other in double quotes as written, "si", " SI",
// "" for an empty one, with each byte that is no printable character and each quote and
// backslash written \xHH, cut after its first kShownTypeBytes bytes (between characters) with
// "..." after the quotes.
inline constexpr std::size_t kShownTypeBytes = 16;
std::string ShownRecordType(std::string_view type);

// The outcome word of an SY record's outcome code.
std::string OutcomeWord(const std::string& code);

// Patient `index` of the file: its RE line, then its records up to the next patient's RE line
// (the last patient's up to the end of the file); a GO record ends them earlier. Raises
// std::out_of_range for an index outside 0 .. patients - 1.
Claim InterpretPatient(const ClaimFile& file, int index);
