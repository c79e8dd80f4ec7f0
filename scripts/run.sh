#!/usr/bin/env bash
# Sets up, builds and starts the player on its built-in demo (a local simulator of the
# publisher's service and delivery network with a sample course).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "$root/scripts/demo.sh" "$@"
