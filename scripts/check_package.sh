#!/usr/bin/env bash
# Checks the Debian packages that package.sh built into dist/ (both, or
# those of the architectures named): their control data and files, lintian
# (an error, a warning or a binary built without Debian's hardening fails),
# the desktop entry, and that the amd64 program, unpacked from its package
# into a scratch folder rather than installed, tells its version, starts on
# an X server of its own and shows its window with the logo as its icon.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
kolvane_setup_package

arches=("$@")
[ ${#arches[@]} -eq 0 ] && arches=(amd64 armhf)
status=0
fail() { echo "check_package: $*" >&2; status=1; }

scratch=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

icon_sizes=(16 22 24 32 48 64 128)
for arch in "${arches[@]}"; do
  debs=(dist/kolvane_*_"$arch".deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one $arch package in dist/, found: ${debs[*]}"
    continue
  fi
  deb=${debs[0]}
  echo "== $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"

  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb: Architecture is not $arch"
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libc6 libqt6widgets6 libasound2; do
    grep -q "\b$lib\b" <<<"$depends" || fail "$deb: Depends lacks $lib: $depends"
  done
  contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
  expected=(./usr/bin/kolvane ./usr/share/applications/kolvane.desktop
            ./usr/share/doc/kolvane/copyright ./usr/share/doc/kolvane/changelog.gz
            ./usr/share/man/man1/kolvane.1.gz)
  for size in "${icon_sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/kolvane.png")
  done
  for file in "${expected[@]}"; do
    grep -qx -- "$file" <<<"$contents" || fail "$deb: no $file"
  done

  echo "== lintian $deb"
  # The hardening tags are only informational to lintian; here they fail.
  report=$(lintian --display-info "$deb" 2>/dev/null) || fail "$deb: lintian reports errors"
  [ -n "$report" ] && echo "$report"
  grep -q '^[EW]: ' <<<"$report" && fail "$deb: lintian reports errors or warnings"
  grep -Eq ' hardening-no-(bindnow|fortify-functions) ' <<<"$report" &&
    fail "$deb: built without Debian's hardening flags"

  tree="$scratch/$arch"
  dpkg-deb -x "$deb" "$tree"
  case "$arch" in
    amd64) machine='ELF 64-bit.*x86-64' ;;
    armhf) machine='ELF 32-bit.*ARM' ;;
  esac
  file -b "$tree/usr/bin/kolvane" | grep -q "$machine" ||
    fail "$deb: usr/bin/kolvane is $(file -b "$tree/usr/bin/kolvane")"
  desktop-file-validate "$tree/usr/share/applications/kolvane.desktop" ||
    fail "$deb: the desktop entry does not validate"
done

# The unpacked amd64 program on an Xvfb that picks a free display itself,
# with a home folder of its own so no settings of this machine are touched.
if [[ " ${arches[*]} " == *" amd64 "* ]] && [ -x "$scratch/amd64/usr/bin/kolvane" ]; then
  echo "== starting the unpacked amd64 program"
  version=$(dpkg-deb -f dist/kolvane_*_amd64.deb Version)
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/amd64/usr/bin/kolvane" --version) || true
  [ "$said" = "Kolvane $version" ] || fail "kolvane --version says \"$said\", the package is $version"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$scratch/display" ]; then
    fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
  else
    export DISPLAY=":$(cat "$scratch/display")"
    mkdir -p "$scratch/home"
    env -u XDG_CONFIG_HOME HOME="$scratch/home" QT_QPA_PLATFORM=xcb \
      "$scratch/amd64/usr/bin/kolvane" >"$scratch/program.log" 2>&1 &
    program_pid=$!
    window=
    for _ in $(seq 300); do
      window=$(xdotool search --onlyvisible --class Kolvane64 2>/dev/null | head -1) && [ -n "$window" ] && break
      kill -0 "$program_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$window" ]; then
      fail "the unpacked program showed no window: $(cat "$scratch/program.log")"
    else
      xwininfo -id "$window" | sed -n 's/^xwininfo: //p; s/^ *\(Width\|Height\|Map State\):/&/p'
      xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "its window is not viewable"
      xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (150 x 150)' || fail "its window does not carry the logo as its icon"
      [ "$(readlink -f /proc/$program_pid/exe)" = "$(readlink -f "$scratch/amd64/usr/bin/kolvane")" ] ||
        fail "the window's program is not the unpacked one"
    fi
  fi
fi

[ $status -eq 0 ] && echo "check_package: the packages are sound"
exit $status
