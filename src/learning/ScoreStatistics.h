#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Statistics of a set of scores in 64-bit integers: the truncated mean, the variance around it
// in integer division, and the integer square root of that.
struct ScoreStatistics {
    std::int64_t mean = 0, variance = 0, deviation = 0;
};
ScoreStatistics StatisticsOf(const std::vector<std::int64_t>& scores);
// The same from the number of scores, their sum and the sum of their squares: the squares
// around the truncated mean m are sumSquares - 2 m sum + n m², exactly.
ScoreStatistics StatisticsOfSums(std::int64_t count, std::int64_t sum, std::int64_t sumSquares);
std::int64_t IntegerSquareRoot(std::int64_t v);

// The weight of a claim with n diseases: 100 div (n × n); 0 for no disease.
std::int64_t ClaimWeight(std::size_t diseases);
