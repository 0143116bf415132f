#!/usr/bin/python3
"""Reads the payment calendar back with a real iCalendar reader and compares it with the monthly page.

Usage: calendar_reads_back.py PERENNIA_CLI SOURCE_DIR
"""
import csv
import datetime
import io
import re
import subprocess
import sys
import tempfile
from collections import defaultdict
from pathlib import Path

from icalendar import Calendar

DAY = "2025-09-15"


def cli(program, folder, *words):
    done = subprocess.run([program, "--data", folder, "--today", DAY, *words], capture_output=True, check=True)
    return done.stdout


def physical_lines(raw):
    assert raw.endswith(b"\r\n"), "the file must end with CRLF"
    lines = raw[:-2].split(b"\r\n")
    for line in lines:
        assert b"\n" not in line and b"\r" not in line, f"a bare line break in {line!r}"
        assert len(line) <= 75, f"a line of {len(line)} octets: {line!r}"
        line.decode("utf-8")  # a fold never cuts a character
    return lines


def pay_events(raw):
    """The pay-day events as {uid: (date, amount)} parsed by the reader."""
    calendar = Calendar.from_ical(raw.decode("utf-8"))
    events = {}
    for event in calendar.walk("VEVENT"):
        for key in ("UID", "DTSTAMP", "DTSTART", "DTEND", "SUMMARY"):
            assert key in event, f"{key} missing"
        start = event.decoded("DTSTART")
        assert isinstance(start, datetime.date) and not isinstance(start, datetime.datetime), "all-day events"
        assert event.decoded("DTEND") == start + datetime.timedelta(days=1)
        summary = str(event["SUMMARY"])
        uid = str(event["UID"])
        assert uid not in events, f"UID {uid} twice"
        match = re.fullmatch(r"(\S+) pays [^\d\s-]+([\d,]+\.\d\d) \(([\d.]+) shares × ([\d.]+), after tax(, projected)?\)",
                             summary)
        if "-pay-" in uid:
            assert match, f"unexpected summary {summary!r}"
            events[uid] = (start, float(match.group(2).replace(",", "")))
        else:
            assert "-ex-" in uid and " ex-dividend: hold by the day before" in summary, summary
    return calendar, events


def main():
    program, source = sys.argv[1], Path(sys.argv[2])
    with tempfile.TemporaryDirectory() as scratch:
        folder = str(Path(scratch) / "PerenniaData")
        subprocess.run([str(source / "scripts/make-sample-data.sh"), program, folder, DAY], check=True,
                       capture_output=True)
        raw = cli(program, folder, "calendar", "-")
        physical_lines(raw)
        calendar, events = pay_events(raw)
        assert events, "no pay days in the sample's calendar"

        # Month by month, the pay days add up to what the monthly page shows as to pay and projected. The first
        # and last months are partly outside the calendar's days, so they are left out.
        page = cli(program, folder, "page", "monthly").decode("utf-8").split("\n", 1)[1]
        expected = defaultdict(float)
        for row in csv.DictReader(io.StringIO(page)):
            month = row["ValueDate"][:7]
            expected[month] += float(row["amount_to_pay"] or 0) + float(row["amount_projected"] or 0)
        found = defaultdict(float)
        counts = defaultdict(int)
        for day, amount in events.values():
            found[day.strftime("%Y-%m")] += amount
            counts[day.strftime("%Y-%m")] += 1
        months = sorted(m for m in expected if "2025-09" < m < "2026-09")
        assert len(months) == 11, months
        for month in months:
            # Each event's amount is rounded to cents.
            assert abs(found[month] - expected[month]) <= 0.005 * counts[month] + 1e-9, (
                month, found[month], expected[month])

        # Exported again, the same payments carry the same identifiers; --all adds the other portfolios.
        _, again = pay_events(cli(program, folder, "calendar", "-"))
        assert again == events
        _, everything = pay_events(cli(program, folder, "calendar", "-", "--all"))
        assert set(events) <= set(everything)
        assert {uid.rsplit("-", 1)[1] for uid in everything} == {"Income@perennia", "Global@perennia",
                                                                 "Retirement@perennia"}, set(everything)

        # Written to a file, it is the same text.
        out = Path(scratch) / "coming.ics"
        cli(program, folder, "calendar", str(out))
        assert pay_events(out.read_bytes())[1] == events
    print(f"{len(events)} pay days over {len(months)} months agree with the monthly page")


if __name__ == "__main__":
    main()
