#!/usr/bin/env bash
# Usage: installed-program.sh BUILD_DIR
# Installs BUILD_DIR into a fresh prefix, validates the desktop entry and the metainfo, then
# starts the installed program from another folder under a private X server with a file handed
# over (`tembrix --share FILE`, as the desktop entry does) and checks that the file arrives and
# the window carries the entry's class, the title and an icon.
set -euo pipefail
build=$1
work=$(mktemp -d)
app_pid= xvfb_pid=
cleanup() {
    [[ -n $app_pid ]] && { kill "$app_pid"; wait "$app_pid"; } 2>/dev/null
    [[ -n $xvfb_pid ]] && { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
    rm -rf "$work"
    return 0
}
trap 'status=$?; set +e; cleanup; exit $status' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
DESTDIR= cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.tembrix.Tembrix
for f in bin/tembrix share/tembrix/Info.plist share/tembrix/AppIcon.png \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/256x256/apps/$id.png; do
    [[ -e $prefix/$f ]] || fail "$f is not installed"
done
[[ $(file -b "$prefix/share/icons/hicolor/256x256/apps/$id.png") == *"256 x 256"* ]] ||
    fail "the theme icon is not 256 px"
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "appstreamcli: $(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml")"
grep -qx "StartupWMClass=$id" "$prefix/share/applications/$id.desktop" || fail "no StartupWMClass"
grep -qx "Exec=tembrix --share %F" "$prefix/share/applications/$id.desktop" || fail "Exec"

# The window's title comes from the installed resources, not from the source tree.
sed -i 's#<string>Tembrix</string>#<string>Tembrix Installed</string>#' "$prefix/share/tembrix/Info.plist"

# A private X server on a display of its own choosing.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 60 -u "$fd" display || fail "Xvfb did not start"
export DISPLAY=:$display

mkdir -p "$work/elsewhere" "$work/home"
sox -n -r 44100 -c 2 "$work/elsewhere/handed song.wav" synth 2 sine 440 2>/dev/null
(
    cd "$work/elsewhere"
    unset TEMBRIX_SOURCE_DIR
    # Its window on the private X server, whatever driver the suite chose for its own tests.
    export TEMBRIX_HOME=$work/home SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
    export ASAN_OPTIONS=detect_leaks=0
    exec "$prefix/bin/tembrix" --share "handed song.wav"
) >"$work/app.log" 2>&1 &
app_pid=$!

# The handed file arrives as a copy in Documents, and the window shows.
arrived= window=
for _ in $(seq 1200); do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/app.log")"
    if [[ -z $arrived ]]; then
        for f in "$work/home/Documents/"handed*.wav; do
            [[ -f $f ]] && cmp -s "$f" "$work/elsewhere/handed song.wav" && arrived=$f
        done
    fi
    [[ -z $window ]] &&
        window=$(xwininfo -root -tree 2>/dev/null | awk '/"Tembrix Installed"/ {print $1; exit}')
    [[ -n $arrived && -n $window ]] && break
    sleep 0.1
done
[[ -n $arrived ]] || fail "the handed file did not arrive: $(cat "$work/app.log")"
[[ -n $window ]] || fail "no window titled from the installed resources"
props=$(xprop -id "$window" WM_CLASS _NET_WM_ICON | head -c 300)
[[ $props == *"WM_CLASS(STRING) = \"$id\", \"$id\""* ]] || fail "window class: $props"
[[ $props == *"_NET_WM_ICON(CARDINAL) = "* ]] || fail "no window icon: $props"
echo "installed program took $(basename "$arrived") in window $window"
