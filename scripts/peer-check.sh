#!/usr/bin/env bash
# A check by hand, not run by CI: how much of each file's text another
# program finds again in the RTF our writer makes of it. LibreOffice
# (soffice) converts every file to text twice, from the original and from
# our RTF of it (loaded by our reader, saved by our writer); the table gives
# the share of the original's text, in order, that the second text holds.
#   scripts/peer-check.sh [files...]   (default: the RTF files of
#                                       ../shared/fixtures/peers-rw and peers)
# Needs a test build (scripts/build.sh test) for the rtf_resave helper.
set -euo pipefail
cd "$(dirname "$0")/.."

# scripts/peer-check.sh --pdf [file.rtf]
# Our PDF export beside LibreOffice's: a long text document (by default one
# made here of about 300 pages, like the export benchmark's), saved as RTF,
# is read, laid out and exported by our rtf_pdf helper and converted by
# soffice --headless --convert-to pdf; the table gives the pages and the
# seconds of each. Without LibreOffice only our export is timed. The helper
# comes from the test build (sanitizers slow it down): PEER_BUILD names
# another build folder with tests, e.g. one of CMAKE_BUILD_TYPE=Release.
if [ "${1:-}" = "--pdf" ]; then
  shift
  command -v pdfinfo >/dev/null || { echo "peer-check --pdf needs pdfinfo" >&2; exit 2; }
  build=${PEER_BUILD:-build/test}
  cmake --build "$build" --target rtf_pdf >/dev/null
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if [ $# -gt 0 ]; then
    doc=$1
  else
    doc="$work/long.rtf"
    python3 - "$doc" <<'PY'
import sys
words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
         "tempor incididunt ut labore et dolore magna aliqua").split()
with open(sys.argv[1], "w") as f:
    f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
            "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\n")
    for p in range(2150):
        text = " ".join(words[(p * 7 + i) % len(words)] for i in range(90))
        f.write("\\pard\\f0\\fs24 %d. %s.\\par\n" % (p + 1, text.capitalize()))
    f.write("}\n")
PY
  fi
  mkdir -p "$work/ours" "$work/peer"
  name=$(basename "${doc%.*}")
  ours=$(QT_QPA_PLATFORM=offscreen "$build"/tests/pdf/rtf_pdf "$doc" "$work/ours/$name.pdf")
  pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }
  printf '%-12s %6s %10s\n' "" "pages" "seconds"
  awk -F'\t' -v p="$(pages "$work/ours/$name.pdf")" \
    '{printf "%-12s %6s %10.2f   (layout %.2f s before it)\n", "ours", p, $3 / 1000, $2 / 1000}' \
    <<<"$ours"
  if ! command -v soffice >/dev/null; then
    echo "LibreOffice (soffice) is not installed: its conversion was not timed." >&2
    exit 2
  fi
  start=$(date +%s.%N)
  soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf \
    --outdir "$work/peer" "$doc" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  printf '%-12s %6s %10.2f   (start-up included)\n' "LibreOffice" \
    "$(pages "$work/peer/$name.pdf")" "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')"
  exit 0
fi

# scripts/peer-check.sh --print [file.rtf]
# The editor's printing through the print server: a document of an A4
# page, an A5 landscape page and another A4 page (by default; or the file
# given) is printed by the rtf_print helper with the editor's Print on a
# cups-pdf queue (PEER_QUEUE, default "PDF"). The PDF that arrives in the
# queue's output folder (PEER_PDF_DIR, default the newest PDF under
# /var/spool/cups-pdf and ~/PDF) must hold as many pages as the document
# lays out, each of the same size within a point. Needs a running cupsd
# with a cups-pdf queue (packages cups and printer-driver-cups-pdf; e.g.
# lpadmin -p PDF -v cups-pdf:/ -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd)
# and a test build (PEER_BUILD, default build/test). The stock filter chain
# of such a queue puts every page of a job on the job's one media: pages of
# another size then show as NO, as they do for any mixed-size PDF sent with
# lp.
if [ "${1:-}" = "--print" ]; then
  shift
  command -v pdfinfo >/dev/null || { echo "peer-check --print needs pdfinfo" >&2; exit 2; }
  command -v lpstat >/dev/null || { echo "peer-check --print needs CUPS (lpstat)" >&2; exit 2; }
  queue=${PEER_QUEUE:-PDF}
  lpstat -p "$queue" >/dev/null 2>&1 || { echo "no print queue $queue" >&2; exit 2; }
  build=${PEER_BUILD:-build/test}
  cmake --build "$build" --target rtf_print >/dev/null
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if [ $# -gt 0 ]; then
    doc=$1
  else
    doc="$work/mixed.rtf"
    cat >"$doc" <<'RTF'
{\rtf1\ansi\deff0{\fonttbl{\f0 Liberation Serif;}}\paperw11906\paperh16838\margl1134\margr1134\margt1134\margb1134\f0\fs24
\sectd\pgwsxn11906\pghsxn16838\pard PAGE1 first A4 page\par
\sect\sectd\lndscpsxn\pgwsxn11906\pghsxn8391\pard PAGE2 landscape A5 page\par
\sect\sectd\pgwsxn11906\pghsxn16838\pard PAGE3 last A4 page
}
RTF
  fi
  dirs=${PEER_PDF_DIR:-/var/spool/cups-pdf $HOME/PDF}
  touch "$work/start"
  QT_QPA_PLATFORM=offscreen "$build"/tests/editor/rtf_print "$queue" "$doc" >"$work/ours.txt"
  cat "$work/ours.txt"
  # The job arrives when the queue has worked it off.
  arrived=""
  for _ in $(seq 1 60); do
    # shellcheck disable=SC2086
    arrived=$(find $dirs -name '*.pdf' -newer "$work/start" 2>/dev/null | head -n 1 || true)
    [ -n "$arrived" ] && [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && break
    sleep 1
  done
  [ -n "$arrived" ] || { echo "no PDF arrived from queue $queue" >&2; exit 1; }
  echo "arrived: $arrived"
  pdfinfo -f 1 -l 1000 "$arrived" | awk '/^Page +[0-9]+ size:/ {print $2, $4, $6}' >"$work/peer.txt"
  awk '/^page / {sub(":", "", $2); print $2, $3, $5}' "$work/ours.txt" >"$work/laid.txt"
  printf '%-6s %18s %18s %5s\n' "page" "laid out (pt)" "arrived (pt)" "same"
  same=yes
  if [ "$(wc -l <"$work/laid.txt")" != "$(wc -l <"$work/peer.txt")" ]; then same=no; fi
  paste -d' ' "$work/laid.txt" "$work/peer.txt" | while read -r n w h _ pw ph; do
    ok=$(awk -v a="$w" -v b="$h" -v c="${pw:-0}" -v d="${ph:-0}" \
      'BEGIN {print ((a - c < 1 && c - a < 1 && b - d < 1 && d - b < 1) ? "yes" : "NO")}')
    printf '%-6s %8s x %-7s %8s x %-7s %5s\n' "$n" "$w" "$h" "${pw:--}" "${ph:--}" "$ok"
  done | tee "$work/table.txt"
  grep -q ' NO$' "$work/table.txt" && same=no
  echo "same pages and sizes: $same"
  [ "$same" = yes ]
  exit $?
fi

command -v soffice >/dev/null || { echo "peer-check needs LibreOffice (soffice)" >&2; exit 2; }

# scripts/peer-check.sh --docs [files...]   (default: the whole files of
#   ../shared/fixtures/real-4)
# Documents as a user sees them: each file is read by our readers in the
# format its extension names, laid out (rtf_pages) and exported (rtf_pdf),
# and converted to PDF by LibreOffice from the same file; the table gives
# both page counts, and page 1 of both goes to PNG pictures side by side
# in PEER_OUT (default build/peer-docs) to look at.
if [ "${1:-}" = "--docs" ]; then
  shift
  command -v pdftoppm >/dev/null || { echo "peer-check --docs needs pdftoppm" >&2; exit 2; }
  build=${PEER_BUILD:-build/test}
  cmake --build "$build" --target rtf_pages rtf_pdf >/dev/null
  if [ $# -gt 0 ]; then
    files=("$@")
  else
    files=(../shared/fixtures/real-4/*.docx ../shared/fixtures/real-4/*.rtf ../shared/fixtures/real-4/*.html)
  fi
  out=${PEER_OUT:-build/peer-docs}
  mkdir -p "$out"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }
  printf '%-55s %6s %12s\n' "file" "ours" "LibreOffice"
  for file in "${files[@]}"; do
    name=$(basename "$file")
    stem=${name%.*}
    ours=$(QT_QPA_PLATFORM=offscreen "$build"/tests/paint/rtf_pages "$file" 2>&1 | cut -f1,3 | tr '\t' ' ' || true)
    QT_QPA_PLATFORM=offscreen "$build"/tests/pdf/rtf_pdf "$file" "$work/$stem.ours.pdf" >/dev/null 2>&1 || true
    soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf \
      --outdir "$work/peer" "$file" >/dev/null 2>&1 || true
    peer=$(pages "$work/peer/$stem.pdf")
    [ -f "$work/$stem.ours.pdf" ] && pdftoppm -r 50 -f 1 -l 1 -png -singlefile "$work/$stem.ours.pdf" "$out/$stem.ours"
    [ -f "$work/peer/$stem.pdf" ] && pdftoppm -r 50 -f 1 -l 1 -png -singlefile "$work/peer/$stem.pdf" "$out/$stem.peer"
    printf '%-55s %6s %12s\n' "$name" "${ours:--}" "${peer:--}"
  done
  echo "page 1 of each: $out/<name>.ours.png beside $out/<name>.peer.png"
  exit 0
fi

# scripts/peer-check.sh --pages [files...]   (default: the layout fixtures of
#   tests/data/rtf/pages and the table fixtures of tests/data/rtf)
# Page counts instead of text: each file is saved as RTF by our writer, then
# laid out by our formatter with measured fonts and converted to PDF by
# LibreOffice; the counts should differ by at most one page.
if [ "${1:-}" = "--pages" ]; then
  shift
  command -v pdfinfo >/dev/null || { echo "peer-check --pages needs pdfinfo" >&2; exit 2; }
  cmake --build build/test --target rtf_resave rtf_pages >/dev/null
  if [ $# -gt 0 ]; then
    files=("$@")
  else
    files=(tests/data/rtf/pages/*.rtf tests/data/rtf/tables_*.rtf tests/data/rtf/peers/*.rtf)
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/ours" "$work/pdf"
  for file in "${files[@]}"; do
    build/test/tests/formats/rtf_resave "$file" "$work/ours/$(basename "$file")" ||
      echo "our reader or writer failed on $file" >&2
  done
  QT_QPA_PLATFORM=offscreen build/test/tests/paint/rtf_pages "$work"/ours/*.rtf >"$work/ours.txt" || true
  soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf \
    --outdir "$work/pdf" "$work"/ours/*.rtf >/dev/null 2>&1
  python3 - "$work" <<'PY'
import os, subprocess, sys
work = sys.argv[1]
ours = {}
with open(os.path.join(work, "ours.txt")) as f:
    for line in f:
        parts = line.rstrip("\n").split("\t")
        ours[os.path.basename(parts[1])] = parts[0]
print(f"{'file':45} {'ours':>5} {'LibreOffice':>11} {'within 1':>9}")
bad = 0
for name in sorted(ours):
    pdf = os.path.join(work, "pdf", os.path.splitext(name)[0] + ".pdf")
    peer = "-"
    if os.path.exists(pdf):
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
        peer = next((l.split()[1] for l in info.splitlines() if l.startswith("Pages:")), "-")
    ok = ours[name].isdigit() and peer.isdigit() and abs(int(ours[name]) - int(peer)) <= 1
    bad += 0 if ok else 1
    print(f"{name:45} {ours[name]:>5} {peer:>11} {'yes' if ok else 'NO':>9}")
sys.exit(1 if bad else 0)
PY
  exit $?
fi
# scripts/peer-check.sh --html
# Our HTML and XHTML in another program: the round-trip test of the HTML
# writer leaves a few generated files, each with the document's words in a
# .txt beside it (html_writer_out, kept in build/test/kept); LibreOffice converts
# each to text, and the table gives the share of the document's words it
# finds in order.
if [ "${1:-}" = "--html" ]; then
  out=build/test/kept/html_writer_out
  rm -rf "$out"
  ZQ_TEST_KEEP_DIR=$PWD/build/test/kept build/test/tests/formats/formats_tests --gtest_brief=1 \
    --gtest_filter='HtmlWriterRoundTrip.*' >/dev/null || true
  [ -d "$out" ] || { echo "build the formats tests first (html_writer_out is missing)" >&2; exit 2; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/txt"
  for file in "$out"/*.html "$out"/*.xhtml; do
    [ -e "$file" ] || continue
    soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "txt:Text" \
      --outdir "$work/txt/$(basename "$file" | tr . _)" "$file" >/dev/null 2>&1 || true
  done
  python3 - "$out" "$work/txt" <<'PY'
import glob, os, sys
out, txt = sys.argv[1], sys.argv[2]
print(f"{'file':30} {'words':>6} {'in order':>9}")
bad = 0
for expected in sorted(glob.glob(os.path.join(out, "*.txt"))):
    source = expected[:-4]
    words = open(expected, encoding="utf-8").read().split()
    got = glob.glob(os.path.join(txt, os.path.basename(source).replace(".", "_"), "*.txt"))
    found = open(got[0], encoding="utf-8", errors="replace").read().split() if got else []
    at = 0
    hits = 0
    for w in words:
        k = at
        while k < len(found) and w not in found[k]:
            k += 1
        if k < len(found):
            hits += 1
            at = k + 1
    share = 100.0 * hits / len(words) if words else 100.0
    bad += 0 if share == 100.0 else 1
    print(f"{os.path.basename(source):30} {len(words):>6} {share:>8.1f}%")
sys.exit(1 if bad else 0)
PY
  exit $?
fi
# scripts/peer-check.sh --docx
# Our DOCX in another program: the round-trip test of the DOCX writer leaves
# the generated files, each with the document's words in a .txt beside it,
# and the peer files as read by us and written again (resaved_*) beside
# their originals (original_*), kept in build/test/kept/docx_writer_out.
# LibreOffice converts every generated file to text (the share of the
# body's words it finds in order: the longest run of them, in their order,
# that its text holds, so that two cells it reads the other way round cost
# two words, not the rest of the document), and each original and re-saved
# peer file to PDF (their page counts).
if [ "${1:-}" = "--docx" ]; then
  command -v pdfinfo >/dev/null || { echo "peer-check --docx needs pdfinfo" >&2; exit 2; }
  out=build/test/kept/docx_writer_out
  rm -rf "$out"
  ZQ_TEST_KEEP_DIR=$PWD/build/test/kept build/test/tests/formats/formats_tests --gtest_brief=1 \
    --gtest_filter='DocxWriterRoundTrip.*' >/dev/null || true
  [ -d "$out" ] || { echo "build the formats tests first (docx_writer_out is missing)" >&2; exit 2; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/txt" "$work/pdf"
  for file in "$out"/seed*.docx; do
    [ -e "$file" ] || continue
    soffice -env:UserInstallation="file://$work/profile" --headless \
      --convert-to "txt:Text (encoded):UTF8" --outdir "$work/txt" "$file" >/dev/null 2>&1 || true
  done
  for file in "$out"/original_*.docx "$out"/resaved_*.docx; do
    [ -e "$file" ] || continue
    soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf \
      --outdir "$work/pdf" "$file" >/dev/null 2>&1 || true
  done
  python3 - "$out" "$work" <<'PY'
import glob, os, subprocess, sys
out, work = sys.argv[1], sys.argv[2]
bad = 0
print(f"{'file':30} {'words':>6} {'in order':>9}")
for expected in sorted(glob.glob(os.path.join(out, "seed*.docx.txt"))):
    source = os.path.basename(expected[:-4])
    words = open(expected, encoding="utf-8").read().split()
    got = os.path.join(work, "txt", os.path.splitext(source)[0] + ".txt")
    found = open(got, encoding="utf-8-sig", errors="replace").read().split() if os.path.exists(got) else []
    # Longest common subsequence, a word matching where LibreOffice's word
    # holds it (runs of ours may stand together without a blank).
    prev = [0] * (len(found) + 1)
    for w in words:
        cur = [0] * (len(found) + 1)
        for k, f in enumerate(found):
            cur[k + 1] = prev[k] + 1 if w in f else max(prev[k + 1], cur[k])
        prev = cur
    hits = prev[-1]
    share = 100.0 * hits / len(words) if words else 100.0
    bad += 0 if share == 100.0 else 1
    print(f"{source:30} {len(words):>6} {share:>8.1f}%")
def pages(name):
    pdf = os.path.join(work, "pdf", name + ".pdf")
    if not os.path.exists(pdf):
        return "-"
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    return next((l.split()[1] for l in info.splitlines() if l.startswith("Pages:")), "-")
print()
print(f"{'peer file':30} {'original':>9} {'ours':>5} {'same':>5}")
for original in sorted(glob.glob(os.path.join(out, "original_*.docx"))):
    base = os.path.basename(original)[len("original_"):-len(".docx")]
    a, b = pages("original_" + base), pages("resaved_" + base)
    same = a == b and a != "-"
    bad += 0 if same else 1
    print(f"{base:30} {a:>9} {b:>5} {'yes' if same else 'NO':>5}")
sys.exit(1 if bad else 0)
PY
  exit $?
fi
resave=build/test/tests/formats/rtf_resave
cmake --build build/test --target rtf_resave >/dev/null
if [ $# -gt 0 ]; then
  files=("$@")
else
  files=(../shared/fixtures/peers-rw/*.rtf ../shared/fixtures/peers/*.rtf)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/orig" "$work/ours" "$work/orig-txt" "$work/ours-txt"
for file in "${files[@]}"; do
  name=$(basename "$file")
  cp "$file" "$work/orig/$name"
  if ! "$resave" "$file" "$work/ours/$name" 2>"$work/ours/$name.err"; then
    echo "our reader or writer failed on $name: $(cat "$work/ours/$name.err")" >&2
  fi
done

# One profile of its own, so that a LibreOffice already running is left alone.
convert() {
  soffice -env:UserInstallation="file://$work/profile" --headless \
    --convert-to "txt:Text (encoded):UTF8" --outdir "$2" "$1"/*.rtf >/dev/null 2>&1
}
convert "$work/orig" "$work/orig-txt"
convert "$work/ours" "$work/ours-txt"

python3 - "$work" "${files[@]}" <<'PY'
import difflib, os, sys
work = sys.argv[1]
def text(folder, name):
    path = os.path.join(work, folder, os.path.splitext(name)[0] + ".txt")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8-sig", errors="replace") as f:
        # Line ends and runs of blanks do not count.
        return " ".join(f.read().split())
print(f"{'file':45} {'original':>9} {'ours':>9} {'recovered':>10}")
for path in sys.argv[2:]:
    name = os.path.basename(path)
    a, b = text("orig-txt", name), text("ours-txt", name)
    if a is None or b is None:
        print(f"{name:45} {'-':>9} {'-':>9} {'no text':>10}")
        continue
    matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
    same = sum(block.size for block in matcher.get_matching_blocks())
    ratio = 100.0 * same / len(a) if a else 100.0
    print(f"{name:45} {len(a):>9} {len(b):>9} {ratio:>9.1f}%")
PY
