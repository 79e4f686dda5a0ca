#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "claim/Claim.h"
#include "claim/ClaimFile.h"

class Lookups;

// The result of a claim file for a spreadsheet: UTF-8 with a byte-order mark (so that a
// spreadsheet reads the Japanese), CR LF line ends, a header, then in file order one row per
// unbacked procedure, drug or material (chart number, patient name, "病名もれ", kind SI/IY/TO,
// code, name, points, count, and last 候補病名: the diseases that would back it, code and name,
// CandidateCodesAndNames), one row per patient without any (chart number, name, "○",
// the rest empty) and one per patient that was not checked (chart number, name, "対象外", the
// record types it holds that the check does not read, the rest empty). Names are as the
// individual view shows them, numbers whole and empty where the claim has none. Every patient is
// read afresh as the view reads it (names looked up, checked, derived links stored), in one pass
// of the lookups; `checked` hears each patient's claim. Raises what the check raises.
std::string ResultCsv(const ClaimFile& file, Lookups& lookups,
                      const std::function<void(int index, const Claim& claim)>& checked = {});
// The same text handed to `write` piece by piece as it is made, never held whole: a file whose
// names are as long as its lines takes no more memory than its check.
using CsvSink = std::function<void(std::string_view)>;
void WriteResultCsv(const ClaimFile& file, Lookups& lookups, const CsvSink& write,
                    const std::function<void(int index, const Claim& claim)>& checked = {});

// One field: quoted, its quotes doubled, when it holds a comma, a quote, CR or LF.
std::string CsvField(std::string_view text);
