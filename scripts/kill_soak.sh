#!/bin/bash
# Kill soak: starts the desktop program on one data folder and kills it at random instants,
# now and then in the middle of the save it makes on SIGTERM. After every kill the store must
# open, every value decipher, gold, total gold and the boss level must not go back, and the
# stretches of time away paid by the catch-ups must never overlap (no time paid twice).
#
#   scripts/kill_soak.sh HOST_BINARY STORE_CHECK_BINARY [KILLS] [SEED]
set -u

host=${1:?usage: kill_soak.sh HOST STORE_CHECK [KILLS] [SEED]}
check=${2:?usage: kill_soak.sh HOST STORE_CHECK [KILLS] [SEED]}
kills=${3:-200}
RANDOM=${4:-$$}

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-kill-soak-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
data=$work/data
mkdir -p "$data"
"$check" seed "$data" >/dev/null 2>&1 || { echo "kill soak: cannot seed $data"; exit 1; }

fail() {
    echo "kill soak: after kill $1: $2"
    echo "--- last run's output:"; tail -n 20 "$work/run.log"
    exit 1
}

paid=$work/paid   # "since away" of every catch-up, as the program logs it
: >"$paid"
for ((i = 1; i <= kills; i++)); do
    # Long frames reach the battle screen, its catch-up and its autosaves in a fraction of
    # a second of real time.
    "$host" --headless --frames 1000000000 --dt 0.1 --data-dir "$data" --lang en >"$work/run.log" 2>&1 &
    pid=$!
    # Mostly early (start-up, splash, catch-up), sometimes deep into play.
    if ((RANDOM % 10 == 0)); then delay=$((RANDOM % 1000)); else delay=$((RANDOM % 200)); fi
    sleep "$(printf '0.%03d' "$delay")"
    if ((RANDOM % 4 == 0)); then
        # Ask it to end, then kill it within its save.
        kill -TERM "$pid" 2>/dev/null
        sleep "$(printf '0.%03d' $((RANDOM % 40)))"
    fi
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    sed -n 's/.*TitleScene: catch-up of \([0-9-]*\) s since \([0-9-]*\).*/\2 \1/p' "$work/run.log" >>"$paid"
    out=$("$check" check "$data" "$work/state" 2>&1) || fail "$i" "$out"
done

# Every catch-up pays from the stored phone time up to its own time; sorted by their start,
# each stretch must begin where the one before ended, or later.
overlap=$(sort -n -k1,1 -k2,2 "$paid" | awk '
    { start = $1; end = $1 + $2
      if (NR > 1 && start < last) { printf "paid twice: %d..%d after a catch-up up to %d\n", start, end, last; exit }
      if (end > last) last = end }')
[ -z "$overlap" ] || fail "$kills" "$overlap"
echo "kill soak: $kills kills, $(wc -l <"$paid") catch-ups, $out"
