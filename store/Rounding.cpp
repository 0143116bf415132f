#include "Rounding.h"

#include <cmath>

namespace perennia {
namespace {

template<typename Real>
Real HalfEven(Real aValue)
{
    if (!std::isfinite(aValue))
        return aValue;
    const Real below = std::floor(aValue);
    // Exact: a value and its floor lie within one unit of each other.
    const Real fraction = aValue - below;
    if (fraction < Real(0.5))
        return below;
    if (fraction > Real(0.5))
        return below + 1;
    return std::fmod(below, Real(2)) == 0 ? below : below + 1;
}

// A double times 100 or 1000 needs at most 63 significant bits, which the extended type holds, so the
// product carries no rounding of its own into the decision.
double RoundScaled(double aValue, long double aScale)
{
    return static_cast<double>(HalfEven(static_cast<long double>(aValue) * aScale) / aScale);
}

} // namespace

double RoundHalfEven(double aValue)
{
    return HalfEven(aValue);
}

double RoundToCents(double aValue)
{
    return RoundScaled(aValue, 100.0L);
}

double RoundTo3(double aValue)
{
    return RoundScaled(aValue, 1000.0L);
}

double RoundToSignificant(double aValue, int aDigits)
{
    if (!std::isfinite(aValue) || aValue == 0)
        return aValue;
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(aValue))));
    const int decimals = aDigits - 1 - exponent;
    if (decimals >= 0)
        return RoundScaled(aValue, std::pow(10.0L, decimals));
    const long double unit = std::pow(10.0L, -decimals);
    return static_cast<double>(HalfEven(static_cast<long double>(aValue) / unit) * unit);
}

double RoundHalfUpTo3(double aValue)
{
    if (!std::isfinite(aValue))
        return aValue;
    const long double scaled = static_cast<long double>(aValue) * 1000.0L;
    long double whole = std::trunc(scaled);
    if (scaled - whole >= 0.5L)
        whole += 1;
    return static_cast<double>(whole / 1000.0L);
}

} // namespace perennia
