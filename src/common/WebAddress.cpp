/*
 * Builds the tail of a web search address from a Shift_JIS item name: the name is cut at its first
 * full-width space, recoded to EUC-JP and percent-encoded, in that order.
 */
#include "WebAddress.h"

std::string SjisPairToEuc(unsigned char lead, unsigned char trail) {
    // One lead byte covers two rows; a trail byte from 0x9F up belongs to the even row, a lower
    // one to the odd row before it. 0x82 0xA0 gives 0x24 0x22, and 0x83 0x41 gives 0x25 0x22.
    unsigned char j1 = static_cast<unsigned char>(2 * (lead < 0xA0 ? lead - 0x70 : lead - 0xB0));
    unsigned char j2;
    if (trail >= 0x9F) {
        j2 = static_cast<unsigned char>(trail - 0x7E);
    } else {
        --j1;
        // 0x7F is no trail byte, so the codes above it sit one further on and lose one more.
        j2 = static_cast<unsigned char>(trail <= 0x7F ? trail - 0x1F : trail - 0x20);
    }
    return {static_cast<char>(j1), static_cast<char>(j2)};
}

std::string SjisToEuc(std::string_view sjis) {
    std::string euc;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        const auto b = static_cast<unsigned char>(sjis[i]);
        if (b <= 0x7F) {
            euc += static_cast<char>(b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            euc += '\x8E';
            euc += static_cast<char>(b);
        } else {
            const auto trail = i + 1 < sjis.size() ? static_cast<unsigned char>(sjis[++i]) : 0;
            for (char c : SjisPairToEuc(b, static_cast<unsigned char>(trail)))
                euc += static_cast<char>(static_cast<unsigned char>(c) | 0x80);
        }
    }
    return euc;
}

std::string URLEncode(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += '%';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string SearchTerm(std::string_view sjisItemName) {
    // The appended space guarantees a hit, so a name without one comes back whole.
    const std::string t = std::string(sjisItemName) + "\x81\x40";
    return t.substr(0, t.find("\x81\x40"));
}

std::string SearchPageFor(std::string_view sjisItemName) {
    return std::string(kSearchPage) + URLEncode(SjisToEuc(SearchTerm(sjisItemName)));
}
