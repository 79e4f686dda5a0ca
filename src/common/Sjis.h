#pragma once

#include <functional>
#include <string>
#include <string_view>

// Text in memory is Shift_JIS (code page 932); names in the database files, on the screen and in
// files of other programs are UTF-8. These functions are the only crossing between the two,
// through glibc iconv's "CP932" table, and the only UTF-8 rule of the program.
//
// The substitute in both directions is "?" (one byte, one half-width cell), so a substituted
// character never breaks the byte-laid columns more than the text already did, and nothing
// around it is lost.

// Bytes that form no CP932 character (a stray trail byte, an unassigned code, a lead byte cut
// off at the end of the text) each become "?"; the text around them converts as usual.
std::string SjisToUtf8(std::string_view sjis);
// The same, handed to `sink` in pieces of about 64 KiB cut between characters, so that a long
// text is never held a second time: the pieces joined are what SjisToUtf8 gives.
void SjisToUtf8Pieces(std::string_view sjis, const std::function<void(std::string_view)>& sink);

// Character by character: one without a CP932 form (a character of four bytes included)
// becomes "?", and so does each byte that is no part of a well-formed UTF-8 character.
std::string Utf8ToSjis(std::string_view utf8);

// Whether a byte begins a double-byte Shift_JIS character (0x81-0x9F, 0xE0-0xFC).
bool IsSjisLeadByte(unsigned char b);

// Well-formed UTF-8, characters of four bytes included: no overlong forms, no surrogates,
// nothing beyond U+10FFFF. What decides whether a file is UTF-8.
bool IsWellFormedUtf8(std::string_view text);
// The length of the well-formed UTF-8 character at the start of the text, or 0.
std::size_t Utf8CharLength(std::string_view text);

// A fixed text of the system written in UTF-8 source, held as Shift_JIS like every text in
// memory; converted once per place of use.
#define SJIS(utf8)                                                                                 \
    ([]() -> const std::string& {                                                                  \
        static const std::string converted = Utf8ToSjis(utf8);                                     \
        return converted;                                                                          \
    }())
