#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs the installed game from elsewhere, the way a
# packager would: usage install_test.sh BUILD_DIR VERSION
set -euo pipefail

build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() {
    printf 'install test: %s\n' "$*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2
    fail "cmake --install failed"
}

for f in bin/lootvale share/lootvale/content/build.json share/applications/lootvale.desktop \
    share/icons/hicolor/48x48/apps/lootvale.png share/icons/hicolor/256x256/apps/lootvale.png; do
    [[ -f "$prefix/$f" ]] || fail "$f is not installed"
done
[[ -x "$prefix/bin/lootvale" ]] || fail "bin/lootvale is not executable"
for size in 48 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/lootvale.png"
    [[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" == "89504e470d0a1a0a" ]] || fail "$png is not a PNG"
    # Width and height sit in the IHDR chunk, big-endian, at bytes 16 and 20.
    w=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
    h=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n')))
    [[ "$w" == "$size" && "$h" == "$size" ]] || fail "$png is ${w}x${h}, not ${size}x${size}"
done

# Run from a folder that has nothing of the game in it, with no display.
elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"
cd "$elsewhere"
run() { env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/xdg" "$@"; }

out="$(run "$prefix/bin/lootvale" --version)" || fail "--version exited with $?"
[[ "$out" == "lootvale $version" ]] || fail "--version printed '$out', not 'lootvale $version'"

data="$work/data"
run "$prefix/bin/lootvale" --headless --frames 5 --data-dir "$data" --verbose 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; fail "--headless --frames 5 exited with $?"; }
log="$data/lootvale.log"
[[ -f "$log" ]] || fail "no log file in the data directory"
# The content came from the prefix, not from the source tree the binary was built from.
grep -qF "content folder: $prefix/share/lootvale/content" "$log" ||
    { cat "$log" >&2; fail "the installed game did not use the installed content"; }
# A line the game's logic writes (the hero picking its attack), its text unchanged behind the time and level.
grep -qE '^\[[0-9-]+ [0-9:.]+\] \[info\] Player choose Melee attack$' "$log" ||
    { cat "$log" >&2; fail "the game's 'Player choose Melee attack' line is not in the log file verbatim"; }

# Without --data-dir: the per-user data directory under the XDG data home.
run "$prefix/bin/lootvale" --headless --frames 1 2>"$work/run.err" ||
    { cat "$work/run.err" >&2; fail "a run without --data-dir exited with $?"; }
found="$(find "$work/xdg" -name lootvale.log | head -n 1)"
[[ -n "$found" ]] || fail "a run without --data-dir left no log under \$XDG_DATA_HOME"

# --content still wins, and a wrong one is a clear error with status 2.
status=0
run "$prefix/bin/lootvale" --headless --frames 1 --data-dir "$data" --content "$work/none" 2>"$work/run.err" ||
    status=$?
[[ "$status" == 2 ]] || fail "--content with a missing folder exited with $status, not 2"
grep -qF "$work/none" "$work/run.err" || fail "the error for a missing --content does not name it"

desktop="$prefix/share/applications/lootvale.desktop"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects lootvale.desktop"
else
    echo "install test: desktop-file-validate not found (desktop-file-utils); checking the entry by hand"
    [[ "$(head -n 1 "$desktop")" == "[Desktop Entry]" ]] || fail "lootvale.desktop does not start with [Desktop Entry]"
    for key in Type=Application Name= Exec= Icon=; do
        grep -q "^$key" "$desktop" || fail "lootvale.desktop has no $key line"
    done
    if grep -vE '^(\[Desktop Entry\]|[A-Za-z0-9-]+(\[[^]]+\])?=.*|#.*|)$' "$desktop"; then
        fail "lootvale.desktop has lines that are neither keys nor comments"
    fi
fi
exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[[ -x "$prefix/bin/$exec_name" ]] || fail "Exec=$exec_name is not an installed program"
icon_name="$(sed -n 's/^Icon=//p' "$desktop")"
[[ -f "$prefix/share/icons/hicolor/256x256/apps/$icon_name.png" ]] || fail "Icon=$icon_name has no installed icon"

echo "install test: installed, ran from another folder, and the desktop entry checks out"
