#pragma once

#include <functional>
#include <string>
#include <string_view>

class ClaimFile;

// Finding a patient of a claim file by what a clerk types: a chart number or part of a name.
// Texts are Shift_JIS.

// The text as the search compares it, character by character: blanks (half- and full-width)
// left out, full-width letters and digits as ASCII, letters in lower case, hiragana and
// half-width katakana as full-width katakana (a half-width kana and its "ﾞ" or "ﾟ" as the one
// voiced character, "ｶﾞ" as "ガ"); every other character as it is.
std::string SearchForm(std::string_view text);

// Whether the text, in SearchForm, holds the query, given in SearchForm, from the start of one
// of its characters (never across two). An empty query is held by every text.
bool HoldsQuery(std::string_view text, std::string_view queryForm);

// Whether a patient answers the query: its chart number begins with the query (leading zeros
// aside on both: "123" finds 00123), or its name or the katakana of its name holds it, compared
// in SearchForm and whole characters only (a query never matches across two characters). A
// query of blanks only answers nothing.
bool PatientMatches(std::string_view query, std::string_view chartNo, std::string_view name,
                    std::string_view kanaName);

// The first patient of the file that answers the query and that `shown` lets through, from
// `from` on in the direction of `step` (1 or -1) and round the end of the file: `from` itself
// first (a query typed further keeps the patient it found), then the next ones. `from` -1
// starts at the first patient going forward, at the last going back. -1 when none answers.
int FindPatient(const ClaimFile& file, std::string_view query, int from, int step,
                const std::function<bool(int index)>& shown);
