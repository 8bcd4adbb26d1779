#!/usr/bin/env bash
# Builds (Release) and runs the benchmarks; each scenario runs in its own process so that
# its peak memory (max RSS) is its own. The URL scans are compared with ripgrep on the
# same generated files.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/deps.sh"
for tool in rg:ripgrep wget:wget jdupes:jdupes fdupes:fdupes shred:coreutils; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${tool#*:}" >/dev/null
  fi
done
"$root/scripts/build.sh" Release "$root/build/release" -DLT_BUILD_TESTS=OFF >&2
bin="$root/build/release/bench/linktrawl_bench"
export LT_BENCH_DATA="${LT_BENCH_DATA:-/tmp/linktrawl-bench}"

# The local web server of the Test Url Status benchmark (the tests' own).
# (It ends when its standard input closes: this script holds the pipe open.)
server_out=$(mktemp)
server_in=$(mktemp -u)
mkfifo "$server_in"
exec 9<>"$server_in"
python3 "$root/tests/support/http_test_server.py" <"$server_in" >"$server_out" 2>/dev/null &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true; rm -f "$server_out" "$server_in"' EXIT
for _ in $(seq 100); do grep -q '^PORT ' "$server_out" && break; sleep 0.1; done
LT_BENCH_HTTP_PORT=$(sed -n 's/^PORT //p' "$server_out" | head -n 1)
export LT_BENCH_HTTP_PORT
# Seconds a command takes (its output to the file given first, its errors
# dropped; a failure still gives its time), the same to /dev/null, and the
# best of three runs.
timed_to() {
  local out=$1 start end
  shift
  start=$(date +%s.%N)
  "$@" >"$out" 2>/dev/null || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", e - s}'
}
time_of() { timed_to /dev/null "$@"; }
best_of_three() {
  local best="" t
  for _ in 1 2 3; do
    t=$(time_of "$@")
    best=$(awk -v a="$best" -v b="$t" 'BEGIN {print (a == "" || b < a) ? b : a}')
  done
  echo "$best"
}

declare -A seconds
for name in $("$bin" --benchmark_list_tests); do
  out=$(/usr/bin/time -f '%M' "$bin" --benchmark_filter="^${name}\$" --benchmark_format=console 2>&1)
  peak_kb=$(printf '%s\n' "$out" | tail -n 1)
  line=$(printf '%s\n' "$out" | grep -E "^${name}" || true)
  printf '%s\n  peak RSS: %d MB\n' "$line" $((peak_kb / 1024))
  # Wall time of one iteration in seconds (second column, in ms).
  ms=$(printf '%s\n' "$line" | awk '{print $2}')
  seconds[$name]=$(awk -v ms="$ms" 'BEGIN {printf "%.3f", ms / 1000}')
done

# ripgrep on the same files: count URL matches (http, https, ftp), one thread.
pattern='(https?|ftp)://[!-~]+'
for corpus in text-corpus.txt:BM_ScanTextCorpus/iterations:3 binary-corpus.bin:BM_ScanBinaryCorpus/iterations:3; do
  file="$LT_BENCH_DATA/${corpus%%:*}"
  ours=${seconds[${corpus#*:}]:-}
  [ -f "$file" ] && [ -n "$ours" ] || continue
  start=$(date +%s.%N)
  rg -a -o -c -j1 -e "$pattern" "$file" >/dev/null || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v ours="$ours" -v f="${corpus%%:*}" -v size="$(stat -c %s "$file")" 'BEGIN {
    rg = e - s;
    printf "%s: linktrawl %.3f s (%.0f MB/s), rg -o -c %.3f s (%.0f MB/s), rg time / linktrawl time = %.2f\n",
      f, ours, size / ours / 1e6, rg, size / rg / 1e6, rg / ours }'
done

# The same scans end to end from the shell, as a user runs them (the process
# starting, the list made, sorted and written): linktrawl FILE --format lines
# beside rg -a -o -c -j1, best of three each.
program="$root/build/release/src/linktrawl"
for corpus in text-corpus.txt binary-corpus.bin; do
  file="$LT_BENCH_DATA/$corpus"
  [ -f "$file" ] || continue
  cat "$file" >/dev/null
  ours_s=$(best_of_three "$program" "$file" --format lines -o "$LT_BENCH_DATA/shell-scan.txt")
  rg_s=$(best_of_three rg -a -o -c -j1 -e "$pattern" "$file")
  awk -v ours="$ours_s" -v rg="$rg_s" -v f="$corpus" -v size="$(stat -c %s "$file")" 'BEGIN {
    printf "%s from the shell: linktrawl FILE --format lines %.3f s (%.0f MB/s), rg -a -o -c -j1 %.3f s, linktrawl time / rg time = %.2f\n",
      f, ours, size / ours / 1e6, rg, ours / rg }'
done
# HTML links with titles from the shell (--links).
html="$LT_BENCH_DATA/html-corpus.html"
if [ -f "$html" ]; then
  cat "$html" >/dev/null
  ours_s=$(best_of_three "$program" --links "$html" --format lines -o "$LT_BENCH_DATA/shell-links.txt")
  awk -v ours="$ours_s" -v size="$(stat -c %s "$html")" -v rows="$(wc -l <"$LT_BENCH_DATA/shell-links.txt")" 'BEGIN {
    printf "HTML links with titles from the shell (--links): %.3f s (%.0f MB/s), %d rows\n", ours, size / ours / 1e6, rows }'
fi

# A list of a million lines, every second one a repeat, made distinct:
# linktrawl --from-list with --duplicates all beside LC_ALL=C sort -u (best of
# three each, the file in the page cache).
lines="$LT_BENCH_DATA/from-list.txt"
if [ ! -f "$lines" ]; then
  python3 - "$lines" <<'PY'
import random, sys
random.seed(1)
hosts = ["www.example.com", "news.example.org", "cdn.static-host.net", "shop.example.co.uk"]
urls = ["http://%s/articles/item-%d-%d.html" % (random.choice(hosts), random.randrange(100000), i)
        for i in range(500000)]
with open(sys.argv[1], "w") as f:
    for i, u in enumerate(urls):
        f.write(u + "\n" + urls[i // 2] + "\n")
PY
fi
cat "$lines" >/dev/null
ours_s=$(best_of_three "$root/build/release/src/linktrawl" --from-list "$lines" --duplicates all --format lines -o /dev/null)
sort_s=$(best_of_three env LC_ALL=C sort -u "$lines" -o /dev/null)
awk -v ours="$ours_s" -v s="$sort_s" 'BEGIN {
  printf "1,000,000 lines, half repeats, made distinct: linktrawl --from-list --duplicates all %.2f s, LC_ALL=C sort -u %.2f s, sort time / linktrawl time = %.2f\n", ours, s, s / ours }'

# grep and ripgrep on the same tree: list the files holding "http" (the page
# cache is warmed first so that every tool reads from memory).
tree="$LT_BENCH_DATA/tree"
ours=${seconds[BM_DirectorySearchTree/iterations:3]:-}
if [ -d "$tree" ] && [ -n "$ours" ]; then
  grep -rl http "$tree" >/dev/null || true
  rg_s=$(best_of_three rg -l http "$tree")
  grep_s=$(time_of grep -rl http "$tree")
  shell_s=$(best_of_three "$program" -r "$tree" --format lines -o "$LT_BENCH_DATA/shell-tree.txt")
  files=$(find "$tree" -type f -name '*.txt' | wc -l)
  awk -v ours="$ours" -v rg="$rg_s" -v grep="$grep_s" -v files="$files" -v shell="$shell_s" 'BEGIN {
    printf "tree of %d files: linktrawl directory search %.3f s, rg -l http %.3f s, grep -rl http %.3f s, grep time / linktrawl time = %.2f\n",
      files, ours, rg, grep, grep / ours;
    printf "tree of %d files from the shell: linktrawl -r DIR --format lines %.3f s (both cores), rg -l http %.3f s (its default threads), linktrawl time / rg time = %.2f\n",
      files, shell, rg, shell / rg }'
fi

# xargs -P 8 curl over the same 2,000 URLs as BM_UrlStatus2000.
if [ -n "$LT_BENCH_HTTP_PORT" ]; then
  urls=$(mktemp)
  for i in $(seq 0 1999); do echo "http://127.0.0.1:$LT_BENCH_HTTP_PORT/delay?ms=20&i=$i"; done >"$urls"
  c=$(time_of xargs -a "$urls" -P 8 -n 1 curl -s -o /dev/null)
  rm -f "$urls"
  ours=${seconds[BM_UrlStatus2000/8/iterations:1/real_time]:-}
  awk -v c="$c" -v ours="$ours" 'BEGIN {
    printf "2,000 URLs, 20 ms each: xargs -P 8 curl %.2f s (%.0f URLs/s)", c, 2000 / c;
    if (ours != "") printf ", linktrawl Test Url Status (8 parallel) %.2f s (%.0f URLs/s)", ours, 2000 / ours;
    printf "\n" }'
  # 32 at once over four names of the loopback address (one host never gets
  # more than ten tests at once), beside curl --parallel on the same list.
  config=$(mktemp)
  for i in $(seq 0 1999); do
    case $((i % 4)) in 0) host=127.0.0.1 ;; 1) host=127.1 ;; 2) host=127.0.1 ;; *) host=2130706433 ;; esac
    printf 'url = "http://%s:%s/delay?ms=20&i=%d"\noutput = "/dev/null"\n' "$host" "$LT_BENCH_HTTP_PORT" "$i"
  done >"$config"
  c=$(time_of curl -s --no-progress-meter --parallel --parallel-max 32 -K "$config")
  rm -f "$config"
  ours=${seconds[BM_UrlStatus2000/32/iterations:1/real_time]:-}
  awk -v c="$c" -v ours="$ours" 'BEGIN {
    printf "2,000 URLs, 20 ms each, 32 at once: curl --parallel --parallel-max 32 %.2f s (%.0f URLs/s)", c, 2000 / c;
    if (ours != "") printf ", linktrawl (32 parallel) %.2f s (%.0f URLs/s), curl time / linktrawl time = %.2f", ours, 2000 / ours, c / ours;
    printf "\n" }'
fi

# wget's spider over the same generated site as BM_Crawl5000Level3 (5,000
# pages, all within three links of the start page): as it comes, and without
# keep-alive (its keep-alive requests wait on the test server's split writes).
if [ -n "$LT_BENCH_HTTP_PORT" ] && command -v wget >/dev/null 2>&1; then
  ours=${seconds[BM_Crawl5000Level3/iterations:1/real_time]:-}
  for variant in "" "--no-http-keep-alive"; do
    spider=$(mktemp -d)
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    wget -r -l 3 --spider $variant -nv -e robots=off -P "$spider" -o "$spider/log" \
      "http://127.0.0.1:$LT_BENCH_HTTP_PORT/gen/5000/p0.html" || true
    end=$(date +%s.%N)
    pages=$(grep -o "http://127.0.0.1:$LT_BENCH_HTTP_PORT/gen/5000/p[0-9]*\.html" "$spider/log" | sort -u | wc -l)
    rm -rf "$spider"
    awk -v s="$start" -v e="$end" -v pages="$pages" -v ours="$ours" -v v="$variant" 'BEGIN {
      w = e - s;
      printf "crawl of 5,000 pages to level 3: wget -r -l 3 --spider%s %.2f s (%d pages, %.0f pages/s)", (v == "" ? "" : " " v), w, pages, pages / w;
      if (ours != "") printf ", linktrawl %.2f s (5000 pages, %.0f pages/s)", ours, 5000 / ours;
      printf "\n" }'
  done
fi

# The file tools beside jdupes, fdupes, md5sum and shred on the same 50,000-file
# tree (2 GB, read from the page cache by every tool): the time, and whether
# the duplicate groups found are the same.
dupes_tree="$LT_BENCH_DATA/dupes-tree"
if [ -d "$dupes_tree" ] && [ -n "${seconds[BM_FindDuplicates50k/iterations:1/real_time]:-}" ]; then
  find "$dupes_tree" -type f -exec cat {} + >/dev/null
  jd_out=$(mktemp); fd_out=$(mktemp)
  jd_s=$(timed_to "$jd_out" jdupes -r -q "$dupes_tree")
  fd_s=$(timed_to "$fd_out" fdupes -r -n -q "$dupes_tree")
  same=$(python3 "$root/bench/compare_dupes.py" "$LT_BENCH_DATA/ours-dupes.txt" "$jd_out" "$fd_out")
  rm -f "$jd_out" "$fd_out"
  awk -v ours="${seconds[BM_FindDuplicates50k/iterations:1/real_time]}" -v jd="$jd_s" -v fd="$fd_s" -v same="$same" 'BEGIN {
    printf "duplicates in 50,000 files (2 GB): linktrawl (same MD5 sum) %.2f s, jdupes -r %.2f s, fdupes -r -n %.2f s; %s\n", ours, jd, fd, same }'
  md5_s=$(time_of sh -c 'find "$1" -type f ! -name .complete -print0 | xargs -0 md5sum' _ "$dupes_tree")
  mb=$(find "$dupes_tree" -type f -printf '%s\n' | awk '{t += $1} END {printf "%.0f", t / 1048576}')
  awk -v ours="${seconds[BM_Md5FileList50k/iterations:1/real_time]:-0}" -v m="$md5_s" -v mb="$mb" 'BEGIN {
    printf "MD5 of 50,000 files (%d MB): linktrawl %.2f s (%.0f MB/s), md5sum %.2f s (%.0f MB/s)\n", mb, ours, mb / ours, m, mb / m }'
  wipe_file="$LT_BENCH_DATA/shred-1gb.bin"
  head -c $((1 << 30)) /dev/urandom >"$wipe_file"; sync
  shred_s=$(time_of shred -n 1 "$wipe_file")
  rm -f "$wipe_file"
  awk -v ours="${seconds[BM_Wipe1GB/iterations:1/real_time]:-0}" -v sh="$shred_s" 'BEGIN {
    printf "wiping 1 GB: linktrawl %.2f s, shred -n 1 %.2f s\n", ours, sh }'
fi

# The window while a search adds a million rows: the longest stall of its thread.
gui="$root/build/release/bench/linktrawl_gui_bench"
if [ -x "$gui" ]; then
  QT_QPA_PLATFORM=offscreen "$gui" 2>/dev/null | grep '^gui:'
fi

# Large inputs: a 10 GB sparse file and a 2 GB file without line breaks are
# scanned by the program itself (headless, -save2); the memory beyond the
# list is the peak against that of a small file holding the same addresses.
# Then a list of 5,000,000 rows is added, sorted, searched, saved and loaded.
large="$root/build/release/bench/linktrawl_large"
program="$root/build/release/src/linktrawl"
if [ -x "$large" ] && [ -x "$program" ] && [ "${LT_BENCH_LARGE:-1}" != 0 ]; then
  big="$LT_BENCH_DATA/large"
  mkdir -p "$big"
  sparse="$big/sparse-10g.bin"
  if [ ! -f "$sparse" ]; then
    truncate -s 10G "$sparse"
    for gb in 0 3 6 9; do
      printf ' http://sparse%d.example/at/%dG ' "$gb" "$gb" |
        dd of="$sparse" bs=1 seek=$((gb << 30)) conv=notrunc status=none
    done
  fi
  nolines="$big/nolines-2g.txt"
  [ -f "$nolines" ] || "$large" nolines "$nolines" 2048
  scan() {  # FILE LABEL: wall seconds, peak RSS in MB and rows saved
    local out="$big/out.txt" stats
    QT_QPA_PLATFORM=offscreen /usr/bin/time -o "$big/time.txt" -f '%e %M' \
      "$program" "$1" -save2 "$out" >/dev/null 2>&1
    stats=$(tail -n 1 "$big/time.txt")
    local rows
    rows=$(($(wc -l <"$out") - 2))
    awk -v s="$stats" -v rows="$rows" -v label="$2" 'BEGIN {
      split(s, f, " "); printf "%s: %.1f s, peak RSS %d MB, %d rows\n", label, f[1], f[2] / 1024, rows }'
    cp "$out" "$big/last-out.txt"
  }
  scan "$sparse" "10 GB sparse file"
  scan "$nolines" "2 GB without line breaks"
  cp "$big/last-out.txt" "$big/same-addresses.txt"
  scan "$big/same-addresses.txt" "its addresses alone, one per line"
  [ "${LT_BENCH_LARGE_LIST:-1}" = 0 ] ||
    /usr/bin/time -f 'list of 5,000,000 rows: wall %e s, peak RSS %M KB' "$large" list 5000000 "$big"
fi
