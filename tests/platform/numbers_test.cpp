#include "SysUtils.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

TEST(Numbers, RoundHalvesToEven)
{
    struct Case {
        long double X;
        std::int64_t Expected;
    };
    const Case cases[] = {
        {2.5L, 2},   {3.5L, 4},   {0.5L, 0},   {1.5L, 2},   {-2.5L, -2}, {-3.5L, -4}, {2.4999L, 2},
        {2.5001L, 3}, {6.63L, 7}, {-0.4L, 0},  {0.0L, 0},   {1e15L + 0.5L, 1000000000000000},
        {9007199254740993.0L, 9007199254740993},
        // The remaining time of the worked example: 1 / 131068 x 1000000 - 1.
        {1.0L / 131068 * 1000000 - 1, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Round(c.X), c.Expected) << static_cast<double>(c.X);
    EXPECT_THROW(Round(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
    EXPECT_THROW(Round(std::numeric_limits<long double>::infinity()), EInvalidOp);
    EXPECT_THROW(Round(1e19L), EInvalidOp);
}

TEST(Numbers, FixedNotationWithOneDecimal)
{
    struct Case {
        long double X;
        const char* Expected;
    };
    // Rounded, half away from zero, to 3 significant digits and 1 decimal.
    const Case cases[] = {
        {131068.0L / 2 / 1024, "64.0"},  // the worked example's 63.998 KB/s
        {4571.3L / 1024, "4.5"},
        {1.0L, "1.0"},
        {0.0L, "0.0"},
        {1023.96L / 1024, "1.0"},
        {0.25L, "0.3"},     // an exact half goes away from zero
        {2.25L, "2.3"},
        {0.35, "0.3"},      // 0.34999... in binary
        {12.34L, "12.3"},
        {123.45L, "123.0"}, // three significant digits
        {99.96L, "100.0"},
        {999.6L, "1000.0"},
        {0.04L, "0.0"},
        {-0.04L, "0.0"},
        {-1.25L, "-1.3"},
        {1023.9L, "1023.9"}, // more integer digits than significant ones: kept
        {12345.67L, "12345.7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrF(c.X, ffFixed, 3, 1), c.Expected) << static_cast<double>(c.X);
    EXPECT_EQ(FloatToStrF(std::numeric_limits<long double>::infinity(), ffFixed, 3, 1), "INF");
    EXPECT_EQ(FloatToStrF(std::nanl(""), ffFixed, 3, 1), "NAN");

    const char saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(FloatToStrF(4.464L, ffFixed, 3, 1), "4,5");
    FormatSettings.DecimalSeparator = saved;
    EXPECT_EQ(saved, '.');  // the tests run in the C locale
}

TEST(Time, LocalTimeOfDay)
{
    std::uint16_t h, m, s, ms;
    DecodeTime(0.5, h, m, s, ms);
    EXPECT_EQ(std::vector<int>({h, m, s, ms}), std::vector<int>({12, 0, 0, 0}));
    DecodeTime(45000.75 + 1.0 / 86400000, h, m, s, ms);
    EXPECT_EQ(std::vector<int>({h, m, s, ms}), std::vector<int>({18, 0, 0, 1}));
    DecodeTime(45000 + 86399999.0 / 86400000, h, m, s, ms);
    EXPECT_EQ(std::vector<int>({h, m, s, ms}), std::vector<int>({23, 59, 59, 999}));

    // The reading follows the local zone: UTC, and five hours behind it.
    for (const auto& [zone, offset] : {std::pair {"UTC0", 0L}, std::pair {"EST5", -5 * 3600L}}) {
        testutil::ScopedEnv tz("TZ", zone);
        ::tzset();
        const long before = (static_cast<long>(std::time(nullptr)) + offset + 86400) % 86400;
        DecodeTime(Now(), h, m, s, ms);
        const long after = (static_cast<long>(std::time(nullptr)) + offset + 86400) % 86400;
        const long got = h * 3600L + m * 60L + s;
        if (after >= before) {  // not across midnight
            EXPECT_TRUE(got >= before && got <= after) << zone << ": " << got << " not in " << before << ".." << after;
        }
    }
    ::tzset();
}

TEST(Random, UniformDrawsInRange)
{
    std::vector<int> seen(65535, 0);
    for (int i = 0; i < 1000000; ++i) {
        const std::int32_t v = Random(65535);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 65534);
        ++seen[static_cast<std::size_t>(v)];
    }
    // Each value is expected about 15 times; both ends are reached.
    EXPECT_GT(seen.front(), 0);
    EXPECT_GT(seen.back(), 0);
    int empty = 0;
    for (int n : seen)
        empty += n == 0;
    EXPECT_LT(empty, 20);  // about 65535 x e^-15.26 = 0.015 expected

    EXPECT_EQ(Random(1), 0);
    EXPECT_EQ(Random(0), 0);
    // Unpredictable seeding: two fresh seeds give different sequences.
    Randomize();
    std::vector<std::int32_t> a, b;
    for (int i = 0; i < 8; ++i)
        a.push_back(Random(65535));
    Randomize();
    for (int i = 0; i < 8; ++i)
        b.push_back(Random(65535));
    EXPECT_NE(a, b);
}
