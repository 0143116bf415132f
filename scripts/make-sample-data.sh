#!/usr/bin/env bash
# Builds a data folder of made-up portfolios for screenshots and for trying the program:
#   scripts/make-sample-data.sh PERENNIA_CLI FOLDER [DAY]
# FOLDER must not exist yet. DAY (yyyy-mm-dd, default 2025-09-15) is the day the data is written for: the
# dividend history and the exchange rates reach it, and the program should be started with --today DAY so
# that it credits nothing and fetches nothing. Every web address of the folder points at 127.0.0.1, so a
# program started on it never reaches the internet.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 PERENNIA_CLI FOLDER [DAY]" >&2
  exit 2
fi
cli=$1
folder=$2
day=${3:-2025-09-15}
source_folder=$(cd "$(dirname "$0")/sample-data" && pwd)

if ! [[ $day =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || ! date -u -d "$day" >/dev/null 2>&1; then
  echo "$0: \"$day\" is not a day in the form yyyy-mm-dd" >&2
  exit 2
fi
if [ -e "$folder" ]; then
  echo "$0: $folder exists already; give a new folder" >&2
  exit 1
fi
[ -x "$cli" ] || { echo "$0: $cli is not a program" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder"

# Day numbers: days since 1970-01-01 for the generators, days since 1899-12-30 for the settings files.
unix_day=$(( $(date -u -d "$day" +%s) / 86400 ))
settings_day=$(( unix_day + 25569 ))

# The awk programs count days with the civil-calendar conversions below (mawk has no date functions).
read -r -d '' calendar <<'AWK' || true
function floor_div(a, b) { return (a - (a % b + b) % b) / b }
function day_of(y, m, d,    era, yoe, doy, doe) {
  y -= (m <= 2)
  era = floor_div(y, 400)
  yoe = y - era * 400
  doy = int((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1
  doe = yoe * 365 + int(yoe / 4) - int(yoe / 100) + doy
  return era * 146097 + doe - 719468
}
function civil(n,    era, doe, yoe, doy, mp) {
  n += 719468
  era = floor_div(n, 146097)
  doe = n - era * 146097
  yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
  doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100))
  mp = int((5 * doy + 2) / 153)
  cd = doy - int((153 * mp + 2) / 5) + 1
  cm = mp + (mp < 10 ? 3 : -9)
  cy = yoe + era * 400 + (cm <= 2)
}
function iso(n) { civil(n); return sprintf("%04d-%02d-%02d", cy, cm, cd) }
function month_days(y, m) { return day_of(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1) - day_of(y, m, 1) }
function add_months(n, k,    y, m, d, last) {
  civil(n); y = cy; m = cm + k; d = cd
  while (m > 12) { m -= 12; y++ }
  while (m < 1) { m += 12; y-- }
  last = month_days(y, m)
  return day_of(y, m, d > last ? last : d)
}
AWK

# The dividend history: each symbol's payments from its first ex-day to the day, raised once a year.
awk -F, -v today="$unix_day" "$calendar"'
NR == 1 { print "ex_day,pay_day,amount,ticker,special,increase"; next }
{
  ticker = $1; step = 12 / $2; split($3, f, "-"); ex = day_of(f[1] + 0, f[2] + 0, f[3] + 0)
  amount = $4 + 0; growth = $5 + 0; lag = $6 + 0; raise_month = $7 + 0; kind = $8
  last_ex = today
  if (kind == "announced") last_ex = add_months(today, step) - 1
  if (kind == "stale") last_ex = add_months(today, -7)
  civil(ex); raised_year = cy; previous = amount; first = 1
  while (ex <= last_ex) {
    civil(ex); increase = 0
    if (!first && cy > raised_year && cm >= raise_month) {
      amount = amount * (1 + growth / 100); raised_year = cy
    }
    paid = amount
    civil(today); this_year = cy; civil(ex)
    if (kind == "cut" && cy == this_year) paid = amount * 0.7
    paid = sprintf("%.4f", paid) + 0
    if (!first && paid != previous) increase = sprintf("%.2f", (paid - previous) / previous * 100) + 0
    printf "%s,%s,%s,%s,false,%s\n", iso(ex), iso(ex + lag), paid, ticker, increase
    previous = paid; first = 0
    ex = add_months(ex, step)
  }
  if (kind == "special")
    printf "%s,%s,1.25,%s,true,0\n", iso(today - 40), iso(today - 40 + lag), ticker
}' "$source_folder/dividend-plan.csv" > "$work/dividends.csv"

# Each symbol's latest regular payment (the coming one where it is announced already), for the "Latest Div"
# and pay-date columns of the holdings and the screener.
awk -F, 'NR > 1 && $5 == "false" { pay[$4] = $2; amount[$4] = $3 }
END { for (ticker in pay) printf "%s,%s,%s\n", ticker, pay[ticker], amount[ticker] }' \
  "$work/dividends.csv" > "$work/latest.csv"

# Copies the list $1 to $2 with next_div_date and next_dividend set for every symbol that pays, adding the
# two columns where the list has none.
with_latest_dividend() {
  awk -F, -v OFS=, '
FNR == NR { date[$1] = $2; amount[$1] = $3; next }
FNR == 1 {
  for (i = 1; i <= NF; i++) column[$i] = i
  if (!("next_div_date" in column)) column["next_div_date"] = ++NF
  if (!("next_dividend" in column)) column["next_dividend"] = ++NF
  $column["next_div_date"] = "next_div_date"; $column["next_dividend"] = "next_dividend"
  width = NF; print; next
}
{
  if (NF < width) $width = $width
  ticker = $column["ticker"]
  if (ticker in date) { $column["next_div_date"] = date[ticker]; $column["next_dividend"] = amount[ticker] }
  print
}' "$work/latest.csv" "$1" > "$2"
}

# The exchange rates of every day from 2016 to the day before, units of each currency for one dollar.
awk -v today="$unix_day" "$calendar"'
BEGIN {
  print "er_date,EUR,GBP,ILS,JPY,CHF,AUD,CAD"
  split("0.90 0.78 3.62 118 0.95 1.39 1.32", base, " ")
  for (n = day_of(2016, 1, 1); n < today; n++) {
    t = n - day_of(2016, 1, 1)
    printf "%s", iso(n)
    for (c = 1; c <= 7; c++) {
      rate = base[c] * (1 + 0.05 * sin(t / (190 + 37 * c)) + 0.015 * sin(t / (23 + c)))
      printf (c == 4 ? ",%.2f" : ",%.4f"), rate
    }
    printf "\n"
  }
}' > "$work/rates.csv"

"$cli" load cdsDividendHistory "$work/dividends.csv" "$folder/dividendshistory.bin"
"$cli" load cdsERHistory "$work/rates.csv" "$folder/ERHistory.bin"
with_latest_dividend "$source_folder/Screener.csv" "$work/screener.csv"
"$cli" load cdsScreener "$work/screener.csv" "$folder/Screener.bin"

portfolios=(Income Global Retirement)
dashboard_currency=(0 2 0)
for i in "${!portfolios[@]}"; do
  name=${portfolios[$i]}
  mkdir -p "$folder/$name"
  with_latest_dividend "$source_folder/$name.holdings.csv" "$work/$name.holdings.csv"
  "$cli" load cds "$work/$name.holdings.csv" "$folder/$name/Portfolio.bin"
  "$cli" load cdsPurchaseHistory "$source_folder/$name.transactions.csv" "$folder/$name/purchasehistory.xml"
  cat > "$folder/$name/Settings.ini" <<EOF
[General]
AutoUpdatePortfolioPrice=0
AutoUpdateDiv=0
LastDivCalc=$settings_day
DashboardCurrency=${dashboard_currency[$i]}
PortfolioCurrency=${dashboard_currency[$i]}
MyAssetsCurrency=0
LastUpdatePrices=$(( settings_day - 1 )).75
LastUpdateDividends=$(( settings_day - 3 )).375

[Commissions]
CommissionsFixed=1
FixedCommission=4.95
EOF
done

sources=(Fixer GoogleFinance WallStreetJournal GuruFocus Nasdaq ETFdb YahooFinance YahooDownload BankLeumi
         FundData Finviz UpdateEndpoint Frankfurter ECB YahooChart NasdaqApi)
{
  echo "[General]"
  echo "LastPortfolio=Income"
  echo "IncludedPortfolios=\"Income\",\"Global\",\"Retirement\""
  echo "YourName=Sample"
  echo "CheckVersion=0"
  echo "AutoUpdateExchangeRate=0"
  echo "StartWith=0"
  # The written rates stand in for the built-in table: a marker before the table's last day would have the
  # program put the table back over them at its first start.
  echo "LastERDate=$(( settings_day - 1 ))"
  echo ""
  echo "[Sources]"
  # Port 9 (discard) refuses at once: nothing the program asks for leaves the machine.
  for source in "${sources[@]}"; do
    echo "$source=http://127.0.0.1:9"
  done
} > "$folder/Settings.ini"

# Two saved screener views, one renamed as a person would, and three colouring rules: the holdings paying
# over 5 %, the screener's high yields, and one screener symbol picked out.
"$cli" --data "$folder" views filter "dividend_yield > 4" >/dev/null
"$cli" --data "$folder" views filter "industry = 'Utilities' or industry = 'Energy'" >/dev/null
"$cli" --data "$folder" views rename "Custom 1" "High yield"
cat > "$work/rules.csv" <<EOF
target,color,FilterText,FilterCaption
P,10079487,dividend_yield > 5,Yield > 5
W,13434828,dividend_yield >= 4.4,Yield >= 4.4
W,16764108,ticker = 'SWTR',Symbol = SWTR
EOF
"$cli" load cdsConditionalFormatting "$work/rules.csv" "$folder/conditionalformatting2.xml"
"$cli" --data "$folder" colour --portfolio Income >/dev/null

# Two dated backups of Income, so that the settings page lists them; the latest is recent enough that the
# start-up on the day makes none.
for back in 30 3; do
  "$cli" --data "$folder" --today "$(date -u -d "$day - $back days" +%F)" backup --force --portfolio Income >/dev/null
done

# A reinvestment round finished some weeks ago: the DRIP list shows both of its sections.
"$cli" --data "$folder" --today "$(date -u -d "$day - 75 days" +%F)" drip finish

echo "Sample data folder written to $folder for $day"
