# Sourced by the build scripts: sets `jobs`, the number of compile and test
# jobs run at a time. ZQ_JOBS chooses it (a machine shared with other work,
# or short of memory, builds with fewer jobs than it has cores); without it
# every core runs one.
if [ -n "${ZQ_JOBS:-}" ]; then
  if ! [[ "$ZQ_JOBS" =~ ^[0-9]{1,4}$ ]] || [ "$((10#$ZQ_JOBS))" -lt 1 ]; then
    echo "$0: ZQ_JOBS must be a number of jobs from 1 to 9999; it is \"$ZQ_JOBS\"" >&2
    exit 2
  fi
  jobs=$((10#$ZQ_JOBS))
else
  jobs=$(nproc)
fi
