#include "Sjis.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <string>

namespace {

constexpr char kSubstitute = '?';

// One iconv handle per direction and thread: opening one costs more than a short conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; on a failure answers errno and leaves `in` at the failing
    // byte with everything before it appended to `out`.
    int Run(std::string_view& in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        while (!in.empty()) {
            char* src = const_cast<char*>(in.data());
            size_t srcLeft = in.size();
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int err = errno;
            out.append(buffer, static_cast<size_t>(dst - buffer));
            in.remove_prefix(in.size() - srcLeft);
            if (rc == static_cast<size_t>(-1) && err != E2BIG)
                return err;
        }
        return 0;
    }

private:
    iconv_t cd_;
};

Converter& FromSjis() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

Converter& ToSjis() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Length of the well-formed UTF-8 character of at most three bytes at the start of `s`, or 0.
size_t BmpCharLength(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        const unsigned char b1 = byte(1);
        if (b0 == 0xE0 && b1 < 0xA0)
            return 0; // overlong
        if (b0 == 0xED && b1 >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    return 0; // continuation byte, overlong lead, or a four-byte character
}

// Length of the well-formed four-byte UTF-8 character at the start of `s`, or 0.
size_t AstralCharLength(std::string_view s) {
    if (s.size() < 4)
        return 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0), b1 = byte(1);
    if (b0 < 0xF0 || b0 > 0xF4 || (byte(2) & 0xC0) != 0x80 || (byte(3) & 0xC0) != 0x80)
        return 0;
    if ((b1 & 0xC0) != 0x80 || (b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F))
        return 0; // overlong, or beyond U+10FFFF
    return 4;
}

} // namespace

size_t Utf8CharLength(std::string_view s) {
    if (s.empty())
        return 0;
    const size_t n = BmpCharLength(s);
    return n != 0 ? n : AstralCharLength(s);
}

bool IsWellFormedUtf8(std::string_view text) {
    while (!text.empty()) {
        const size_t n = Utf8CharLength(text);
        if (n == 0)
            return false;
        text.remove_prefix(n);
    }
    return true;
}

std::string SjisToUtf8(std::string_view sjis) {
    std::string out;
    out.reserve(sjis.size() * 3 / 2);
    while (FromSjis().Run(sjis, out) != 0) {
        out.push_back(kSubstitute);
        // An unassigned double-byte code counts as one character; a lead byte whose partner is
        // no trail byte leaves that partner to be read on its own.
        const bool pair = sjis.size() >= 2 && IsSjisLeadByte(static_cast<unsigned char>(sjis[0])) &&
                          IsTrailByte(static_cast<unsigned char>(sjis[1]));
        sjis.remove_prefix(pair ? 2 : 1);
    }
    return out;
}

void SjisToUtf8Pieces(std::string_view sjis, const std::function<void(std::string_view)>& sink) {
    constexpr std::size_t kPiece = 64 * 1024;
    while (!sjis.empty()) {
        // SjisToUtf8 reads a lead byte and a trail byte as one character, whether the pair is
        // assigned or not, and every other byte alone: a cut between two such is a cut between
        // characters.
        std::size_t end = 0;
        while (end < sjis.size() && end < kPiece) {
            const bool pair = end + 1 < sjis.size() &&
                              IsSjisLeadByte(static_cast<unsigned char>(sjis[end])) &&
                              IsTrailByte(static_cast<unsigned char>(sjis[end + 1]));
            end += pair ? 2 : 1;
        }
        sink(SjisToUtf8(sjis.substr(0, end)));
        sjis.remove_prefix(end);
    }
}

std::string Utf8ToSjis(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        // The longest run of characters of at most three bytes converts in one call; iconv
        // knows no CP932 form for anything longer.
        std::size_t run = 0;
        for (std::size_t n; run < utf8.size() && (n = BmpCharLength(utf8.substr(run))) != 0;)
            run += n;
        std::string_view bmp = utf8.substr(0, run);
        while (ToSjis().Run(bmp, out) != 0) {
            out.push_back(kSubstitute);
            bmp.remove_prefix(std::max<std::size_t>(1, BmpCharLength(bmp)));
        }
        utf8.remove_prefix(run);
        if (!utf8.empty()) {
            out.push_back(kSubstitute);
            utf8.remove_prefix(std::max<std::size_t>(1, AstralCharLength(utf8)));
        }
    }
    return out;
}

bool IsSjisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
