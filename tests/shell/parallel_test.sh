#!/usr/bin/env bash
# The README's recipe for a job split over many workers: GNU parallel runs
# linktrawl once per top-level folder, each worker writes a session (or
# jsonl), and linktrawl merges the parts into one list, each address once.
# The merged list must be the list of one run over the whole tree.
#   parallel_test.sh LINKTRAWL
set -euo pipefail
lt=$1
command -v parallel >/dev/null || { echo "GNU parallel is not installed" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LINKTRAWL_HOME=$work/home

# A tree of 24 folders whose addresses repeat across folders.
for d in $(seq 1 24); do
  mkdir -p "tree/d$d/sub"
  for f in 1 2 3; do
    printf 'see https://site%d.example/p%d and http://common.example/x\n' $((d % 5)) "$f" \
      >"tree/d$d/f$f.txt"
  done
  printf 'deep ftp://deep%d.example/f\n' "$d" >"tree/d$d/sub/g.txt"
done
"$lt" -q -r tree -o whole.txt

# Sessions: one per worker, loaded into one list.
mkdir parts
find tree -mindepth 1 -maxdepth 1 -type d |
  parallel -j 2 "$lt" -q -r {} --format session -o parts/{#}.ltp
"$lt" -q parts/*.ltp --duplicates all -o merged.txt
sort whole.txt >a.txt
sort merged.txt >b.txt
if ! cmp -s a.txt b.txt; then
  echo "sessions merged differ from one run:" >&2
  diff a.txt b.txt >&2 || true
  exit 1
fi

# jsonl of the address column: the parts' lines, each once.
find tree -mindepth 1 -maxdepth 1 -type d |
  parallel -j 2 "$lt" -q -r {} --format jsonl --columns Url -o parts/{#}.jsonl
cat parts/*.jsonl | "$lt" -q --from-list - --duplicates all -o merged.jsonl
python3 - whole.txt merged.jsonl <<'PY'
import json, sys
whole = sorted(open(sys.argv[1]).read().split())
merged = sorted(json.loads(line)["Url"] for line in open(sys.argv[2]))
if whole != merged:
    sys.exit("jsonl parts merged differ from one run: %r" % sorted(set(whole) ^ set(merged)))
PY

# A list of addresses cut into pieces on standard input (--pipe), as many
# machines get it with --sshloginfile; here two local workers.
seq 1 3000 | sed 's|^|http://h|; s|$|.example/p|' >list.txt
cat list.txt list.txt |
  parallel -j 2 --pipe -N 700 "$lt" -q --from-list - --duplicates all |
  "$lt" -q --from-list - --duplicates all -o unique.txt
test "$(wc -l <unique.txt)" -eq 3000 || { echo "the --pipe merge lost or kept rows" >&2; exit 1; }
