#!/usr/bin/env python3
"""Derives the built-in exchange-rate table from the working-day rate series.

Usage: derive_exchange_rates.py SOURCE.csv > builtin-exchange-rates.csv

Every calendar day from 2003-12-01 to 2016-07-07 gets one row; a weekend, a holiday or an empty cell
repeats the previous known value of that currency. AUD and CAD stay empty. The first and the last day
carry the fixed values the program has always shipped with.
"""
import csv
import datetime
import sys

FIRST = datetime.date(2003, 12, 1)
LAST = datetime.date(2016, 7, 7)
CURRENCIES = ["EUR", "GBP", "ILS", "JPY", "CHF"]
FIXED = {
    FIRST: {"EUR": "0.83577", "GBP": "0.58187", "ILS": "4.4182", "JPY": "109.17", "CHF": "1.2981"},
    LAST: {"EUR": "0.90098", "GBP": "0.77364", "ILS": "3.87586", "JPY": "101.15", "CHF": "0.9748"},
}


def main(source):
    by_day = {}
    with open(source, newline="") as handle:
        for row in csv.DictReader(handle):
            by_day[datetime.date.fromisoformat(row["DATE"])] = row
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(["ID", "er_date"] + CURRENCIES + ["AUD", "CAD"])
    known = {}
    day, identity = FIRST, 1
    while day <= LAST:
        row = by_day.get(day, {})
        for currency in CURRENCIES:
            if row.get(currency):
                known[currency] = row[currency]
        known.update(FIXED.get(day, {}))
        missing = [c for c in CURRENCIES if c not in known]
        if missing:
            sys.exit(f"{day}: no value yet for {', '.join(missing)}")
        out.writerow([identity, day.isoformat()] + [known[c] for c in CURRENCIES] + ["", ""])
        day += datetime.timedelta(days=1)
        identity += 1


if __name__ == "__main__":
    main(sys.argv[1])
