#!/bin/sh
# Renders every factory preset with a phrase suited to its category and writes, next to the
# WAV files under out/audition/, an index.html with each preset's name, category, comment,
# loudness and peak, a waveform and a spectrogram (sox).
#
#   tools/audition.sh [BUILD_DIR]     (default: build; needs ostrel-render and ostrel.clap built)
#
# Loudness is the RMS of both channels over the phrase window of the category, in dBFS; peak
# is over the phrase and its tail. Velocity 100, limiter off (the factory presets leave it off).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
render=$build/tools/ostrel-render
data=$build/ostrel/src/factory_data.inc
out=$root/out/audition

[ -x "$render" ] || { echo "audition: $render not built (ninja -C $build ostrel-render ostrel_clap)" >&2; exit 1; }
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

mkdir -p "$out"
rm -f "$out/.index"

# Phrases per category: "key:velocity:start:duration" notes, and the loudness window (s).
phrase() {
  case "$1" in
    Bass) echo "1.9 36:100:0:0.4,36:100:0.5:0.2,43:100:0.75:0.4,41:100:1.25:0.6" ;;
    Bell) echo "2.5 72:100:0:0.6,79:100:1.0:0.6" ;;
    Brass) echo "1.8 60:100:0:1.6,64:100:0:1.6,67:100:0:1.6" ;;
    Keys) echo "1.9 60:100:0:0.9,64:100:0:0.9,67:100:0:0.9,62:100:1.0:0.9,65:100:1.0:0.9,69:100:1.0:0.9" ;;
    Lead) echo "2.0 72:100:0:0.45,74:100:0.4:0.45,76:100:0.8:0.45,79:100:1.2:0.8" ;;
    Pluck) echo "1.75 60:100:0:0.2,64:100:0.25:0.2,67:100:0.5:0.2,72:100:0.75:0.2,67:100:1.0:0.2,64:100:1.25:0.5" ;;
    Ensemble) echo "2.0 48:100:0:2,55:100:0:2,60:100:0:2,64:100:0:2" ;;
    Pad) echo "3.0 48:100:0:2,55:100:0:2,60:100:0:2,64:100:0:2" ;;
    Texture) echo "3.0 48:100:0:3,60:100:0:3" ;;
    *) echo "1.5 60:100:0:1.5" ;;
  esac
}

list=$("$render" --list-factory)
echo "$list" | while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  category=${entry%%/*}
  slug=$(echo "$entry" | tr 'A-Z/ ' 'a-z__')
  set -- $(phrase "$category")
  window=$1 notes=$2
  seconds=$(awk "BEGIN { print $window + 1.5 }")
  echo "audition: $entry"
  "$render" --factory "$entry" --notes "$notes" --seconds "$seconds" --format s24 \
    -o "$out/$slug.wav" >"$out/$slug.log"
  sox "$out/$slug.wav" -n spectrogram -x 720 -y 257 -z 90 -t "$entry" -o "$out/$slug.spectrogram.png"
  echo "$entry	$slug	$window" >>"$out/.index"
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

def measure(path, window):
    w = wave.open(path)
    n, rate, width = w.getnframes(), w.getframerate(), w.getsampwidth()
    raw = w.readframes(n)
    full = float(1 << (8 * width - 1))
    vals = [int.from_bytes(raw[i:i + width], "little", signed=True) / full
            for i in range(0, len(raw), width)]
    left, right = vals[0::2], vals[1::2]
    m = min(len(left), int(window * rate))
    power = sum(l * l + r * r for l, r in zip(left[:m], right[:m])) / (2 * max(m, 1))
    peak = max(max(abs(v) for v in vals), 1e-10)
    db = lambda x: 20 * math.log10(max(x, 1e-10))
    return db(math.sqrt(power)), db(peak), left, right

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

rows = []
for line in open(os.path.join(out, ".index"), encoding="utf-8"):
    entry, slug, window = line.rstrip("\n").split("\t")
    category, name = entry.split("/", 1)
    rms, peak, left, right = measure(os.path.join(out, slug + ".wav"), float(window))
    waveform_svg(os.path.join(out, slug + ".wave.svg"), left, right)
    rows.append((category, name, slug, rms, peak))
os.remove(os.path.join(out, ".index"))

with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
    f.write("<!doctype html><meta charset=utf-8><title>ostrel factory presets</title>"
            "<style>body{font:14px sans-serif;background:#222;color:#ddd;max-width:1000px;margin:auto}"
            "section{border-top:1px solid #444;padding:8px 0}img{display:block;margin:4px 0}"
            "b{color:#fff}</style><h1>ostrel factory presets</h1>"
            "<p>Velocity 100, limiter off. Loudness: RMS of both channels over the category's "
            "phrase, dBFS. Peak: phrase and tail.</p>\n")
    if rows:
        lo, hi = min(r[3] for r in rows), max(r[3] for r in rows)
        f.write(f"<p>Loudness window {hi - lo:.1f} dB ({lo:.1f} to {hi:.1f} dBFS).</p>\n")
    for category, name, slug, rms, peak in rows:
        comment = comments.get((category, name), "")
        f.write(f"<section><b>{html.escape(category)} / {html.escape(name)}</b> &mdash; "
                f"loudness {rms:.1f} dBFS, peak {peak:.1f} dBFS "
                f"<audio controls src='{slug}.wav'></audio>"
                f"<p>{html.escape(comment)}</p><img src='{slug}.wave.svg' alt='waveform'>"
                f"<img src='{slug}.spectrogram.png' alt='spectrogram'></section>\n")
        print(f"{category:9} {name:18} loudness {rms:6.1f} dBFS  peak {peak:6.1f} dBFS")
PY
echo "audition: open $out/index.html"
