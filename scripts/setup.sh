#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root),
# skipping packages that are already there; extra arguments are more packages.
set -euo pipefail
packages=(cmake g++ make ninja-build cc65 libgtest-dev libgmock-dev python3 clang libclang-rt-14-dev "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    # When another apt is at work, the install waits up to ten minutes for the
    # dpkg lock; the update does not wait for the lock of the package lists, so
    # it is tried again as long (any other failure ends the script).
    wait_lock=(-o DPkg::Lock::Timeout=600)
    for attempt in $(seq 120); do
        if errors=$(apt-get "${wait_lock[@]}" update -q 2>&1 >/dev/null); then
            break
        fi
        if [[ $errors != *"Could not get lock"* || $attempt -eq 120 ]]; then
            echo "$errors" >&2
            exit 1
        fi
        sleep 5
    done
    apt-get "${wait_lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi
