#!/usr/bin/env bash
# The scripts that build (run.sh, build.sh, test.sh) run as many compile
# and test jobs as ZQ_JOBS says, one per core without it, and refuse a
# ZQ_JOBS that is no number of jobs before they install or build anything.
# They run on a copy of the scripts with cmake, ctest and nproc replaced by
# stand-ins that note their arguments, and nothing installed.
#   build_jobs_check.sh <top of the source tree>
set -uo pipefail
top=${1:?usage: $0 <top of the source tree>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/build/test" "$work/bin"
cp -r "$top/scripts" "$work/tree/scripts"
printf '#!/usr/bin/env bash\necho install >>"%s/calls"\n' "$work" >"$work/tree/scripts/install-deps.sh"
for tool in cmake ctest; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
done
printf '#!/usr/bin/env bash\necho 5\n' >"$work/bin/nproc"
chmod +x "$work/bin/"*

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs one script with the given ZQ_JOBS ("-" for none); leaves its exit
# status in `status`, its error output in `errors` and the calls it made in
# `calls`.
run() {
  local value=$1
  shift
  rm -f "$work/calls"
  local env_args=(PATH="$work/bin:$PATH")
  [ "$value" != "-" ] && env_args+=(ZQ_JOBS="$value")
  errors=$(env -u DISPLAY -u WAYLAND_DISPLAY -u ZQ_JOBS "${env_args[@]}" \
    bash "$work/tree/scripts/$@" 2>&1 >/dev/null)
  status=$?
  calls=$(cat "$work/calls" 2>/dev/null)
}

scripts=("run.sh" "build.sh release" "build.sh test" "test.sh")
for script in "${scripts[@]}"; do
  # shellcheck disable=SC2086 # the script and its argument
  for case in "-:5" "3:3" "1:1" "12:12" "07:7"; do
    value=${case%%:*}
    want=${case##*:}
    run "$value" $script
    counts=$(grep -o -- '-j [^ ]*' <<<"$calls" | sort -u)
    if [ -z "$counts" ]; then
      fail "$script with ZQ_JOBS=$value started no jobs: $calls"
    elif [ "$counts" != "-j $want" ]; then
      fail "$script with ZQ_JOBS=$value ran ${counts//$'\n'/, }, not -j $want"
    fi
  done
  for value in abc 0 000 2x -1 " 4" 4.5 10000; do
    run "$value" $script
    if [ "$status" -eq 0 ]; then
      fail "$script accepted ZQ_JOBS=\"$value\""
    fi
    if ! grep -q "ZQ_JOBS must be a number of jobs" <<<"$errors"; then
      fail "$script gave no clear error for ZQ_JOBS=\"$value\": $errors"
    fi
    if [ -n "$calls" ]; then
      fail "$script went on with ZQ_JOBS=\"$value\": ${calls//$'\n'/; }"
    fi
  done
done

[ "$failures" -eq 0 ] && echo "build jobs: all cases pass"
exit $((failures > 0))
