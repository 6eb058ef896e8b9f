#!/usr/bin/env bash
# Builds Velvix and starts the gadget on this desktop.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

velvix_require_packages "${VELVIX_BUILD_PACKAGES[@]}"
velvix_build velvix

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    velvix_say "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)."
    velvix_say "Velvix is a desktop gadget and needs a graphical session. Without one, try it on a"
    velvix_say "virtual X server:  xvfb-run -a $VELVIX_BUILD_DIR/src/velvix"
    exit 1
fi
exec "$VELVIX_BUILD_DIR/src/velvix" "$@"
