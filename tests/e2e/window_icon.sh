#!/usr/bin/env bash
# The program's icon as the desktop gets it: title bars and taskbars draw the
# images a window offers in _NET_WM_ICON. Runs in an X session of its own
# (see x_session.sh).
#   window_icon.sh PROGRAM ICON_DIR
# ICON_DIR holds the packaged icon as <size>x<size>/p_rechner.png.
set -uo pipefail

program=$1
icon_dir=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Prints the images of a window's _NET_WM_ICON, one line each:
# "W H pixel pixel ...". The property is a run of images: width, height,
# then width * height ARGB pixels.
read_icon() {  # window
  xprop -id "$1" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr -d ' ' | tr ',' '\n' |
    awk 'left == 0 { if (NR > 1) print line; w = $1; getline h; left = w * h; line = w " " h; next }
         { line = line " " $1; left-- }
         END { if (line != "") print line }'
}

# Starts the program with the data directories given, and prints the images
# of its main window's icon once it equals `want`, or as they are after ten
# seconds. The program looks its name up in the icon theme only after its
# first frame, so a theme's icon comes a moment after the window.
icon_images() {  # data_dir [want]
  local app_pid main images
  XDG_DATA_DIRS=$1 XDG_DATA_HOME=$data/none LANG=de_DE.UTF-8 LC_ALL= "$program" &
  app_pid=$!
  main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Taschenrechner$' | head -1)
  if [ -n "$main" ]; then
    for _ in $(seq 100); do
      images=$(read_icon "$main")
      [ -z "${2:-}" ] || [ "$images" = "$2" ] && break
      sleep 0.1
    done
    printf '%s\n' "$images"
  else
    echo "FAIL: window did not appear" >&2
  fi
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
}

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/none" "$data/theme/icons/hicolor/32x32/apps"

# With no icon theme that knows the program, its own images.
images=$(icon_images "$data/none")
sizes=$(awk '{ print $1 "x" $2 }' <<<"$images" | sort -n | tr '\n' ' ')
echo "icon sizes: $sizes"
for want in 16x16 22x22 24x24 32x32 48x48 64x64; do
  grep -qw "$want" <<<"$sizes" || fail "no $want image in _NET_WM_ICON"
done

# Every image is the packaged one of its size. The property holds ARGB
# pixels; a translucent pixel may come back one step off in a colour channel
# from the toolkit's premultiplied alpha, and a fully transparent one may
# carry any colour.
while read -r w h pixels; do
  [ -n "$w" ] || continue
  packaged=$icon_dir/${w}x${h}/p_rechner.png
  [ -f "$packaged" ] || { fail "an image of ${w}x${h}, which the package has not"; continue; }
  differing=$(paste <(tr ' ' '\n' <<<"$pixels") \
                    <(convert "$packaged" -depth 8 rgba:- | od -An -tu1 -v -w4) |
    awk 'function ch(v, shift) { return int(v / shift) % 256 }
         { a = ch($1, 16777216); r = ch($1, 65536); g = ch($1, 256); b = $1 % 256
           if (a != $5) { bad++; next }
           if (a == 0) next
           tol = (a == 255 ? 0 : 1)
           if (r - $2 > tol || $2 - r > tol || g - $3 > tol || $3 - g > tol || b - $4 > tol || $4 - b > tol) bad++ }
         END { print bad + 0 }')
  if [ "$differing" = 0 ]; then echo "ok: ${w}x${h} is the packaged image"
  else fail "${w}x${h}: $differing pixels differ from $packaged"; fi
done <<<"$images"

# An icon installed in the desktop's theme wins: here a red square.
cat >"$data/theme/icons/hicolor/index.theme" <<'THEME'
[Icon Theme]
Name=Hicolor
Directories=32x32/apps

[32x32/apps]
Size=32
Type=Fixed
THEME
convert -size 32x32 xc:red "$data/theme/icons/hicolor/32x32/apps/p_rechner.png"
red=$(printf '32 32'; for _ in $(seq 1024); do printf ' 4294901760'; done)  # 0xFFFF0000
themed=$(icon_images "$data/theme" "$red")
if [ "$themed" = "$red" ]; then echo "ok: the theme's icon wins"
else fail "the theme's icon did not win: got sizes $(awk '{ printf "%sx%s ", $1, $2 }' <<<"$themed")"; fi

[ "$failures" -eq 0 ] && echo PASS || { echo "$failures check(s) failed"; exit 1; }
