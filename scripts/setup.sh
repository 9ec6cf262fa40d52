#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root),
# skipping packages that are already there.
set -euo pipefail
packages=(cmake g++ make ninja-build cc65 libgtest-dev libgmock-dev python3 clang libclang-rt-14-dev "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
