#pragma once

#include <string>
#include <string_view>

// The era date of a claim date: era word, two-digit year, 年, month, 月, day, 日 (Shift_JIS).
// Era dates GYYMMDD take their era from the code G (1 明治 … 5 令和); any other code gives
// "データエラー" + the input (its first 64 bytes and "…" when it is longer) + "!" before the
// digits. Western dates YYYYMMDD (1868 onwards), which claim files of the current record
// conditions carry, get the era of their day; a day of 00 takes the era of the month's first
// day.
std::string Nengou(std::string_view date);
// The era date of a claim month (YYYYMM, or GYYMM) with day 00, as Nengou gives it of the month
// followed by "00": the day a claim's treatment is dated.
std::string TreatmentDate(std::string_view month);

// A claim month (YYYYMM, or GYYMM with its era code) as era, two-digit year, 年, month, 月
// (Shift_JIS): "令和06年10月". What is no such month comes back as Nengou would write it.
std::string EraMonth(std::string_view month);
// A claim month as six western digits, "202410" for 202410 or 50610; "" for what is no month.
std::string WesternMonth(std::string_view month);
