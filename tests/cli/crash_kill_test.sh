#!/usr/bin/env bash
# Kills the real velmor-cli (strace fault injection) at every write, sync, rename and unlink that a
# change makes, then opens the archive again: it must be byte for byte as before or as the
# uninterrupted change makes it, with no journal left, and the real tools must read it.
# Also delivers SIGINT at each of those calls and at random moments: 130 means taken back.
# Usage: crash_kill_test.sh VELMOR_CLI
set -euo pipefail
export TZ=Asia/Tokyo LC_ALL=C.UTF-8
# velmor-cli in Japanese, the language of the texts checked below (LC_ALL would come before
# LANG); the tools keep C.UTF-8. env makes none of the calls counted and interrupted here.
cli=(env -u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8 "$(realpath "$1")")
# A sanitizer build's leak check cannot run under ptrace, and strace is ptrace; the checks of
# memory errors still run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
for tool in strace zip unzip 7zz lhasa jlha python3 cmp; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
# The interpreter itself: a version manager's shim costs more than the check.
python=$(python3 -c 'import sys; print(sys.executable)')
# A killed process leaves in the page cache what it wrote, disk or not: on a memory file system the
# thousands of syncs cost nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d -p /dev/shm); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state  # each case gets its own (reset)
when_text="2001/02/03 04:05:06"
when_epoch=981140706.000000000  # the same instant in Asia/Tokyo
old_mtime="2015-06-07 08:09:10.123456789"
rolled_back_text="前回の変更が途中で中断されていたため、書庫を変更前の状態に戻しました。"
interrupted_text="中断されました"
put_back_text="書庫を変更前の状態に戻しました"
# Every call that can put bytes, times or names on the disk; only those a run makes are tried.
kinds=(pwrite64 pwritev pwritev2 write writev io_uring_enter fsync fdatasync sync_file_range syncfs
  rename renameat renameat2 unlink unlinkat utimensat ftruncate)

failures=()
fail() {
  failures+=("$*")
  echo "FAIL: $*" >&2
}

# quiet_rc OUT ERR COMMAND...: sets rc to the exit status; the shell's "Killed" notice goes with
# the subshell's standard error.
quiet_rc() {
  local out=$1 err=$2
  shift 2
  rc=$( (rc=0; "$@" >"$out" 2>"$err" || rc=$?; echo "$rc") 2>/dev/null)
}

# --- Fixtures, made by the real tools -------------------------------------------------------------
fix=$work/fixtures
mkdir -p "$fix" "$work/tree/d"
printf 'alpha\n' >"$work/tree/a.txt"
"$python" -c 'import sys; open(sys.argv[1], "w").write("hello world\n" * 40)' "$work/tree/big.txt"
printf 'gamma\n' >"$work/tree/d/c.txt"
find "$work/tree" -type f -exec touch -d "2015-06-07 08:09:10" {} +
# -D: no entry for the folder, so the archive holds exactly the three files (with UT and ux fields).
(cd "$work/tree" && zip -q -D "$fix/small.zip" a.txt big.txt d/c.txt)
# As tests/support/tool_archives.cpp runs jlha: a UTF-8 locale, "a<level>y".
for level in 1 2; do
  (cd "$work/tree" && env LC_ALL=C.UTF-8 jlha "a${level}y" "$fix/small-l$level.lzh" a.txt big.txt d/c.txt >/dev/null)
done
# More than 4096 entries: velmor-cli writes the change in two batches.
"$python" - "$fix/large.zip" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for i in range(5000):
        z.writestr(zipfile.ZipInfo('f/%04d.txt' % i, date_time=(2010, 1, 2, 3, 4, 6)), b'%d\n' % i)
EOF
# The archives' own time, with nanoseconds, for touch to replace and a rollback to restore.
touch -d "$old_mtime" "$fix"/*
old_epoch=$(stat -c %.9Y "$fix/small.zip")

# Every entry's local header carries the central directory's MS-DOS time, and the same UT time.
# One process answers for every archive: a new interpreter per state would cost most of the run.
cat >"$work/zip_times.py" <<'EOF'
import struct, sys, zipfile

def ut_mtime(extra):
    i = 0
    while i + 4 <= len(extra):
        tag, size = struct.unpack_from('<HH', extra, i)
        body = extra[i + 4:i + 4 + size]
        if tag == 0x5455 and size >= 5 and body[0] & 1:
            return struct.unpack_from('<I', body, 1)[0]
        i += 4 + size
    return None

def problems(path):
    bad = []
    with zipfile.ZipFile(path) as z, open(path, 'rb') as f:
        for info in z.infolist():
            f.seek(info.header_offset)
            local = f.read(30)
            if local[:4] != b'PK\x03\x04':
                bad.append('%s: no local header' % info.filename)
                continue
            t, d = struct.unpack_from('<HH', local, 10)
            when = ((d >> 9) + 1980, (d >> 5) & 15, d & 31, t >> 11, (t >> 5) & 63, (t & 31) * 2)
            if when != info.date_time:
                bad.append('%s: local %s, central %s' % (info.filename, when, info.date_time))
            name_len, extra_len = struct.unpack_from('<HH', local, 26)
            f.seek(info.header_offset + 30 + name_len)
            lu, cu = ut_mtime(f.read(extra_len)), ut_mtime(info.extra)
            if lu is not None and cu is not None and lu != cu:
                bad.append('%s: UT local %d, central %d' % (info.filename, lu, cu))
    return bad

for line in sys.stdin:
    try:
        bad = problems(line.rstrip('\n'))
    except Exception as e:
        bad = ['%s: %s' % (type(e).__name__, e)]
    print('; '.join(bad[:5]) if bad else 'ok', flush=True)
EOF
coproc zip_check { "$python" "$work/zip_times.py"; }

# witness WHAT FILE FORMAT ENTRIES: the real tools read the whole archive.
witness() {
  local what=$1 file=$2 format=$3 entries=$4 answer tested
  7zz t "$file" >"$work/w.out" 2>&1 || fail "$what: 7zz t fails: $(tail -n 3 "$work/w.out" | tr '\n' ' ')"
  if [ "$format" = zip ]; then
    unzip -tqq "$file" >"$work/w.out" 2>&1 || fail "$what: unzip -t fails: $(head -n 3 "$work/w.out" | tr '\n' ' ')"
    echo "$file" >&"${zip_check[1]}"
    read -r answer <&"${zip_check[0]}"
    [ "$answer" = ok ] || fail "$what: local and central headers differ: $answer"
  else
    lhasa t "$file" >"$work/w.out" 2>&1 || fail "$what: lhasa t fails: $(tr '\r\n' '  ' <"$work/w.out")"
    # lhasa stops quietly at a header it cannot read: every entry must be reported tested.
    answer=$(<"$work/w.out")
    tested=${answer//- Tested/$'\x01'}
    tested=${tested//[!$'\x01']/}
    [ "${#tested}" -eq "$entries" ] || fail "$what: lhasa tested ${#tested} of $entries entries"
  fi
}

# --- The operations, and what counts as before and after them ------------------------------------
# ref/NAME.orig and ref/NAME.changed: the fixture and what an uninterrupted set-time makes of it.
ref=$work/ref
mkdir -p "$ref"

# reset NAME: a new case folder from the fixture's template: the archive alone in `here`, an empty
# state folder for the undo records. One copy, no removal: starting processes is what costs here.
cases=0
reset() {
  cases=$((cases + 1))
  cp -a "$work/template/$1" "$work/cases/$cases"
  here=$work/cases/$cases/archive
  arch=$here/$1
  export XDG_STATE_HOME=$work/cases/$cases/state
}

declare -A half_pwrite
# prepare NAME OP: the archive as the operation finds it; sets `args`, the operation's words.
prepare() {
  local name=$1 op=$2
  reset "$name"
  case $op in
    set-time) args=(set-time --time "$when_text" --all "$arch") ;;
    unjournaled) args=(set-time --time "$when_text" --all --no-journal "$arch") ;;
    touch) args=(touch --time "$when_text" "$arch") ;;
    undo)
      args=(undo "$arch")
      quiet_rc "$work/p.out" "$work/p.err" "${cli[@]}" set-time --time "$when_text" --all "$arch"
      [ "$rc" = 0 ] || fail "$name: set-time before undo: exit $rc: $(cat "$work/p.err")" ;;
    recover)
      # A change killed halfway leaves a hot journal beside a half-written archive.
      args=(list "$arch")
      quiet_rc "$work/p.out" "$work/p.err" strace -f -qq -o /dev/null -e trace=pwrite64 \
        -e "inject=pwrite64:signal=KILL:when=${half_pwrite[$name]}" \
        "${cli[@]}" set-time --time "$when_text" --all "$arch"
      if [ "$rc" != 137 ] || [ ! -e "$arch.velmor-journal" ]; then
        fail "$name: set-time killed halfway: exit $rc; beside it: $(ls "$here")"
      fi ;;
  esac
}

# state_of NAME OP: sets `state` to before, after or neither, from the archive's bytes (and, for
# touch, its modification time).
state_of() {
  local name=$1 op=$2 mtime
  case $op in
    set-time | unjournaled)
      if cmp -s "$arch" "$ref/$name.orig"; then state=before
      elif cmp -s "$arch" "$ref/$name.changed"; then state=after
      else state=neither; fi ;;
    undo | recover)
      if cmp -s "$arch" "$ref/$name.changed"; then state=before
      elif cmp -s "$arch" "$ref/$name.orig"; then state=after
      else state=neither; fi ;;
    touch)
      mtime=$(stat -c %.9Y "$arch")
      if ! cmp -s "$arch" "$ref/$name.orig"; then state=neither
      elif [ "$mtime" = "$old_epoch" ]; then state=before
      elif [ "$mtime" = "$when_epoch" ]; then state=after
      else state="neither (mtime $mtime)"; fi ;;
  esac
}

# listing NAME OP STATE: sets `listed` to what `list` prints of the archive in that state.
declare -A listings
listing() {
  case "$2:$3" in
    set-time:before | undo:after | recover:after | touch:*) listed=${listings[$1 orig]} ;;
    *) listed=${listings[$1 changed]} ;;
  esac
}

# only_archive WHAT: no journal, nothing else left beside the archive.
only_archive() {
  local f left=""
  for f in "$here"/* "$here"/.[!.]*; do
    if [ -e "$f" ] && [ "$f" != "$arch" ]; then left+="${f##*/} "; fi
  done
  [ -z "$left" ] || fail "$1: left beside the archive: $left"
}

# count_calls NAME OP: writes "kind count" to $work/calls for every kind of call the
# uninterrupted operation makes.
count_calls() {
  local name=$1 op=$2
  prepare "$name" "$op"
  quiet_rc "$work/c.out" "$work/c.err" strace -f -qq -c -o "$work/count" \
    -e "trace=$(IFS=,; echo "${kinds[*]}")" "${cli[@]}" "${args[@]}"
  [ "$rc" = 0 ] || fail "$name $op: uninterrupted run: exit $rc: $(cat "$work/c.err")"
  state_of "$name" "$op"
  [ "$state" = after ] || fail "$name $op: uninterrupted run leaves the archive $state"
  # Summary rows: % time, seconds, usecs/call, calls, [errors,] syscall.
  awk '$4 ~ /^[0-9]+$/ && $NF != "total" { print $NF, $4 }' "$work/count" >"$work/calls"
}

declare -A points states kinds_tried
note() {  # note KEY STATE
  points[$1]=$((${points[$1]:-0} + 1))
  states["$1 $2"]=$((${states["$1 $2"]:-0} + 1))
}

# kill_case NAME FORMAT ENTRIES OP KIND N: SIGKILL at the Nth call of KIND; the next `list` must
# leave the archive as before or after the operation, say so when it rolls back, and leave no journal.
kill_case() {
  local name=$1 format=$2 entries=$3 op=$4 kind=$5 n=$6 pre err
  local what="$name $op, killed at $kind #$n"
  prepare "$name" "$op"
  quiet_rc "$work/k.out" "$work/k.err" strace -f -qq -o /dev/null -e "trace=$kind" \
    -e "inject=$kind:signal=KILL:when=$n" "${cli[@]}" "${args[@]}"
  [ "$rc" = 137 ] || fail "$what: exit $rc, the call was not reached"
  state_of "$name" "$op"
  pre=$state
  quiet_rc "$work/l.out" "$work/l.err" "${cli[@]}" list "$arch"
  err=$(<"$work/l.err")
  [ "$rc" = 0 ] || fail "$what: list after the kill: exit $rc: $err"
  state_of "$name" "$op"
  # Nothing to say, or that the interrupted change was rolled back, and that only when it was.
  if [ -n "$err" ] && [ "$err" != "$rolled_back_text" ]; then fail "$what: list says: $err"; fi
  if [ "$pre" != "$state" ] && [ "$err" != "$rolled_back_text" ]; then
    fail "$what: list rolled back ($pre -> $state) without saying so"
  fi
  case "$op:$state" in
    recover:after | set-time:before | set-time:after | touch:before | touch:after | undo:before | undo:after)
      listing "$name" "$op" "$state"
      [ "$(<"$work/l.out")" = "$listed" ] || fail "$what: the listing is not the $state one" ;;
    *) fail "$what: after list the archive is $state (before list: $pre)" ;;
  esac
  # No journal left: a later open has nothing to roll back.
  only_archive "$what"
  witness "$what" "$arch" "$format" "$entries"
  note "$name $op kill" "$state"
}

# signal_case NAME FORMAT ENTRIES OP KIND N: SIGINT at the Nth call of KIND. The command either
# takes the change back and exits 130 saying so, or finishes and exits 0; no `list` needed.
signal_case() {
  local name=$1 format=$2 entries=$3 op=$4 kind=$5 n=$6 trace err
  local what="$name $op, SIGINT at $kind #$n"
  prepare "$name" "$op"
  quiet_rc "$work/s.out" "$work/s.err" strace -f -q -o "$work/s.trace" -e "trace=$kind" \
    -e "inject=$kind:signal=INT:when=$n" "${cli[@]}" "${args[@]}"
  trace=$(<"$work/s.trace")
  err=$(<"$work/s.err")
  [[ $trace == *'SIGINT {si_signo=SIGINT'* ]] || fail "$what: the call was not reached"
  state_of "$name" "$op"
  case "$op:$rc:$state" in
    # A signal before the handlers are in place (a sanitizer build writes at start-up) ends the
    # program by its default action, before anything was changed: nothing to say then.
    *:130:before)
      [[ $err == *"$interrupted_text"* || $trace == *'+++ killed by SIGINT'* ]] ||
        fail "$what: exit 130 without saying so" ;;
    *:0:after) ;;
    # Without a journal a stopped change may stay written (the help warns of it), but then the
    # message must not say the archive was put back.
    unjournaled:130:*)
      [[ $err != *"$put_back_text"* ]] || fail "$what: says the archive was put back, yet it is $state" ;;
    # A signal that lands while the change is committed must let it end (status 0, changed);
    # one at undo's last print must not end it by SIGINT.
    *) fail "$what: status $rc (${trace##*$'\n'}) and the archive is $state; stderr: ${err:0:300}" ;;
  esac
  only_archive "$what"
  case $state in before | after) witness "$what" "$arch" "$format" "$entries" ;; esac
  note "$name $op signal" "$state"
}

# run_points NAME FORMAT ENTRIES OP CASE: CASE at every call of every kind the operation makes.
run_points() {
  local name=$1 format=$2 entries=$3 op=$4 case_fn=$5 kind count n line tried=""
  local -a calls
  count_calls "$name" "$op"
  mapfile -t calls <"$work/calls"
  for line in "${calls[@]}"; do
    read -r kind count <<<"$line"
    for ((n = 1; n <= count; n++)); do "$case_fn" "$name" "$format" "$entries" "$op" "$kind" "$n"; done
    tried+="$kind $count, "
  done
  rm -rf "$work/cases"
  mkdir "$work/cases"
  kinds_tried["$name $op ${case_fn%_case}"]=${tried%, }
}

# --- References -----------------------------------------------------------------------------------
fixtures=(
  # name | format | entries | killed at every call | SIGINT at every call
  # (touch only writes the file's times, and unjournaled is set-time --no-journal: one archive
  # is enough for each)
  "small.zip|zip|3|set-time touch undo recover|set-time undo unjournaled"
  "small-l1.lzh|lzh|3|set-time undo recover|set-time"
  "small-l2.lzh|lzh|3|set-time undo recover|set-time"
  "large.zip|zip|5000|set-time|set-time"
)
mkdir "$work/cases"
for row in "${fixtures[@]}"; do
  IFS='|' read -r name format entries _ _ <<<"$row"
  mkdir -p "$work/template/$name/archive" "$work/template/$name/state"
  cp -p "$fix/$name" "$work/template/$name/archive/"
  cp -p "$fix/$name" "$ref/$name.orig"
  witness "$name (fixture)" "$ref/$name.orig" "$format" "$entries"
  reset "$name"
  quiet_rc "$work/r.out" "$work/r.err" strace -f -qq -c -o "$work/count" -e trace=pwrite64 \
    "${cli[@]}" set-time --time "$when_text" --all "$arch"
  [ "$rc" = 0 ] || { echo "FAIL: $name: set-time: exit $rc: $(cat "$work/r.err")" >&2; exit 1; }
  cp "$arch" "$ref/$name.changed"
  ! cmp -s "$ref/$name.orig" "$ref/$name.changed" || { echo "FAIL: $name: set-time changed nothing" >&2; exit 1; }
  witness "$name (changed)" "$ref/$name.changed" "$format" "$entries"
  for s in orig changed; do
    listings[$name $s]=$("${cli[@]}" list "$ref/$name.$s")
  done
  # Where `recover` kills set-time: halfway through its pwrite64 calls.
  half_pwrite[$name]=$((($(awk '$NF == "pwrite64" { print $4 }' "$work/count") + 1) / 2))
done

# --- Kills and injected signals at every call ----------------------------------------------------
for row in "${fixtures[@]}"; do
  IFS='|' read -r name format entries kill_ops signal_ops <<<"$row"
  for op in $kill_ops; do run_points "$name" "$format" "$entries" "$op" kill_case; done
  for op in $signal_ops; do run_points "$name" "$format" "$entries" "$op" signal_case; done
done

# --- SIGINT, SIGTERM and SIGHUP at random moments of a change of the large archive ---------------
name=large.zip
reset "$name"
start=$(date +%s%N)
"${cli[@]}" set-time --time "$when_text" --all "$arch" >/dev/null
# Only to spread the delays over the change; nothing is asserted on it.
span_ms=$((($(date +%s%N) - start) * 12 / 10000000 + 5))
seed=${VELMOR_CRASH_SEED:-$RANDOM}
RANDOM=$seed
mkfifo "$work/never"
exec {never}<>"$work/never"  # read -t on it waits without starting a process
random_tried=0
random_back=0
delays=""
for sig in INT INT INT INT INT INT INT INT INT INT TERM HUP; do
  case $sig in INT) want=130 ;; TERM) want=143 ;; HUP) want=129 ;; esac
  delay_ms=$((RANDOM % span_ms))
  what="$name set-time, SIG$sig ${delay_ms} ms after the handlers (seed $seed)"
  reset "$name"
  # The default action for the signals, not the ignored SIGINT a background job inherits.
  env --default-signal=INT,TERM,HUP "${cli[@]}" set-time --time "$when_text" --all "$arch" >"$work/b.out" 2>"$work/b.err" &
  pid=$!
  # The delay counts from the moment velmor-cli catches SIGHUP, SIGINT and SIGTERM (mask 0x4003):
  # a signal before that would end it by the default action. Builtins only, to keep up with it.
  # A finished run (a zombie until waited for) ends the watch too.
  while kill -0 "$pid" 2>/dev/null; do
    comm="" mask=0 run_state=""
    { read -r comm </proc/$pid/comm; } 2>/dev/null || true
    while read -r key value; do
      case $key in SigCgt:) mask=$value ;; State:) run_state=$value ;; esac
    done 2>/dev/null </proc/$pid/status || true
    if [[ $run_state == Z* || -z $run_state ]]; then break; fi
    if [ "$comm" = velmor-cli ] && [ $((16#$mask & 16#4003)) -eq $((16#4003)) ]; then break; fi
  done
  read -r -t "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))" -u "$never" || true
  kill "-$sig" "$pid" 2>/dev/null || true
  rc=0
  wait "$pid" || rc=$?
  state_of "$name" set-time
  case "$rc:$state" in
    "$want:before")
      grep -qF "$interrupted_text" "$work/b.err" || fail "$what: exit $rc without saying so"
      random_back=$((random_back + 1)) ;;
    0:after) ;;
    *) fail "$what: exit $rc and the archive is $state; stderr: $(head -c 300 "$work/b.err")" ;;
  esac
  only_archive "$what"
  random_tried=$((random_tried + 1))
  delays+="$sig ${delay_ms}ms->$rc "
done
witness "$name after the signals" "$arch" zip 5000

# --- Summary -------------------------------------------------------------------------------------
total=0
show() {
  total=$((total + ${points[$1]:-0}))
  echo "$1: ${points[$1]:-0} points (${kinds_tried[$1]:-none}); states checked:" \
    "before ${states["$1 before"]:-0}, after ${states["$1 after"]:-0}"
}
for row in "${fixtures[@]}"; do
  IFS='|' read -r fixture _ _ kill_ops signal_ops <<<"$row"
  for op in $kill_ops; do show "$fixture $op kill"; done
  for op in $signal_ops; do show "$fixture $op signal"; done
done
echo "$name set-time, random signals: $random_tried tried, $random_back taken back: $delays(seed $seed)"
echo "total: $total kill and signal points, the state after each checked"
if [ ${#failures[@]} -gt 0 ]; then
  echo "FAIL: ${#failures[@]} checks failed" >&2
  exit 1
fi
echo PASS
