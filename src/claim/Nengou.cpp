#include "Nengou.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/Sjis.h"

namespace {

// Characters taken by position; one beyond the end contributes nothing.
std::string Chars(std::string_view text, size_t from, size_t count) {
    if (from >= text.size())
        return {};
    return std::string(text.substr(from, count));
}

std::string EraDate(const std::string& era, std::string_view year, std::string_view month,
                    std::string_view day) {
    std::string out = era;
    out.append(year).append(SJIS("年")).append(month).append(SJIS("月")).append(day);
    return out + SJIS("日");
}

bool IsWesternDate(std::string_view date) {
    if (date.size() != 8 ||
        !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::string_view century = date.substr(0, 2);
    return century == "18" || century == "19" || century == "20";
}

// Newest first: a western date takes the first era that has begun by its day.
struct Era {
    char code;    // the era digit of GYYMMDD
    int firstDay; // yyyymmdd
    int baseYear; // the western year before the era's first year
    const char* word;
};
constexpr std::array<Era, 5> kEras = {{
    {'5', 20190501, 2018, "令和"},
    {'4', 19890108, 1988, "平成"},
    {'3', 19261225, 1925, "昭和"},
    {'2', 19120730, 1911, "大正"},
    {'1', 18680101, 1867, "明治"},
}};

// The era word of kEras[i] in Shift_JIS.
const std::string& Word(std::size_t i) {
    static const std::array<std::string, kEras.size()> words = [] {
        std::array<std::string, kEras.size()> w;
        for (std::size_t k = 0; k < kEras.size(); ++k)
            w[k] = Utf8ToSjis(kEras[k].word);
        return w;
    }();
    return words[i];
}

const std::string* WesternEra(int yyyymmdd, int& eraYear) {
    for (std::size_t i = 0; i < kEras.size(); ++i) {
        if (yyyymmdd >= kEras[i].firstDay) {
            eraYear = yyyymmdd / 10000 - kEras[i].baseYear;
            return &Word(i);
        }
    }
    return nullptr;
}

// A date that is no date is shown as written up to kEchoBytes bytes (cut between characters),
// then "…": a field of a malformed line may be as long as the line.
constexpr std::size_t kEchoBytes = 64;

std::string DataError(std::string_view date) {
    std::size_t end = 0;
    while (end < date.size()) {
        const std::size_t next =
            end + (IsSjisLeadByte(static_cast<unsigned char>(date[end])) ? 2 : 1);
        if (next > kEchoBytes)
            break;
        end = next;
    }
    end = std::min(end, date.size());
    return SJIS("データエラー") + std::string(date.substr(0, end)) +
           (end < date.size() ? SJIS("…") : "") + "!";
}

// The month with day 00. Of a month too long to be one, only what Nengou shows of it is copied:
// its first kEchoBytes + 1 bytes give the same era date as the whole.
std::string WithDay00(std::string_view month) {
    return std::string(month.substr(0, kEchoBytes + 1)) + "00";
}

} // namespace

std::string Nengou(std::string_view date) {
    if (IsWesternDate(date)) {
        int value = std::stoi(std::string(date));
        if (value % 100 == 0)
            value += 1; // a treatment month written with day 00
        int eraYear = 0;
        if (const std::string* era = WesternEra(value, eraYear)) {
            char year[8];
            std::snprintf(year, sizeof year, "%02d", eraYear);
            return EraDate(*era, year, date.substr(4, 2), date.substr(6, 2));
        }
        return EraDate(DataError(date), Chars(date, 1, 2), Chars(date, 3, 2), Chars(date, 5, 2));
    }

    std::string era = DataError(date);
    for (std::size_t i = 0; i < kEras.size(); ++i)
        if (!date.empty() && date[0] == kEras[i].code)
            era = Word(i);
    return EraDate(era, Chars(date, 1, 2), Chars(date, 3, 2), Chars(date, 5, 2));
}

std::string TreatmentDate(std::string_view month) { return Nengou(WithDay00(month)); }

std::string EraMonth(std::string_view month) {
    std::string text = TreatmentDate(month);
    const std::string& noDay = SJIS("00日");
    if (text.size() > noDay.size() &&
        text.compare(text.size() - noDay.size(), noDay.size(), noDay) == 0)
        text.resize(text.size() - noDay.size());
    return text;
}

std::string WesternMonth(std::string_view month) {
    const auto digits = [](std::string_view s) {
        return !s.empty() &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(month))
        return {};
    int mm = 0;
    if (month.size() == 6 && IsWesternDate(std::string(month) + "01")) {
        mm = std::stoi(std::string(month.substr(4, 2)));
        if (mm >= 1 && mm <= 12)
            return std::string(month);
        return {};
    }
    if (month.size() != 5)
        return {};
    for (const Era& era : kEras) {
        if (era.code != month[0])
            continue;
        const int year = era.baseYear + std::stoi(std::string(month.substr(1, 2)));
        mm = std::stoi(std::string(month.substr(3, 2)));
        if (mm < 1 || mm > 12)
            return {};
        char text[8];
        std::snprintf(text, sizeof text, "%04d%02d", year, mm);
        return text;
    }
    return {};
}
