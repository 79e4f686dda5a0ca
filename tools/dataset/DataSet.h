#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Builds the four database files from a readable text:
//
//   [iyakuhin]                      one section per table; the table decides the file
//   620000001 | ロキソニン錠６０ｍｇ   fields separated by "|", blanks around them dropped
//   [brain]
//   620000001IY-8830052SY | ロキソニン錠６０ｍｇ | 腰痛症
//   # a comment; \N stands for NULL
//
// Masters take "code | name" and get the columns c1 … c6 of the official master layout (the
// name in c5, for diseases in c6). brain: key | item name | disease name; musi: key | name;
// spine: drug code | indication; Auto: key | drug | disease | score; CountIY: drug | count.
// Every file is created with all its tables, rows or not, and no index; but the modifier master
// (syuusyokugo: code | name, in c1 … c7, the name in c7), which a folder may lack, is made only
// when the text gives it rows, and then with its index, as an import makes it.
// Raises DataSetError naming the line of a malformed text.
class DataSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void BuildDataSet(const std::filesystem::path& dir, std::string_view text);

// A claim file's bytes from UTF-8 lines: converted to Shift_JIS, every line ended by CR LF.
std::string ClaimBytes(std::string_view utf8Lines);
