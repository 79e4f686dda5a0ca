#pragma once

#include <string>
#include <string_view>

// Layout helpers for byte-laid list lines. All counts are bytes of Shift_JIS text, so a cut may
// leave the first byte of a double-byte character at the end.

// A name field: text followed by `spaces` blanks, cut to its first `keep` bytes.
std::string PadCutLeft(std::string_view text, std::size_t spaces, std::size_t keep);
// A name field that never cuts the name: text followed by blanks up to `width` bytes; the whole
// text, wider than the field, when it does not fit.
std::string NameField(std::string_view text, std::size_t width);
// The text with its ASCII letters in lower case (SQLite compares names so); other bytes stay.
std::string AsciiLower(std::string_view text);
// Whether the texts are equal when only ASCII letters fold: names are UTF-8, and their other bytes
// must stay as they are.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// A number field: `spaces` blanks followed by text, keeping its last `keep` bytes.
std::string PadCutRight(std::string_view text, std::size_t spaces, std::size_t keep);
// A number field that never cuts the number: PadCutRight when the text fits in `keep` bytes, so
// the field keeps its width; the whole text, wider than the field, when it does not.
std::string NumberField(std::string_view text, std::size_t spaces, std::size_t keep);
