/*
 * Fixes the behaviour of the rounding helpers used for prices and rates: half-to-even to an
 * integer, to cents, to three decimals and to significant digits, and half-up to three decimals.
 * Several cases hinge on how a decimal literal is stored as a double, not on its text, so a value
 * such as 2.675 rounds down because its stored form lies below the half.
 */
#include <Rounding.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace perennia {
namespace {

TEST(Rounding, HalvesGoToTheEvenNeighbour)
{
    struct Case
    {
        double value;
        double expected;
    };
    // Exact halves go to the even integer for both signs, and values just off a half round the
    // usual way. Integers and very large values come back unchanged.
    const Case cases[] = {
        {0.5, 0.0},
        {1.5, 2.0},
        {2.5, 2.0},
        {3.5, 4.0},
        {-0.5, 0.0},
        {-1.5, -2.0},
        {-2.5, -2.0},
        {2.4999999, 2.0},
        {2.5000001, 3.0},
        {-2.5000001, -3.0},
        {7.0, 7.0},
        {1e300, 1e300},
        {4503599627370497.0, 4503599627370497.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
    // NaN passes through instead of turning into a number.
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Rounding, CentsAndThousandthsDecideOnTheStoredValue)
{
    struct Case
    {
        double value;
        double cents;
    };
    const Case cases[] = {
        {10.125, 10.12},
        {10.375, 10.38},
        {-10.125, -10.12},
        {5.0, 5.0},
        {0.005, 0.01},
        // Stored as 2.67499..., 1.00499... and 1000000.00500000000466...: the decimal text is not what
        // counts.
        {2.675, 2.67},
        {1.005, 1.0},
        {1000000.005, 1000000.01},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundToCents(c.value), c.cents) << c.value;
    // 2.0625 and 1.1875 are exact in binary, so their halves go to the even thousandth: 2.062 and
    // 1.188.
    EXPECT_EQ(RoundTo3(2.0625), 2.062);
    EXPECT_EQ(RoundTo3(1.1875), 1.188);
    EXPECT_EQ(RoundTo3(2.0635), 2.063); // stored as 2.06349...
    EXPECT_EQ(RoundTo3(0.0004), 0.0);
    EXPECT_EQ(RoundTo3(-1.0005), -1.0);
}

TEST(Rounding, HalfUpToThreeDecimalsTakesTheHalfUpwards)
{
    EXPECT_EQ(RoundHalfUpTo3(2.0625), 2.063) << "half to even would give 2.062";
    EXPECT_EQ(RoundHalfUpTo3(1.1875), 1.188);
    EXPECT_EQ(RoundHalfUpTo3(0.3724), 0.372);
    EXPECT_EQ(RoundHalfUpTo3(0.0004), 0.0);
    EXPECT_EQ(RoundHalfUpTo3(0.41), 0.41);
}

TEST(Rounding, SignificantDigitsAsRateServicesStateThem)
{
    struct Case
    {
        double value;
        double rounded;
    };
    // Five significant digits, worked through: 0.8818 / 1.179 = 0.747922… gives 0.74792, 123456.7
    // gives 123460, and zero stays zero.
    const Case cases[] = {
        {0.8818 / 1.179, 0.74792},
        {1 / 1.179, 0.84818},
        {129.62 / 1.179, 109.94},
        {3.5740, 3.574},
        {16317.4, 16317},
        {123456.7, 123460},
        {1.03125, 1.0312},
        {1.09375, 1.0938},         // exact halves go to the even neighbour
        {0.000123455, 0.00012345}, // stored as 0.00012345499...
        {-2.5, -2.5},
        {0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundToSignificant(c.value, 5), c.rounded) << c.value;
    // With one digit, 2.5 and 3.5 are exact halves and go to the even neighbours, 2 and 4.
    EXPECT_EQ(RoundToSignificant(2.5, 1), 2) << "halves to the even neighbour";
    EXPECT_EQ(RoundToSignificant(3.5, 1), 4);
}

} // namespace
} // namespace perennia
