# Shared by run.sh and test.sh: Debian packages, the build, and plain messages.

VELVIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building and running the gadget needs.
VELVIX_BUILD_PACKAGES=(
    cmake g++ make
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxkbcommon-dev libxcb1-dev pkg-config
    nlohmann-json3-dev libfontconfig-dev qt6-multimedia-dev
    fonts-liberation2 fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji fonts-agave fonts-3270
)
# What the tests need on top: a private X server with a window manager and the X tools
# that look at the real window from outside, a Wayland compositor and the toolkit's Wayland
# platform, the tools that check and build the package, GLib's launcher (which starts the login
# entry as a desktop does), a system tray, a sound server with its recorder, the style and
# static checks, and a Japanese font for the dates in the user's language.
VELVIX_TEST_PACKAGES=(
    xvfb xauth openbox xdotool x11-utils trayer faketime pulseaudio pulseaudio-utils
    weston qt6-wayland
    desktop-file-utils appstream dpkg-dev file xdg-utils libglib2.0-bin
    clang-format clang-tidy fonts-vlgothic
)
# The second build under AddressSanitizer and UndefinedBehaviorSanitizer, and libFuzzer.
VELVIX_SANITIZER_PACKAGES=(
    clang libclang-rt-14-dev
)
# Extra cmake -D settings for the next velvix_build, e.g. the sanitizer build's.
VELVIX_CMAKE_ARGS=()

velvix_say() { printf 'velvix: %s\n' "$*" >&2; }
velvix_die() { velvix_say "$*"; exit 1; }

velvix_missing_packages() {
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' \
            || printf '%s\n' "$pkg"
    done
}

# Installs what is missing when this user may (root, or sudo without a password prompt);
# otherwise prints the exact command and stops.
velvix_require_packages() {
    command -v dpkg-query >/dev/null 2>&1 \
        || velvix_die "this script expects a Debian system (dpkg-query not found); install: $*"
    local missing
    mapfile -t missing < <(velvix_missing_packages "$@")
    [ "${#missing[@]}" -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo=(sudo)
        else
            velvix_say "missing Debian packages: ${missing[*]}"
            velvix_say "install them with:"
            printf '    sudo apt-get install -y %s\n' "${missing[*]}" >&2
            exit 1
        fi
    fi
    velvix_say "installing missing Debian packages: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq \
        || velvix_die "apt-get update failed; install by hand: apt-get install -y ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" \
        || velvix_die "apt-get install failed; install by hand: apt-get install -y ${missing[*]}"
    mapfile -t missing < <(velvix_missing_packages "$@")
    [ "${#missing[@]}" -eq 0 ] || velvix_die "still missing after install: ${missing[*]}"
}

# Configures and builds into $VELVIX_BUILD_DIR (default: build/ in the source tree); the
# arguments name the targets, none builds everything.
velvix_build() {
    VELVIX_BUILD_DIR="${VELVIX_BUILD_DIR:-$VELVIX_ROOT/build}"
    local jobs targets=()
    jobs="$(nproc 2>/dev/null || echo 2)"
    [ "$#" -gt 0 ] && targets=(--target "$@")
    cmake -S "$VELVIX_ROOT" -B "$VELVIX_BUILD_DIR" "${VELVIX_CMAKE_ARGS[@]}" >/dev/null \
        || velvix_die "cmake configure failed (see the messages above)"
    cmake --build "$VELVIX_BUILD_DIR" -j "$jobs" "${targets[@]}" \
        || velvix_die "the build failed (see the compiler messages above)"
}
