#pragma once

#include <string>
#include <string_view>

// Text in memory is Shift_JIS (code page 932); names in the database files and on the screen are
// UTF-8. These two functions are the only crossing between the two, through glibc iconv's
// "CP932" table.
//
// The substitute character in both directions is "?" (one byte, one half-width cell), so a
// substituted character never breaks the byte-laid columns more than the text already did.

// Bytes that form no CP932 character (a stray trail byte, an unassigned code, a lead byte cut
// off at the end of the text) each become "?"; the text around them converts as usual.
std::string SjisToUtf8(std::string_view sjis);

// A value that is not well-formed UTF-8, or that holds a character of four bytes, gives the
// empty text (the whole value). A character without a CP932 form becomes "?".
std::string Utf8ToSjis(std::string_view utf8);

// Well-formed UTF-8 with no character beyond three bytes: no overlong forms, no surrogates.
bool IsWellFormedBmpUtf8(std::string_view text);
// Well-formed UTF-8, characters of four bytes included.
bool IsWellFormedUtf8(std::string_view text);
// The length of the well-formed UTF-8 character at the start of the text, or 0.
std::size_t Utf8CharLength(std::string_view text);

// A whole text, such as a file, converted character by character: unlike Utf8ToSjis, a
// four-byte character becomes "?" like any other without a CP932 form, and the rest converts.
// Text that is not well-formed UTF-8 gives the empty text.
std::string Utf8TextToSjis(std::string_view utf8);

// A fixed text of the system written in UTF-8 source, held as Shift_JIS like every text in
// memory; converted once per place of use.
#define SJIS(utf8)                                                                                 \
    ([]() -> const std::string& {                                                                  \
        static const std::string converted = Utf8ToSjis(utf8);                                     \
        return converted;                                                                          \
    }())
