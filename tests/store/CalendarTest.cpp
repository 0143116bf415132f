/*
 * Checks the calendar conversions. File day numbers start at 1 for the first day of year 1 and
 * convert both ways to civil dates. Settings days are counted from kDelphiEpochDay with the time
 * of day as the fraction. ISO text is parsed only when it names a real date and time.
 */
#include <Calendar.h>

#include <gtest/gtest.h>

namespace perennia {
namespace {

TEST(Calendar, DayNumbersOfTheFileForm)
{
    struct Case
    {
        int year, month, day;
        int32_t number;
    };
    const Case cases[] = {
        {1, 1, 1, 1},          {1899, 12, 30, 693594}, {1996, 11, 30, 728993},
        {2000, 2, 29, 730179}, {2003, 12, 1, 731550},  {9999, 12, 31, 3652059},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateFromCivil(c.year, c.month, c.day).day, c.number)
            << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(CivilFromDate(Date{c.number}), (CivilDate{c.year, c.month, c.day})) << c.number;
    }
}

TEST(Calendar, SettingsDaysCarryTheTimeAsFraction)
{
    const DateTime noon = MakeDateTime(DateFromCivil(2016, 7, 7), 12);
    // Half a day past midnight is noon. DateFromSettingsDays drops the fraction, so 42558.99 is
    // still the same date.
    EXPECT_EQ(ToSettingsDays(noon), 42558.5);
    EXPECT_EQ(DateTimeFromSettingsDays(42558.5), noon);
    EXPECT_EQ(DateFromSettingsDays(42558.99), DateFromCivil(2016, 7, 7));
    EXPECT_EQ(DateFromSettingsDays(0), Date{kDelphiEpochDay});
    // DateTime counts milliseconds. 62734953600000 is exactly 726099 days of 86400000 ms, so the
    // time prints as midnight.
    EXPECT_EQ(FormatIsoDateTime(DateTime{62734953600000}), "1988-12-28T00:00:00");
}

TEST(Calendar, IsoTextReadsOnlyRealDates)
{
    EXPECT_EQ(ParseIsoDate("2016-02-29"), DateFromCivil(2016, 2, 29));
    // Refused: a day not in that month of that year, a month over 12, fields that are not
    // zero-padded to full width, and trailing text.
    for (const char *bad : {"2015-02-29", "2016-13-01", "2016-1-01", "16-01-01", "", "2016-01-01x"})
        EXPECT_FALSE(ParseIsoDate(bad).has_value()) << bad;
    EXPECT_EQ(ParseIsoDateTime("1995-02-02T01:05:03"), MakeDateTime(DateFromCivil(1995, 2, 2), 1, 5, 3));
    // A space is accepted in place of the T, and hours past 23 are refused.
    EXPECT_EQ(ParseIsoDateTime("1995-02-02 01:05:03"), MakeDateTime(DateFromCivil(1995, 2, 2), 1, 5, 3));
    EXPECT_FALSE(ParseIsoDateTime("1995-02-02T25:00:00").has_value());
}

} // namespace
} // namespace perennia
