#!/bin/sh
# Renders every factory preset on a set of phrases and writes, next to the WAV files under
# out/audition/, an index.html with each preset's name, category, comment, loudness and peak,
# a waveform and a spectrogram (sox), and prints the same figures.
#
#   tools/audition.sh [BUILD_DIR]     (default: build; needs ostrel-render, ostrel-loudness and
#                                      ostrel.clap built)
#
# The phrases: single notes across the keyboard, a held triad, a held four-note chord and a
# melody (two octaves down for a bass), each at velocities 64, 100 and 127, and for the peak
# only a layered phrase (a low note under a held triad, a melody above) at 127; 0.5 s of tail.
# Loudness is ITU-R BS.1770 integrated loudness (LUFS, measured by ostrel-loudness), the mean
# over the phrases that suit the preset's category at all three velocities; peak is the largest
# over every phrase at velocity 127. Each preset plays with its own settings, limiter included.
# A preset outside the 6 LU loudness window (placed to hold the most presets), or peaking above
# -1 dBFS, is flagged.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
render=$build/tools/ostrel-render
data=$build/ostrel/src/factory_data.inc
out=$root/out/audition

loudness=$build/tests/support/ostrel-loudness

[ -x "$render" ] || { echo "audition: $render not built (ninja -C $build ostrel-render ostrel_clap)" >&2; exit 1; }
[ -x "$loudness" ] || { echo "audition: $loudness not built (ninja -C $build ostrel-loudness)" >&2; exit 1; }
[ -f "$data" ] || { echo "audition: $data not found (build ostrel_src first)" >&2; exit 1; }

# sox draws the spectrograms: install the Debian package when it is missing.
if ! command -v sox >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; elif command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "audition: sox is missing (run as root or install sudo)" >&2; exit 1; fi
  echo "audition: installing sox"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q --no-install-recommends sox >/dev/null
fi

mkdir -p "$out/takes"
rm -f "$out/.index" "$out/.measures"

# The phrases as "key:start:duration" notes, and the length of the phrase (s).
phrase() {
  case "$1" in
    notes) echo "2.45 36:0:0.45,48:0.5:0.45,60:1.0:0.45,72:1.5:0.45,84:2.0:0.45" ;;
    triad) echo "2.5 60:0:2.5,64:0:2.5,67:0:2.5" ;;
    chord) echo "2.5 48:0:2.5,55:0:2.5,60:0:2.5,64:0:2.5" ;;
    melody) echo "2.4 72:0:0.3,74:0.3:0.3,76:0.6:0.3,79:0.9:0.6,76:1.5:0.3,74:1.8:0.6" ;;
    layered) echo "3.0 36:0:3,60:0:3,64:0:3,67:0:3,72:0.5:0.45,74:1.0:0.45,76:1.5:0.45,79:2.0:0.9" ;;
    bassline) echo "2.4 36:0:0.3,38:0.3:0.3,40:0.6:0.3,43:0.9:0.6,40:1.5:0.3,38:1.8:0.6" ;;
  esac
}
# The phrases a category's loudness is taken over (the same table as the factory test's).
suits() {
  case "$1" in
    Bass|Lead|Utility) echo "notes melody" ;;
    Bell|Pluck) echo "notes triad melody" ;;
    Brass|Ensemble) echo "triad chord melody" ;;
    Keys) echo "notes triad chord melody" ;;
    Pad) echo "triad chord" ;;
    Texture) echo "notes triad chord" ;;
    *) echo "notes" ;;
  esac
}
# The take shown on the page: velocity 100 on the category's own kind of phrase.
shown() {
  case "$1" in
    Pad|Ensemble|Brass|Keys|Texture) echo chord ;;
    *) echo melody ;;
  esac
}

list=$("$render" --list-factory)
echo "$list" | while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  category=${entry%%/*}
  slug=$(echo "$entry" | tr 'A-Z/ ' 'a-z__')
  echo "audition: $entry"
  for name in notes triad chord melody layered; do
    source=$name
    [ "$name" = melody ] && [ "$category" = Bass ] && source=bassline
    set -- $(phrase "$source")
    length=$1 notes=$2
    seconds=$(awk "BEGIN { print $length + 0.5 }")
    counts=0
    case " $(suits "$category") " in *" $name "*) counts=1 ;; esac
    for velocity in 64 100 127; do
      [ "$counts" = 1 ] || [ "$velocity" = 127 ] || continue
      vnotes=$(echo "$notes" | awk -v v="$velocity" -F, '{ for (i = 1; i <= NF; i++) { split($i, f, ":"); printf "%s%s:%s:%s:%s", (i > 1 ? "," : ""), f[1], v, f[2], f[3] } }')
      take="$out/takes/$slug.$name.$velocity.wav"
      "$render" --factory "$entry" --notes "$vnotes" --seconds "$seconds" --format s24 \
        -o "$take" >"$out/takes/$slug.$name.$velocity.log"
      printf '%s\t%s\t%s\t%s\t' "$entry" "$name" "$velocity" "$counts" >>"$out/.measures"
      "$loudness" "$take" | cut -f2,3 >>"$out/.measures"
    done
  done
  cp "$out/takes/$slug.$(shown "$category").100.wav" "$out/$slug.wav"
  sox "$out/$slug.wav" -n spectrogram -x 720 -y 257 -z 90 -t "$entry" -o "$out/$slug.spectrogram.png"
  echo "$entry	$slug" >>"$out/.index"
done

# Loudness, peak, waveform pictures and the page.
/usr/bin/python3 - "$out" "$data" <<'PY'
import html, math, os, re, struct, sys, wave
out, data = sys.argv[1], sys.argv[2]
text = open(data, encoding="utf-8").read()
comments = {}
for block in re.findall(r'R"ostrel_preset\((.*?)\)ostrel_preset"', text, re.S):
    fields = dict(re.findall(r"^(name|category|comment) = (.*)$", block, re.M))
    comments[(fields.get("category"), fields.get("name"))] = fields.get("comment", "")

def read_wave(path):
    w = wave.open(path)
    n, width = w.getnframes(), w.getsampwidth()
    raw = w.readframes(n)
    full = float(1 << (8 * width - 1))
    vals = [int.from_bytes(raw[i:i + width], "little", signed=True) / full
            for i in range(0, len(raw), width)]
    return vals[0::2], vals[1::2]

def waveform_svg(path, left, right, width=720, height=120):
    mono = [(l + r) / 2 for l, r in zip(left, right)]
    step = max(1, len(mono) // width)
    pts_hi, pts_lo = [], []
    for x in range(width):
        chunk = mono[x * step:(x + 1) * step] or [0.0]
        pts_hi.append(f"{x},{height / 2 - max(chunk) * height / 2:.1f}")
        pts_lo.append(f"{x},{height / 2 - min(chunk) * height / 2:.1f}")
    poly = " ".join(pts_hi + pts_lo[::-1])
    with open(path, "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">'
                f'<rect width="100%" height="100%" fill="#111"/>'
                f'<polygon points="{poly}" fill="#6cf"/></svg>\n')

# Per preset: the loudness of every take that counts, and the peak of every velocity-127 take.
takes = {}
for line in open(os.path.join(out, ".measures"), encoding="utf-8"):
    entry, phrase, velocity, counts, lufs, peak = line.rstrip("\n").split("\t")
    t = takes.setdefault(entry, {"lufs": [], "peak": -200.0, "peak_phrase": ""})
    if counts == "1":
        t["lufs"].append(float(lufs))
    if velocity == "127" and float(peak) > t["peak"]:
        t["peak"], t["peak_phrase"] = float(peak), phrase
os.remove(os.path.join(out, ".measures"))

rows = []
for line in open(os.path.join(out, ".index"), encoding="utf-8"):
    entry, slug = line.rstrip("\n").split("\t")
    category, name = entry.split("/", 1)
    t = takes[entry]
    lufs = sum(t["lufs"]) / len(t["lufs"]) if t["lufs"] else float("-inf")
    left, right = read_wave(os.path.join(out, slug + ".wav"))
    waveform_svg(os.path.join(out, slug + ".wave.svg"), left, right)
    rows.append((category, name, slug, lufs, t["peak"], t["peak_phrase"]))
os.remove(os.path.join(out, ".index"))

# The window: the 6 LU span of loudness that holds the most presets (of equal ones, the one
# nearest the median); a preset outside it is flagged, as is one peaking above the ceiling.
WINDOW, CEILING = 6.0, -1.0  # LU; dBFS at velocity 127
levels = sorted(r[3] for r in rows)
median = levels[len(levels) // 2] if levels else 0.0
window_lo = median - WINDOW / 2
best = -1
for lo in levels:
    held = sum(1 for l in levels if lo <= l <= lo + WINDOW)
    if held > best or (held == best and
                       abs(lo + WINDOW / 2 - median) < abs(window_lo + WINDOW / 2 - median)):
        best, window_lo = held, lo
window_hi = window_lo + WINDOW
def flags(lufs, peak):
    f = []
    if not window_lo <= lufs <= window_hi:
        f.append("OUTSIDE WINDOW")
    if peak > CEILING:
        f.append("PEAK ABOVE -1 dBFS")
    return f

with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
    f.write("<!doctype html><meta charset=utf-8><title>ostrel factory presets</title>"
            "<style>body{font:14px sans-serif;background:#222;color:#ddd;max-width:1000px;margin:auto}"
            "section{border-top:1px solid #444;padding:8px 0}img{display:block;margin:4px 0}"
            "b{color:#fff}.flag{color:#f66}</style><h1>ostrel factory presets</h1>"
            "<p>Loudness: ITU-R BS.1770 integrated loudness, the mean over the phrases that suit "
            "the category (single notes across the keyboard, held triad, held four-note chord, "
            "melody) at velocities 64, 100 and 127. Peak: the loudest velocity-127 phrase with "
            "its tail. Each preset with its own settings, limiter included. The player holds "
            "the velocity-100 take of the category's own kind of phrase.</p>\n")
    if rows:
        lo, hi = levels[0], levels[-1]
        f.write(f"<p>Loudness from {lo:.1f} to {hi:.1f} LUFS ({hi - lo:.1f} LU, median "
                f"{median:.1f}); flagged: outside the {WINDOW:.0f} LU window {window_lo:.1f} to "
                f"{window_hi:.1f} LUFS, or peak above {CEILING:.0f} dBFS.</p>\n")
    for category, name, slug, lufs, peak, phrase in rows:
        comment = comments.get((category, name), "")
        flag = " ".join(flags(lufs, peak))
        f.write(f"<section><b>{html.escape(category)} / {html.escape(name)}</b> &mdash; "
                f"loudness {lufs:.1f} LUFS, peak {peak:.1f} dBFS ({phrase}) "
                f"<span class=flag>{html.escape(flag)}</span> "
                f"<audio controls src='{slug}.wav'></audio>"
                f"<p>{html.escape(comment)}</p><img src='{slug}.wave.svg' alt='waveform'>"
                f"<img src='{slug}.spectrogram.png' alt='spectrogram'></section>\n")
        print(f"{category:9} {name:18} loudness {lufs:6.1f} LUFS  peak {peak:6.1f} dBFS "
              f"({phrase:6}) {flag}")
    if rows:
        print(f"loudness {levels[0]:.1f} to {levels[-1]:.1f} LUFS ({levels[-1] - levels[0]:.1f} "
              f"LU, median {median:.1f}); window {window_lo:.1f} to {window_hi:.1f} LUFS")
PY
echo "audition: open $out/index.html"
