/*
 * Computes mean, variance and deviation in truncating integer arithmetic, alike from a list of
 * scores or from its sums, and weighs a claim by its number of diseases.
 */
#include "ScoreStatistics.h"

#include <cmath>

std::int64_t IntegerSquareRoot(std::int64_t v) {
    if (v <= 0)
        return 0;
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    // The floating-point root can be slightly off for large values. The comparison divides, since
    // r * r could overflow.
    while (r > 0 && r > v / r)
        --r;
    while ((r + 1) <= v / (r + 1))
        ++r;
    return r;
}

ScoreStatistics StatisticsOf(const std::vector<std::int64_t>& scores) {
    ScoreStatistics s;
    if (scores.empty())
        return s;
    const auto n = static_cast<std::int64_t>(scores.size());
    std::int64_t sum = 0;
    for (std::int64_t x : scores)
        sum += x;
    s.mean = sum / n;
    std::int64_t squares = 0;
    for (std::int64_t x : scores)
        squares += (x - s.mean) * (x - s.mean);
    s.variance = squares / n;
    s.deviation = IntegerSquareRoot(s.variance);
    return s;
}

ScoreStatistics StatisticsOfSums(std::int64_t count, std::int64_t sum, std::int64_t sumSquares) {
    ScoreStatistics s;
    if (count <= 0)
        return s;
    s.mean = sum / count;
    // Scores 1, 2 and 6 have the mean 3: (41 - 54 + 27) / 3 = 4, deviation 2.
    s.variance = (sumSquares - 2 * s.mean * sum + count * s.mean * s.mean) / count;
    s.deviation = IntegerSquareRoot(s.variance);
    return s;
}

std::int64_t ClaimWeight(std::size_t diseases) {
    if (diseases == 0)
        return 0;
    const auto n = static_cast<std::int64_t>(diseases);
    // One disease gives 100, three give 11, ten give 1.
    return n > 10 ? 0 : 100 / (n * n);
}
