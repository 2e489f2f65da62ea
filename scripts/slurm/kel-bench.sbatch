#!/usr/bin/env bash
# One shard of a kel bench batch per task of a Slurm job array, or the merge of every shard's
# rows into one report (scripts/slurm/submit queues both, the merge as a job that waits for the
# array).
#
#   sbatch --array=0-7 scripts/slurm/kel-bench.sbatch OUTDIR KEL [kel bench options...]
#   sbatch --dependency=afterany:ARRAY_JOB scripts/slurm/kel-bench.sbatch --merge OUTDIR KEL
#
# A shard task runs `KEL bench --shard K/N --format json` with the options given, where N is the
# array's task count and K the task's place in it; its rows go to OUTDIR/rows-K.jsonl as each
# challenge finishes, its summary and errors to the task's Slurm output file. Without --jobs
# among the options it runs as many challenges at a time as the task has CPUs
# (--cpus-per-task, default 1). To run some shards again, say 3 and 5 of 8, give the batch's
# shard count: sbatch --array=3,5 --export=ALL,KEL_SHARDS=8 ...
#
# The merge writes OUTDIR/report.txt (the summary of the whole batch), OUTDIR/rows.jsonl (every
# row, by index) and OUTDIR/cactus.svg, and fails when some challenge has no row.
#
# OUTDIR and KEL must be visible at the same paths on every node (a shared file system).
#SBATCH --job-name=kel-bench
set -euo pipefail

merge=false
if [ "${1:-}" = "--merge" ]; then
  merge=true
  shift
fi
if [ $# -lt 2 ]; then
  echo "kel-bench.sbatch: usage: kel-bench.sbatch [--merge] OUTDIR KEL [kel bench options...]" >&2
  exit 2
fi
outdir="$1" kel="$2"
shift 2

if $merge; then
  shopt -s nullglob
  shards=("$outdir"/rows-*.jsonl)
  if [ ${#shards[@]} -eq 0 ]; then
    echo "kel-bench.sbatch: no rows-*.jsonl in $outdir: did the array run?" >&2
    exit 2
  fi
  status=0
  "$kel" report --format json "${shards[@]}" > "$outdir/rows.jsonl" || status=$?
  "$kel" report --plot "$outdir/cactus.svg" "${shards[@]}" > "$outdir/report.txt" || true
  cat "$outdir/report.txt"
  exit "$status"
fi

if [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "kel-bench.sbatch: not an array task: submit it with sbatch --array=0-(N-1)" >&2
  exit 2
fi
if [ -n "${KEL_SHARDS:-}" ]; then
  shards="$KEL_SHARDS" shard="$SLURM_ARRAY_TASK_ID"
else
  shards="$SLURM_ARRAY_TASK_COUNT" shard=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN))
fi
jobs=()
case " $* " in
  *" --jobs "* | *" --jobs="*) ;;
  *) jobs=(--jobs "${SLURM_CPUS_PER_TASK:-1}") ;;
esac
mkdir -p "$outdir"
# exec: the scheduler's signals (SIGTERM at the time limit, scancel) reach kel bench itself,
# which ends its children and summarizes what finished.
exec "$kel" bench --shard "$shard/$shards" --format json "${jobs[@]}" "$@" \
  > "$outdir/rows-$shard.jsonl"
