#!/usr/bin/env python3
"""Soak: the chain autoplay for a long stretch of game time in one process, watching its figures.

Runs `lootvale --headless --autoplay --goal chain --play-until SECONDS --report-every R` (the bot
starts the chain again whenever it is done, so the whole time is played) on a fresh data directory
and reads the "report {...}" lines (memory, open files, live objects; see src/app/RunProbes.h) and
the log on standard error. Headless runs step 1/60 s per frame as fast as they can, so an hour of
game time takes well under a minute.

Ends with GOAL lines:
  GOAL soak_log_errors <n> count == 0 PASS|FAIL
  GOAL soak_memory_growth_after_5min <percent> % < 5 PASS|FAIL   (final RSS against the RSS at 5 min)
  GOAL soak_fd_growth_after_5min <n> count == 0 PASS|FAIL
  GOAL soak_played_minutes <m> min >= <asked> PASS|FAIL
"""

import argparse
import json
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

WARMUP_SECONDS = 300.0
# spdlog's default pattern on stderr: "[time] [logger] [level] text".
LEVEL = re.compile(r"^\[[^\]]*\] \[[^\]]*\] \[(\w+)\] (.*)$")
# The bot's own line when the asked time is up; the run ends there by design.
PLANNED_END = "autoplay: out of time after "


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("minutes", nargs="?", type=float, default=60.0, help="game time to play, in minutes (default 60)")
    ap.add_argument("--binary", required=True, help="the lootvale executable (a release build)")
    ap.add_argument("--seed", type=int, default=1, help="the game's seed (default 1)")
    ap.add_argument("--report-every", type=float, default=60.0, help="seconds of game time between figures")
    ap.add_argument("--keep", help="keep the data directory and the output in this folder")
    args = ap.parse_args()
    if args.minutes <= 0 or args.report_every <= 0:
        ap.error("minutes and --report-every must be positive")
    seconds = args.minutes * 60.0

    work = Path(args.keep) if args.keep else Path(tempfile.mkdtemp(prefix="lootvale-soak-"))
    work.mkdir(parents=True, exist_ok=True)
    data = work / "data"
    cmd = [
        args.binary, "--headless", "--autoplay", "--goal", "chain", "--play-until", str(seconds),
        "--report-every", str(args.report_every), "--data-dir", str(data), "--seed", str(args.seed),
    ]
    print(f"soak: {args.minutes:g} minutes of game time, seed {args.seed}, figures every {args.report_every:g} s", flush=True)
    started = time.monotonic()
    with open(work / "stdout.log", "wb") as out, open(work / "stderr.log", "wb") as err:
        status = subprocess.run(cmd, stdout=out, stderr=err, stdin=subprocess.DEVNULL, check=False).returncode
    wall = time.monotonic() - started

    reports, milestones, summaries = [], 0, []
    for line in (work / "stdout.log").read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("report "):
            reports.append(json.loads(line[len("report "):]))
        elif line.startswith("{"):
            summaries.append(json.loads(line))
        elif line.startswith("["):
            milestones += 1
    errors, warnings, planned_end = [], 0, 0
    for line in (work / "stderr.log").read_text(encoding="utf-8", errors="replace").splitlines():
        m = LEVEL.match(line)
        if not m:
            continue
        level, text = m.groups()
        if level == "error":
            if text.startswith(PLANNED_END) and planned_end == 0:
                planned_end = 1
                continue
            errors.append(text)
        elif level == "warning":
            warnings += 1

    if not reports:
        print(f"soak: the game printed no figures (exit {status}); see {work}")
        return 1
    final = reports[-1]
    peak = max(r["peakRssKiB"] for r in reports)
    # The figure at 5 minutes is the baseline: start-up, first loads and caches are done by then.
    base = next((r for r in reports if r["gameSeconds"] >= WARMUP_SECONDS), reports[0])
    after = [r for r in reports if r["gameSeconds"] >= base["gameSeconds"]]
    growth = 100.0 * (final["rssKiB"] - base["rssKiB"]) / base["rssKiB"]
    # The second half shows a steady state apart from what the first scenes of each kind load.
    half = next(r for r in reports if r["gameSeconds"] >= final["gameSeconds"] / 2)
    late_growth = 100.0 * (final["rssKiB"] - half["rssKiB"]) / half["rssKiB"]
    # The goal's baseline assumes every scene has had its first load by 5 minutes; where the bot is
    # slower than that, the growth from the first report by which every scene has shown in a report
    # (a later point than needed, never an earlier one) says what a leak would add.
    scenes = {r["scene"] for r in reports}
    first_seen = {}
    for r in reports:
        first_seen.setdefault(r["scene"], r["gameSeconds"])
    all_loaded_at = max(first_seen[s] for s in scenes)
    loaded = next(r for r in reports if r["gameSeconds"] >= all_loaded_at)
    loaded_growth = 100.0 * (final["rssKiB"] - loaded["rssKiB"]) / loaded["rssKiB"]
    fd_growth = final["fds"] - base["fds"]
    played = final["gameSeconds"] / 60.0
    rounds = len(summaries)
    cleared = sum(s.get("dungeonsCleared", 0) for s in summaries)
    deaths = sum(s.get("deaths", 0) for s in summaries)

    print(f"soak: exit {status}, {played:.1f} min of game time in {wall:.1f} s, {final['frame']} frames, "
          f"{rounds} bot rounds, {cleared} dungeons won, {deaths} deaths, {milestones} milestones")
    print(f"soak: memory: peak {peak / 1024:.1f} MiB, at 5 min {base['rssKiB'] / 1024:.1f} MiB, "
          f"final {final['rssKiB'] / 1024:.1f} MiB, highest after 5 min {max(r['rssKiB'] for r in after) / 1024:.1f} MiB; "
          f"growth after 5 min {growth:+.2f} %, over the second half {late_growth:+.2f} %, "
          f"after every scene had shown ({loaded['gameSeconds'] / 60.0:.1f} min) {loaded_growth:+.2f} %")
    print(f"soak: handles: open files at 5 min {base['fds']}, final {final['fds']}, most {max(r['fds'] for r in reports)}; "
          f"threads final {final['threads']}; live objects final {final['objects']} "
          f"(most {max(r['objects'] for r in reports)}), components final {final['components']} "
          f"(most {max(r['components'] for r in reports)}), weak handles final {final['handles']} "
          f"(most {max(r['handles'] for r in reports)})")
    print(f"soak: log: {len(errors)} errors, {warnings} warnings"
          + (", plus the bot's planned end-of-time line" if planned_end else ""))
    for e in errors[:10]:
        print(f"soak: error: {e}")
    if args.keep:
        print(f"soak: output kept in {work}")

    goals = [
        ("soak_log_errors", len(errors), "count", "==", 0, len(errors) == 0),
        ("soak_memory_growth_after_5min", round(growth, 2), "%", "<", 5, growth < 5.0),
        ("soak_fd_growth_after_5min", fd_growth, "count", "==", 0, fd_growth == 0),
        ("soak_played_minutes", round(played, 1), "min", ">=", round(args.minutes, 1), played >= args.minutes - 1e-6),
    ]
    ok = status == 0 and all(g[-1] for g in goals)
    if status != 0:
        print(f"soak: the game exited with status {status}")
    for name, value, unit, op, target, passed in goals:
        print(f"GOAL {name} {value} {unit} {op} {target} {'PASS' if passed else 'FAIL'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
