#pragma once

#include <string>
#include <string_view>

// The era date of a claim date: era word, two-digit year, 年, month, 月, day, 日 (Shift_JIS).
// Era dates GYYMMDD take their era from the code G (1 明治 … 5 令和); any other code gives
// "データエラー" + the input + "!" before the digits. Western dates YYYYMMDD (1868 onwards),
// which claim files of the current record conditions carry, get the era of their day; a day
// of 00 takes the era of the month's first day.
std::string Nengou(std::string_view date);
