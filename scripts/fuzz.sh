#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time on a copy of its
# seed corpus. Fails when any target finds a crash, a leak, a hang or a broken check.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
# The default targets are fuzz_fen_rules, fuzz_command_line and fuzz_machine_run;
# fuzz_machine_run_rom (the deliverable translation, whose instrumented build takes
# more than half an hour with clang 14) runs only when named.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${ORVA_FUZZ_BUILD:-$root/build-fuzz}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_fen_rules fuzz_command_line fuzz_machine_run)
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVA_SANITIZE=ON -DORVA_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    work=$build/fuzz-work/$name
    mkdir -p "$work/corpus" "$work/findings"
    cp -n "$root/tests/fuzz/corpus/$name/"* "$work/corpus/" 2>/dev/null || true
    echo "== $target: $seconds s"
    if ! (cd "$work" && "$build/bin/$target" -max_total_time="$seconds" -timeout=10 \
            -rss_limit_mb=2048 -max_len=9000 -print_final_stats=1 \
            -artifact_prefix="$work/findings/" "$work/corpus" 2>"$work/log.txt"); then
        echo "$target: finding, see $work/log.txt and $work/findings/"
        tail -40 "$work/log.txt"
        status=1
    else
        grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work/log.txt" || true
    fi
done
exit $status
