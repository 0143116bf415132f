#pragma once

namespace perennia {

// The system rounds to the nearest value with halves going to the even neighbour, whatever the
// floating-point environment says.
double RoundHalfEven(double aValue);
// round(x × 100) ÷ 100. The product is taken exactly, so the stored value decides: 10.125 (exact in
// binary) goes to 10.12, while 2.675 (stored as 2.67499...) goes to 2.67.
double RoundToCents(double aValue);
// round(x × 1000) ÷ 1000, the product taken exactly as for RoundToCents.
double RoundTo3(double aValue);
// aValue to aDigits significant digits, halves to even: the precision exchange-rate services state their
// rates in (0.86866, 3.5982, 144.15). 0 stays 0.
double RoundToSignificant(double aValue, int aDigits);
// The one rounding that goes half up: three decimals by truncating and adding one thousandth when the
// dropped fraction is at least a half (the latest dividend a quote page shows).
double RoundHalfUpTo3(double aValue);

} // namespace perennia
