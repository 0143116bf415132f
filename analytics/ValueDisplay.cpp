/*
 * Formats money and picks colours for the lists, charts and footers. Amounts come in dollars and
 * are changed into a chosen currency only through the MoneyDisplay's converter. The text is then
 * made by FormatMoney, which always puts a "$" first, and the "$" is swapped for the currency's
 * sign by HandleCurrencyChange. Cells that arrive as text are first read back into a number by
 * ReadMoneyText, and text that cannot be read is returned unchanged. Colour rules compare values
 * after rounding to cents or to three decimals, so that stored noise does not flip a colour.
 */
#include "ValueDisplay.h"

#include <Calendar.h>
#include <NumberFormat.h>
#include <Rounding.h>
#include <Text.h>

#include <Currencies.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace perennia {
namespace {

// Picker indexes outside the currency table, such as -1 for no choice, count as no currency.
bool IsCurrencyIndex(int aCurrency)
{
    return aCurrency >= 0 && aCurrency < static_cast<int>(kCurrencies.size());
}

double ToCurrency(double aDollars, const MoneyDisplay &aDisplay)
{
    // With no converter set, or no valid currency, the dollar amount passes through unconverted.
    if (!aDisplay.convert || !IsCurrencyIndex(aDisplay.currency))
        return aDollars;
    return aDisplay.convert(aDollars, MakeDateTime(aDisplay.yesterday),
                            kCurrencies[static_cast<size_t>(aDisplay.currency)].code, false);
}

std::string Percent(double aValue)
{
    const std::string text = FloatToStr(aValue);
    // A value that FloatToStr writes as "0" is shown as "0.00%", so a zero percentage reads like
    // the others.
    return (text == "0" ? std::string("0.00") : text) + "%";
}

} // namespace

std::string HandleCurrencyChange(int aCurrency, std::string_view aText)
{
    // Out-of-range indexes leave every "$" in place.
    if (!IsCurrencyIndex(aCurrency))
        return std::string(aText);
    return ReplaceDollarSign(aText, aCurrency);
}

std::string CurrencyEditFormat(int aCurrency)
{
    // Australian and Canadian dollars write their amounts with the dollar sign.
    if (aCurrency >= 1 && aCurrency <= 5)
        return ReplaceDollarSign("$,0.00", aCurrency);
    return "$,0.00";
}

std::string_view CashSign(std::string_view aTicker)
{
    // Codes are matched without regard to case, and the first pair that matches gives the sign;
    // any other symbol falls back to "$".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSigns
        = {{{"EUR", "€"}, {"GBP", "£"}, {"ILS", "₪"}, {"CHF", "C"}, {"JPY", "¥"}}};
    for (const auto &[code, sign] : kSigns) {
        if (EqualsNoCase(aTicker, code))
            return sign;
    }
    return "$";
}

std::string FormatMoney(double aValue, bool aWhole)
{
    return "$" + FormatNumber(aValue, aWhole ? 0 : 2);
}

std::string MoneyCaption(double aValue, bool aWhole, int aCurrency)
{
    // Rounding to cents comes before formatting, so the caption shows the rounded amount.
    return HandleCurrencyChange(aCurrency, FormatMoney(RoundToCents(aValue), aWhole));
}

AxisScale RoundAxisScale(double aLow, double aHigh, int aSteps)
{
    // NaN, infinite or empty ranges give the default scale of 0 to 1 in steps of 1.
    if (!std::isfinite(aLow) || !std::isfinite(aHigh) || aHigh <= aLow)
        return {};
    const double raw = (aHigh - aLow) / std::max(aSteps, 1);
    // The magnitude is the power of ten at or below the raw step; for example, a raw step of 246.8
    // gives 100.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    // This takes the smallest round factor that reaches the raw step, with a tiny tolerance so
    // that a raw step of exactly 200 still picks 2. If none reaches it, the step stays at 10 times
    // the magnitude. For example, 0 to 1234 over 5 steps gives a raw step of 246.8, which becomes
    // 250.
    for (const double factor : {1.0, 2.0, 2.5, 5.0})
        if (factor * magnitude >= raw * (1 - 1e-9)) {
            step = factor * magnitude;
            break;
        }
    // The ends are widened outward to whole steps, with the tolerance keeping exact multiples in
    // place; for example, 1234 with step 250 ends at 1250.
    return {std::floor(aLow / step + 1e-9) * step, std::ceil(aHigh / step - 1e-9) * step, step};
}

std::vector<std::pair<double, std::string>> MoneyAxisLabels(const AxisScale &aScale, int aCurrency)
{
    std::vector<std::pair<double, std::string>> labels;
    // A step that is zero, negative or NaN, or a reversed range, gives no labels.
    if (!(aScale.step > 0) || aScale.high < aScale.low)
        return labels;
    // Whole steps such as 250 give labels without cents; a step of 2.5 gives labels with cents.
    const bool whole = std::abs(aScale.step - std::round(aScale.step)) < 1e-9;
    // The count of steps is rounded rather than truncated, so 0 to 1250 by 250 gives 5 steps and 6
    // labels despite floating error.
    const auto count = static_cast<long>(std::llround((aScale.high - aScale.low) / aScale.step));
    for (long i = 0; i <= count; ++i) {
        double value = aScale.low + static_cast<double>(i) * aScale.step;
        if (std::abs(value) < aScale.step * 1e-9)
            value = 0; // no "-0" label
        labels.emplace_back(value, MoneyCaption(value, whole, aCurrency));
    }
    return labels;
}

std::optional<double> ReadMoneyText(std::string_view aText)
{
    if (aText.empty())
        return std::nullopt;
    // The sign may be more than one byte ("€"): skip the whole first character.
    size_t start = 1;
    // This skips UTF-8 continuation bytes, which have the bit pattern 10xxxxxx, after the first
    // byte.
    while (start < aText.size() && (static_cast<unsigned char>(aText[start]) & 0xC0) == 0x80)
        ++start;
    std::string digits;
    for (const char c : aText.substr(start)) {
        if (c != ',')
            digits += c;
    }
    if (digits.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole remaining text must be one finite number; trailing text such as "%" makes the read
    // fail.
    if (error != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FormatMoneyCell(std::string_view aText, bool aAveragePrice,
                            std::optional<std::string_view> aCashTicker, const MoneyDisplay &aDisplay)
{
    const std::optional<double> number = ReadMoneyText(aText);
    if (!number)
        return std::string(aText);
    // Hidden cents apply to every money cell except the average price.
    const bool whole = aDisplay.hideCents && !aAveragePrice;
    if (aCashTicker) {
        // A cash balance is kept in its own currency: only its sign changes.
        std::string text = FormatMoney(*number, whole);
        // substr(1) drops the "$" that FormatMoney put first, and the cash row's own sign goes in
        // its place.
        return std::string(CashSign(*aCashTicker)) + text.substr(1);
    }
    return HandleCurrencyChange(aDisplay.currency, FormatMoney(ToCurrency(*number, aDisplay), whole));
}

std::string FormatActivityAmount(std::string_view aText, const MoneyDisplay &aDisplay)
{
    const std::optional<double> number = ReadMoneyText(aText);
    if (!number)
        return std::string(aText);
    // The activity amount is not converted, unlike the cell and footer formatters.
    return HandleCurrencyChange(aDisplay.currency, FormatMoney(*number, aDisplay.hideCents));
}

std::string FormatMoneyFooter(std::string_view aText, const MoneyDisplay &aDisplay)
{
    const std::optional<double> number = ReadMoneyText(aText);
    if (!number)
        return std::string(aText);
    return HandleCurrencyChange(aDisplay.currency,
                                FormatMoney(ToCurrency(*number, aDisplay), aDisplay.hideCents));
}

std::optional<Rgb> PayDateColour(std::optional<Date> aDate, Date aToday)
{
    if (!aDate)
        return std::nullopt;
    // A pay date of today or earlier is drawn in silver.
    if (*aDate <= aToday)
        return DisplayColours::kPastDate;
    const CivilDate date = CivilFromDate(*aDate);
    const CivilDate today = CivilFromDate(aToday);
    // A later date in the same calendar year and month as today is drawn in blue.
    if (date.year == today.year && date.month == today.month)
        return DisplayColours::kCurrentMonth;
    return DisplayColours::kBlack;
}

Rgb SignColour(double aValue)
{
    if (aValue > 0)
        return DisplayColours::kPositive;
    if (aValue < 0)
        return DisplayColours::kNegative;
    return DisplayColours::kBlack;
}

Rgb SignTotalColour(std::string_view aText)
{
    // Any minus sign anywhere in the text makes the total red.
    if (aText.find('-') != std::string_view::npos)
        return DisplayColours::kNegative;
    // A zero total is black whatever its format writes around the number ("$0.00", "$ 0", "0.00%").
    bool nonZeroDigit = false;
    for (const char c : aText)
        nonZeroDigit = nonZeroDigit || (c >= '1' && c <= '9');
    return nonZeroDigit ? DisplayColours::kPositive : DisplayColours::kBlack;
}

bool IsDividendCut(double aAmount, double aOlderAmount, bool aOlderSpecial)
{
    // Both sides at three decimals, so that equal payments stored a hair apart are no cut. Rounding is
    // monotonic, so only amounts within a thousandth of each other need it.
    if (aOlderSpecial || !(aAmount < aOlderAmount))
        return false;
    // Amounts more than a thousandth apart are a cut without rounding; only closer ones go on to
    // the rounded comparison.
    if (aAmount < aOlderAmount - 0.0011)
        return true;
    return RoundTo3(aAmount) < RoundTo3(aOlderAmount);
}

std::optional<Rgb> GainLossColour(std::string_view aCaption)
{
    std::string digits;
    for (const char c : aCaption) {
        if (c != '%' && c != ',')
            digits += c;
    }
    double value = 0;
    // Only "%" and "," are stripped, so any other character, such as a currency sign, makes the
    // caption unreadable and gives no colour.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    // A value that rounds to zero at cents gets no colour.
    value = RoundToCents(value);
    if (value > 0)
        return DisplayColours::kPositive;
    if (value < 0)
        return DisplayColours::kNegative;
    return std::nullopt;
}

InvestmentColumnLook InvestmentColumn(std::string_view aName, double aAmount, double aCostBasis, bool aWhole,
                                      int aCurrency)
{
    InvestmentColumnLook look;
    look.caption = MoneyCaption(aAmount, aWhole, aCurrency);
    const bool roi = aName == "Cost Basis ROI";
    const bool compared = roi || aName == "Total Return" || aName == "Market Value";
    // Columns other than the three returns, and any column without a cost basis, keep only the
    // money caption; this also avoids dividing by a zero cost.
    if (!compared || aCostBasis == 0)
        return look;
    const double value = RoundToCents(aAmount);
    const double cost = RoundToCents(aCostBasis);
    // The colour compares values rounded to cents, but the percentage below uses the unrounded
    // amounts.
    if (value >= cost)
        look.colour = DisplayColours::kPositive;
    else
        look.colour = roi ? DisplayColours::kBelowCost : DisplayColours::kNegative;
    // The percentage is rounded half-even to two decimals; for example, 1100 over a cost of 1000
    // gives (100 / 1000) * 10000 = 1000, which becomes 10.
    double percent = RoundHalfEven((aAmount - aCostBasis) / aCostBasis * 10000) / 100;
    // The dividends received show as a share of the cost, not as their shortfall from it.
    if (roi && percent < 0)
        percent += 100;
    look.caption = Percent(percent) + "\n" + look.caption;
    return look;
}

bool InvestmentColumnBefore(std::string_view aLeft, std::string_view aRight)
{
    // This compares plain bytes, so the order follows letter case and is not a dictionary order.
    return aLeft > aRight;
}

std::optional<std::string> ProjectionCaption(GrowthSeries aSeries, int aColumnYear, int aCurrentYear,
                                             double aValue, double aColumnTotal, bool aWhole, int aCurrency)
{
    // Values that FloatToStr writes as "0" count as zero parts.
    if (FloatToStr(aValue) == "0")
        return std::nullopt;
    if (aSeries == GrowthSeries::Received && aColumnYear >= aCurrentYear)
        return std::nullopt;
    if (aSeries == GrowthSeries::ToReceive && aColumnYear == aCurrentYear)
        return std::nullopt;
    // Only the projected-increase part captions the column total instead of its own value.
    return MoneyCaption(aSeries == GrowthSeries::ProjectedIncrease ? aColumnTotal : aValue, aWhole,
                        aCurrency);
}

std::optional<std::string> ProjectionHint(GrowthSeries aSeries, int aColumnYear, int aCurrentYear,
                                          double aValue, bool aWhole, int aCurrency)
{
    // Hints are given only for columns of the current year and later, and the year shown is always
    // aCurrentYear.
    if (aSeries == GrowthSeries::Projected || aColumnYear < aCurrentYear)
        return std::nullopt;
    const std::string year = std::to_string(aCurrentYear);
    std::string prefix;
    switch (aSeries) {
    case GrowthSeries::Received:
        prefix = "Received in ";
        break;
    case GrowthSeries::ToReceive:
        prefix = "To receive in ";
        break;
    default:
        prefix = "Projected increase for ";
        break;
    }
    return prefix + year + ": " + MoneyCaption(aValue, aWhole, aCurrency);
}

} // namespace perennia
