#!/usr/bin/env bash
# Draws the demo's sample invoice (three A4 pages at 72 dpi) as PNG files in
# data/invoice/. The pages are committed; run this only to change them.
# Needs ImageMagick (scripts/setup.sh installs it) and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")"
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || CONVERT=$(command -v convert)
OUT=data/invoice
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"

header() { # page
  cat <<MVG
fill '#1f3a5f'
rectangle 0,0 595,70
fill white
font 'DejaVu-Sans-Bold'
font-size 24
text 40,45 'INVOICE'
font 'DejaVu-Sans'
font-size 10
text 420,30 'No. 2026-0123'
text 420,46 'Date: 2026-12-15'
text 420,62 'Page $1 of 3'
fill black
text 40,100 'Zorvane Demo Trading Ltd.   1-2-3 Marunouchi, Chiyoda-ku, Tokyo'
text 40,114 'Bill to: Yamada Shoji Co., Ltd.   (customer C0001)'
stroke '#1f3a5f'
line 40,126 555,126
stroke none
MVG
}

lines() { # first last
  local y=162 n qty unit
  cat <<MVG
font 'DejaVu-Sans-Bold'
text 40,145 'No.'
text 80,145 'Item'
text 352,145 'Qty'
text 410,145 'Unit'
text 492,145 'Amount'
font 'DejaVu-Sans-Mono'
font-size 9
MVG
  for n in $(seq "$1" "$2"); do
    qty=$(( (n * 7) % 12 + 1 )); unit=$(( (n * 1373) % 9000 + 500 ))
    printf "text 40,%d '%03d'\ntext 80,%d 'Office supplies, lot %02d'\n" $y $n $y $n
    printf "text 352,%d '%3d'\ntext 400,%d '%6d'\ntext 480,%d '%9d'\n" $y $qty $y $unit $y $((qty * unit))
    y=$((y + 20))
  done
}

footer() {
  cat <<MVG
fill '#666666'
font 'DejaVu-Sans'
font-size 8
text 40,820 'Sample invoice of the zorvane/wx demo server. Not a real document.'
MVG
}

summary() {
  cat <<MVG
font 'DejaVu-Sans-Bold'
font-size 12
text 40,160 'Summary'
font 'DejaVu-Sans'
font-size 10
text 60,190 'Subtotal'
text 420,190 'JPY 2,486,310'
text 60,210 'Consumption tax (10%)'
text 420,210 'JPY   248,631'
font 'DejaVu-Sans-Bold'
text 60,236 'Total due'
text 420,236 'JPY 2,734,941'
font 'DejaVu-Sans'
text 40,290 'Payment: bank transfer by 2027-01-20 to Demo Bank, Tokyo branch, account 1234567.'
text 40,308 'Thank you for your business.'
stroke '#1f3a5f'
fill none
rectangle 380,360 555,470
stroke none
fill black
text 392,380 'Approved'
MVG
}

{ header 1; lines 1 30; footer; } > "$TMP/1.mvg"
{ header 2; lines 31 52; footer; } > "$TMP/2.mvg"
{ header 3; summary; footer; } > "$TMP/3.mvg"
for p in 1 2 3; do
  "$CONVERT" -size 595x842 xc:white -draw "$(cat "$TMP/$p.mvg")" -colors 16 -depth 8 -strip "PNG8:$OUT/page-$p.png"
done
ls -l "$OUT"
