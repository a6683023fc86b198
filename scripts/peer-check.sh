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

command -v soffice >/dev/null || { echo "peer-check needs LibreOffice (soffice)" >&2; exit 2; }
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
