#!/usr/bin/env bash
# Builds the two deliverables and tests them: machine-relay for Linux on 32-bit ARM
# in build-arm/bin and machine-relay.exe for Windows on x86-64 in build-win/bin,
# each with quillonrx.bin and kt770.bin beside it. The ARM test programs run under
# qemu-arm; both relays run end to end (and the Windows crash report) from the
# native cross_relay_tests through qemu-arm or wine. Prints the time of each step.
# Usage: scripts/cross.sh [arm] [win]   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(arm win)
host=$root/build-host
summary=()

# Prints the seconds since the given start.
since() { echo $(($(date +%s) - $1)); }

# Installs the Debian packages that are missing (run as root), with the native
# build's own; setup.sh waits for another apt at work.
install_missing() {
    bash scripts/setup.sh "$@" >/dev/null
}

# Checks the file type of a deliverable against the expected words.
check_file() {
    local path=$1 description
    shift
    description=$(file -b "$path")
    echo "file $path: $description"
    for word in "$@"; do
        if [[ $description != *"$word"* ]]; then
            echo "cross: $path is not '$word'" >&2
            exit 1
        fi
    done
}

# The build machine's own tools: the translator, the book builder and the runner of
# the cross end-to-end tests.
build_host_tools() {
    local start
    start=$(date +%s)
    bash scripts/setup.sh >/dev/null
    cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$host" --parallel "$jobs" --target rom_translator book_builder cross_relay_tests
    summary+=("host tools: build $(since "$start") s")
}

# Configures a cross build that runs the host's translator and book builder.
configure_cross() {
    local dir=$1 toolchain=$2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain.cmake" \
        -DORVA_HOST_ROM_TRANSLATOR="$host/translated_rom/rom_translator" \
        -DORVA_HOST_BOOK_BUILDER="$host/machine_program/book/book_builder" >/dev/null
}

# Prints a ctest regex of the test suites of the given test programs (run under qemu).
suites_of() {
    local qemu=$1 program suites=()
    shift
    for program in "$@"; do
        [ -x "$program" ] || continue
        while read -r line; do
            [[ $line == *. ]] && suites+=("${line%.}")
        done < <("$qemu" "$program" --gtest_list_tests | grep -v '^ ')
    done
    local IFS='|'
    echo "^(${suites[*]})\\."
}

# Linux on 32-bit ARM, static: the whole test tree is cross-built and run under
# qemu-arm, but for the long runs labelled slow (the same code is run natively)
# and the programs that start the relay as a child process (an ARM process cannot
# start an ARM program without binfmt_misc): the relay is run end to end from the
# build machine instead.
run_arm() {
    local start build_start test_start dir=$root/build-arm qemu exclude
    start=$(date +%s)
    install_missing g++-arm-linux-gnueabihf googletest file
    command -v qemu-arm >/dev/null || command -v qemu-arm-static >/dev/null || install_missing qemu-user
    qemu=$(command -v qemu-arm || command -v qemu-arm-static)
    local install_seconds
    install_seconds=$(since "$start")

    build_start=$(date +%s)
    configure_cross "$dir" arm-linux-gnueabihf
    cmake --build "$dir" --parallel "$jobs"
    local build_seconds
    build_seconds=$(since "$build_start")
    check_file "$dir/bin/machine-relay" "ELF 32-bit LSB executable, ARM, EABI5" "statically linked"
    for image in quillonrx.bin kt770.bin; do
        [ -f "$dir/bin/$image" ] || { echo "cross: $dir/bin/$image is missing" >&2; exit 1; }
    done

    test_start=$(date +%s)
    exclude=$(suites_of "$qemu" "$dir/bin/uci_relay_dialogue_tests" "$dir/bin/machine_relay_tests" \
        "$dir/bin/uci_relay_test_rom_tests")
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 900 -LE slow -E "$exclude"
    ORVA_CROSS_RELAY="$dir/bin/machine-relay" ORVA_CROSS_LAUNCHER="$qemu" \
        "$host/bin/cross_relay_tests"
    summary+=("arm: install $install_seconds s, build $build_seconds s, tests $(since "$test_start") s")
}

# Windows on x86-64, static run time: the deliverable and the crash probe are
# built; under wine the relay runs end to end and the probe crashes on purpose.
run_win() {
    local start build_start test_start dir=$root/build-win
    start=$(date +%s)
    install_missing g++-mingw-w64-x86-64-posix googletest file wine64 wine
    local install_seconds
    install_seconds=$(since "$start")

    build_start=$(date +%s)
    configure_cross "$dir" x86_64-w64-mingw32
    cmake --build "$dir" --parallel "$jobs" --target machine-relay quillonrx kt770 platform_crash_probe
    local build_seconds
    build_seconds=$(since "$build_start")
    check_file "$dir/bin/machine-relay.exe" "PE32+ executable (console) x86-64"
    for image in quillonrx.bin kt770.bin; do
        [ -f "$dir/bin/$image" ] || { echo "cross: $dir/bin/$image is missing" >&2; exit 1; }
    done
    # Only the system's own DLLs: the C++ and thread run times are linked in.
    local dlls
    dlls=$(x86_64-w64-mingw32-objdump -p "$dir/bin/machine-relay.exe" | grep 'DLL Name' |
        awk '{print $3}' | sort -u | tr '\n' ' ')
    echo "DLLs of machine-relay.exe: $dlls"
    for dll in $dlls; do
        case $dll in
            KERNEL32.dll | msvcrt.dll) ;;
            *) echo "cross: machine-relay.exe imports $dll" >&2; exit 1 ;;
        esac
    done

    test_start=$(date +%s)
    export WINEDEBUG=-all
    # One wine session for all the tests: its server stays up, and the system
    # processes that the first program starts are started here with no pipe of
    # ours (they would keep a test's pipes open for seconds after the relay ends,
    # and a server that exits between two tests can drop the next one's start).
    # A fresh wine prefix also takes several seconds to set up: done here once.
    # The prefix is the script's own, so that its server is the only one ended
    # here and other wine sessions of the user are left alone.
    export WINEPREFIX=$dir/wine-prefix
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wine wineboot --init </dev/null >/dev/null 2>&1 || true
    ORVA_CROSS_RELAY="$dir/bin/machine-relay.exe" ORVA_CROSS_LAUNCHER=wine \
        ORVA_CROSS_CRASH_PROBE="$dir/tests/platform/platform_crash_probe.exe" \
        "$host/bin/cross_relay_tests"
    wineserver -k 2>/dev/null || true
    trap - EXIT
    summary+=("win: install $install_seconds s, build $build_seconds s, tests $(since "$test_start") s")
}

build_host_tools
for target in "${targets[@]}"; do
    case $target in
        arm) run_arm ;;
        win) run_win ;;
        *) echo "usage: scripts/cross.sh [arm] [win]" >&2; exit 2 ;;
    esac
done
printf '%s\n' "${summary[@]}"
