#pragma once
// How the summaries print their figures: a figure that could not be measured
// (its benchmark failed, was skipped or left out by a filter) says so, and
// so does every ratio built on it, rather than reading 0.
#include <cstdio>
#include <string>

namespace kb {

constexpr const char* NotMeasured = "not measured";

// V with Decimals decimals ("123.4").
inline std::string Fixed(double V, int Decimals = 1)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", Decimals, V);
    return b;
}

// R as a factor ("1.23x").
inline std::string Times(double R) { return Fixed(R, 2) + "x"; }

// A over B as a factor, when both were measured (above 0).
inline std::string Ratio(double A, double B) { return A > 0 && B > 0 ? Times(A / B) : NotMeasured; }

// A rate, when it was measured (above 0).
inline std::string Rate(double V) { return V > 0 ? Fixed(V) : NotMeasured; }

}  // namespace kb
