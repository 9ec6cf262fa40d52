#!/usr/bin/env bash
# Sets everything up, builds, and starts the engine on standard input and output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
bash scripts/build.sh >&2
exec build/bin/machine-relay
