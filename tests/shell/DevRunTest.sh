#!/usr/bin/env bash
# "./dev run" against the simulated device, with a stand-in for the application: when the
# application ends, the run's simulator stops and its folder goes; a run that ends while a newer
# one is still open leaves the newer one's "./dev unplug" and "./dev plug" working. The demo
# library is ready before the application starts, the console says it is being prepared, and a
# later run keeps it instead of writing it again.
#   DevRunTest.sh <path of dev> <path of corvo-devicesim>
set -euo pipefail

DEV="$1"
SIM="$2"
work="$(mktemp -d /tmp/corvo-devrun-test.XXXXXX)"

# The simulators of the runs under test, found by the run folder on their command line.
simulators_of() {
  [ -n "$1" ] || return 0
  pgrep -f -- "--socket $1/usbmuxd.sock" || true
}

cleanup() {
  # A failed run may have left its simulator behind: end exactly those.
  for run in a b c; do
    local home; home="$(cat "$work/$run.home" 2>/dev/null || true)"
    for pid in $(simulators_of "$home"); do kill "$pid" 2>/dev/null || true; done
    [ -n "$home" ] && rm -rf "$home"
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits (bounded) until the command succeeds; generous, since the demo device writes its library
# first and a busy machine can take minutes over it.
wait_for() {
  local until=$((SECONDS + 300))
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.05
  done
}

# A build folder with the real simulator and the stand-in application.
build="$work/build"
mkdir -p "$build/app" "$build/tools/devicesim"
ln -s "$SIM" "$build/tools/devicesim/corvo-devicesim"
cat >"$build/app/corvophoto" <<'APP'
#!/usr/bin/env bash
# Stand-in for the application: notes its run folder, then plays the part $DEVRUN_PART.
set -euo pipefail
home="${USBMUXD_SOCKET_ADDRESS#UNIX:}"; home="${home%/usbmuxd.sock}"
echo "$home" >"$DEVRUN_WORK/$DEVRUN_PART.home"
echo "$CORVO_HOME" >"$DEVRUN_WORK/$DEVRUN_PART.corvohome"
# The demo device's library, as the application finds it when it starts.
media="${2#disk:}"
if [ -f "$media/PhotoData/Photos.sqlite" ] && [ -d "$media/DCIM" ]; then library=ready; else library=missing; fi
echo "$library $media" >"$DEVRUN_WORK/$DEVRUN_PART.library"
send() { CORVO_BUILD_DIR="$DEVRUN_BUILD" "$DEVRUN_DEV" "$1" 2>&1 | tee -a "$DEVRUN_WORK/$DEVRUN_PART.$1" | grep -q '^ok 1'; }
retry() { local until=$((SECONDS + 300)); until "$@"; do [ "$SECONDS" -lt "$until" ] || return 1; sleep 0.05; done; }
# The simulator is up once its device can be unplugged through "./dev unplug".
retry send unplug
case "$DEVRUN_PART" in
  a) # the older run: open until the newer one has started
     retry test -e "$DEVRUN_WORK/b.started" ;;
  b) # the newer run: still open when the older one has ended
     touch "$DEVRUN_WORK/b.started"
     retry test -e "$DEVRUN_WORK/a.ended"
     send plug || true ;;
esac
APP
chmod +x "$build/app/corvophoto"

# One "./dev run" in a shell of its own, with the build and set-up steps left out.
run_dev() {
  (
    export CORVO_BUILD_DIR="$build" DEVRUN_WORK="$work" DEVRUN_BUILD="$build" DEVRUN_DEV="$DEV" DEVRUN_PART="$1"
    export DISPLAY=:corvo-test
    unset CORVO_HOME
    # shellcheck source=/dev/null
    source "$DEV"
    cmd_setup() { :; }
    cmd_build() { :; }
    cmd_run
  ) >"$work/$1.out" 2>&1
}

run_dev a &
runa=$!
wait_for grep -q '^ok 1' "$work/a.unplug" 2>/dev/null || fail "the older run's simulator never answered: $(cat "$work/a.out")"
run_dev b &
runb=$!

wait "$runa" || fail "the older run failed: $(cat "$work/a.out")"
touch "$work/a.ended"
wait "$runb" || fail "the newer run failed: $(cat "$work/b.out")"

for run in a b; do
  grep -q "unbound variable" "$work/$run.out" && fail "run $run: $(cat "$work/$run.out")"
  home="$(cat "$work/$run.home")"
  [ -z "$(simulators_of "$home")" ] || fail "run $run left its simulator running"
  [ ! -e "$home" ] || fail "run $run left its folder $home"
done
grep -q '^ok 1' "$work/b.plug" || fail "./dev plug after the older run ended: $(cat "$work/b.plug" 2>/dev/null)"
[ ! -e "$build/demo-control.sock" ] && [ ! -L "$build/demo-control.sock" ] || fail "the control socket link outlived the runs"

# The first run prepared the demo library before the application started, saying so with its
# progress; the second, started meanwhile, wrote one of its own in its folder.
for run in a b; do
  grep -q '^ready ' "$work/$run.library" || fail "run $run: the application started before the library: $(cat "$work/$run.library")"
  grep -q "preparing the demo library: writing files, [0-9]* of [0-9]*" "$work/$run.out" \
    || fail "run $run: no progress on the console: $(cat "$work/$run.out")"
done
grep -q " $build/demo-device/media\$" "$work/a.library" || fail "run a served $(cat "$work/a.library")"
grep -q "another './dev run' is using the demo library" "$work/b.out" || fail "run b: $(cat "$work/b.out")"

# The demo's home (settings, logs, clean backups) is kept where the user finds it, and the
# run says where; a run beside it, with a library of its own, has a home of its own that goes.
kept="$build/demo-home"
[ "$(cat "$work/a.corvohome")" = "$kept" ] || fail "run a's home was $(cat "$work/a.corvohome")"
[ -d "$kept" ] || fail "run a's home $kept went with the run"
grep -q "kept in $kept" "$work/a.out" || fail "run a did not say where its home is kept: $(cat "$work/a.out")"
[ "$(cat "$work/b.corvohome")" != "$kept" ] || fail "run b shared the kept home"

# A later run keeps the library as it is.
run_dev c
[ "$(cat "$work/c.corvohome")" = "$kept" ] || fail "run c's home was $(cat "$work/c.corvohome")"
[ "$(grep -c '^HostGrappaPath=' "$kept/Preferences/CorvoPhoto.ini")" = 1 ] \
  || fail "the kept settings: $(cat "$kept/Preferences/CorvoPhoto.ini")"
grep -q "^HostGrappaPath=$(cat "$work/c.home")/host-token\$" "$kept/Preferences/CorvoPhoto.ini" \
  || fail "the kept settings do not name run c's token: $(cat "$kept/Preferences/CorvoPhoto.ini")"
grep -q '^ready ' "$work/c.library" || fail "run c: $(cat "$work/c.library")"
grep -q "kept from an earlier run" "$work/c.out" || fail "run c wrote the library again: $(cat "$work/c.out")"
grep -q "writing files" "$work/c.out" && fail "run c wrote the library again: $(cat "$work/c.out")"
echo "PASS"
