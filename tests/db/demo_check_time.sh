#!/usr/bin/env bash
# A check made on the demo shop, as its programs run there, is stamped with the shop's wall-clock time
# in Kyiv: the receipt header shows it beside the fiscal time of the verification code.
# Usage: demo_check_time.sh SOURCE_DIR SHOP_TEMPLATE
set -euo pipefail
root="$1" template="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/tornel-demo-time.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$template" "$work/shop.fdb"
export FIREBIRD_LOCK="$work/lock" FIREBIRD_TMP="$work/tmp"
mkdir -p "$FIREBIRD_LOCK" "$FIREBIRD_TMP"
# shellcheck source=../../scripts/demo-env
. "$root/scripts/demo-env"

kyiv_minutes() { TZ=Europe/Kyiv date +%s | awk '{ print int($1 / 60) }'; }
before="$(kyiv_minutes)"
stamped="$(printf '%s\n' \
  "insert into vw_out_check (id, storage, cachedesk) values (gen_id(gen_out_check_id, 1), 1, 1);" \
  "set heading off;" \
  "select doc_date || ' ' || doc_time from out_check where id = gen_id(gen_out_check_id, 0);" \
  | isql-fb -q -user SYSDBA "$work/shop.fdb" | awk 'NF { print $1, $2; exit }')"
after="$(kyiv_minutes)"
# The stamp read as Kyiv's wall-clock time, back to minutes of the epoch.
minute="$(TZ=Europe/Kyiv date -d "${stamped%.*}" +%s | awk '{ print int($1 / 60) }')"
if [ "$minute" -lt "$before" ] || [ "$minute" -gt "$after" ]; then
  echo "the demo's check is stamped $stamped, not Kyiv's $(TZ=Europe/Kyiv date '+%Y-%m-%d %H:%M')" >&2
  exit 1
fi
echo "stamped $stamped, Kyiv time"
