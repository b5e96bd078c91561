#!/usr/bin/env python3
"""Crash test: kill the autoplay bot with SIGKILL at random moments and check what it left on disk.

Each run starts `lootvale --headless --autoplay --goal chain` on a data directory with a commit
trace (--commit-trace, see src/app/RunProbes.h), kills it after a random delay and then checks:

  * settings.db (read from a copy, with its -wal) passes PRAGMA integrity_check, and so do the
    game's other databases (preferences.db, analytics.db) when present;
  * its rows are exactly the state after the last commit the trace reports as stored, or, when the
    trace shows a commit that had started but not reported back (killed during the commit, or
    between COMMIT returning and its trace line), exactly the state after that commit; the coin and diamond
    balances are those handed with that commit's last batch;
  * JsonData.json parses, holds only weapon ids the content defines, and is the file the trace
    last saw (same inode, times and size, same text; looked at at the start and end of each frame),
    or the text of the last write the bag's writer thread reported finished after that look; the
    one other text allowed is that of the write under way when the kill came;
  * the first bag save after each scene load keeps every entry of the file that scene loaded (up
    to the slot count), so no partial bag is ever on disk;
  * the next start of the game on the same directory (the next run, or a one-frame run after the
    last kill of a directory) finds exactly those settings and that bag, and logs no settings or
    bag error.

A directory is reused for --runs-per-dir runs so progress accumulates, then a fresh one starts.
Directories are worked on in parallel (--jobs). Prints "N runs, K corrupt, L lost" and exits 1
when K or L is not 0.
"""

import argparse
import concurrent.futures
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SETTINGS = "settings.db"
BAG = "JsonData.json"
OTHER_DATABASES = ("preferences.db", "analytics.db")
DEFAULT_BAG_SLOTS = 2  # Inventory::kDefaultCapacity
# Kinds of item the bag can hold: weapons and orbs (coins, diamonds and hearts never enter it).
BAG_KINDS = {"BaseItem", "Orb"}
# A line of the game's log at error level about the stored data (stderr uses spdlog's default pattern).
STORAGE_ERROR = re.compile(r"\[error\].*(settings|Bag file|bag file|JsonData)")


# ---- content --------------------------------------------------------------------------------


def strip_comments(text):
    """JSON with // and /* */ comments -> JSON (strings are left alone)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def known_bag_ids(content):
    ids = set()
    base = Path(content) / "Resources" / "Items" / "Base"
    for f in sorted(base.rglob("*.json")):
        data = json.loads(strip_comments(f.read_text(encoding="utf-8")))
        if data.get("asset") == "BaseItemData" and data.get("type") in BAG_KINDS and "weaponId" in data:
            ids.add(int(data["weaponId"]))
    if not ids:
        raise SystemExit(f"crash-test: no bag item kinds found under {base}")
    return ids


# ---- trace ----------------------------------------------------------------------------------


def read_trace(path):
    """The trace's complete lines as (tag, body); a last line cut off by the kill is dropped."""
    try:
        raw = Path(path).read_bytes()
    except FileNotFoundError:
        return []
    lines = raw.split(b"\n")
    lines.pop()  # after the last newline: empty, or a line the kill cut short
    out = []
    for line in lines:
        tag, _, body = line.decode("utf-8").partition(" ")
        out.append((tag, json.loads(body)))
    return out


def bag_id_of(path):
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return [st.st_ino, st.st_mtime_ns, st.st_ctime_ns, st.st_size]


# ---- checks ---------------------------------------------------------------------------------


class Verdict:
    def __init__(self):
        self.corrupt = []  # what is damaged
        self.lost = []  # what the trace says was stored and is not there
        self.notes = []  # accepted windows, for the summary


def read_settings(data_dir, verdict):
    """The settings rows as the game would read them, from a copy (so nothing here changes the files)."""
    db = Path(data_dir) / SETTINGS
    if not db.exists():
        return {}
    with tempfile.TemporaryDirectory() as tmp:
        for suffix in ("", "-wal"):
            src = Path(str(db) + suffix)
            if src.exists():
                shutil.copyfile(src, Path(tmp) / (SETTINGS + suffix))
        try:
            con = sqlite3.connect(Path(tmp) / SETTINGS)
            try:
                verdict_rows = con.execute("PRAGMA integrity_check").fetchall()
                if verdict_rows != [("ok",)]:
                    verdict.corrupt.append(f"{SETTINGS}: integrity_check says {verdict_rows[:3]}")
                    return None
                tables = {r[0] for r in con.execute("SELECT name FROM sqlite_schema WHERE type='table'")}
                if "settings" not in tables:
                    return {}
                return {k: v for k, v in con.execute("SELECT key, value FROM settings")}
            finally:
                con.close()
        except sqlite3.DatabaseError as e:
            verdict.corrupt.append(f"{SETTINGS}: {e}")
            return None


def check_other_databases(data_dir, verdict):
    """The game's other SQLite files carry no trace; they must at least be sound."""
    for name in OTHER_DATABASES:
        db = Path(data_dir) / name
        if not db.exists():
            continue
        with tempfile.TemporaryDirectory() as tmp:
            for suffix in ("", "-wal"):
                if Path(str(db) + suffix).exists():
                    shutil.copyfile(str(db) + suffix, Path(tmp) / (name + suffix))
            try:
                con = sqlite3.connect(Path(tmp) / name)
                try:
                    rows = con.execute("PRAGMA integrity_check").fetchall()
                finally:
                    con.close()
                if rows != [("ok",)]:
                    verdict.corrupt.append(f"{name}: integrity_check says {rows[:3]}")
            except sqlite3.DatabaseError as e:
                verdict.corrupt.append(f"{name}: {e}")


def check_bag_shape(text, known, verdict, what):
    try:
        data = json.loads(text)
        items = data["Inventory"]
        assert isinstance(items, list)
        ids = [int(e["x"]) for e in items]
        for e in items:
            int(e["y"]), int(e["z"])
    except (ValueError, KeyError, TypeError, AssertionError) as e:
        verdict.corrupt.append(f"{what}: does not parse as a bag ({e!r}): {text[:120]!r}")
        return
    unknown = sorted(set(ids) - known)
    if unknown:
        verdict.corrupt.append(f"{what}: unknown weapon ids {unknown}")


def describe_diff(expected, found):
    parts = []
    for k in sorted(set(expected) | set(found)):
        if expected.get(k) != found.get(k):
            parts.append(f"{k}: expected {expected.get(k)}, found {found.get(k)}")
    return "; ".join(parts[:6]) + (" ..." if len(parts) > 6 else "")


def expected_after(trace, start_settings, start_bag):
    """From one run's trace: the settings states a kill may leave and the bag last reported."""
    states = {0: dict(start_settings)}
    handed = {0: (start_settings.get("_coins", 0), start_settings.get("_diamonds", 0), 0)}
    state = dict(start_settings)
    stored = begun = 0
    bag = start_bag
    # The bag is written by a writer thread: "P" just before a text is written, "Q" once that write
    # is over. Writes are one at a time, so at most one is under way. Since the last look ("G"):
    written = None  # the text of the last write that reached the disk, if one did since the look
    writing = None  # the text being written (reported, not yet over)
    for tag, body in trace:
        if tag == "H":
            for k in body["del"]:
                state.pop(k, None)
            state.update(body["set"])
            states[body["batch"]] = dict(state)
            handed[body["batch"]] = (body["coins"], body["diamonds"], body["frame"])
        elif tag == "B":
            begun = max(begun, body["batch"])
        elif tag == "S":
            stored = max(stored, body["batch"])
        elif tag == "G":
            bag = body["bag"]
            written = None  # a write under way when the file was looked at may still land
        elif tag == "P":
            writing = body["text"]
        elif tag == "Q":
            if body["stored"]:
                written = body["text"]
            writing = None
    return states, handed, stored, begun, bag, (written, writing)


def bag_kinds(text):
    try:
        return [int(e["x"]) for e in json.loads(text)["Inventory"]]
    except (TypeError, ValueError, KeyError):
        return []


def check_loads(trace, start_settings, start_bag, verdict):
    """A scene's bag reads the file and writes it back: that first save after a load must hold
    every entry the file had (up to the bag's slot count, which keeps the first ones). The file
    in between is whatever the trace last saw or saved."""
    on_disk = start_bag["text"]
    capacity = start_settings.get("InventoryCapacity", DEFAULT_BAG_SLOTS)
    loading = None  # the bag file as a scene started, until that scene's first save
    for tag, body in trace:
        if tag == "H":
            capacity = body["set"].get("InventoryCapacity", capacity)
        elif tag == "L":
            loading = (body["scene"], body["frame"], on_disk)
        elif tag == "G":
            on_disk = body["bag"]["text"]
        elif tag == "P":
            if loading is not None:
                scene, frame, before = loading
                had = bag_kinds(before)[: max(capacity, 0)] if before else []
                saved = bag_kinds(body["text"])
                missing = list(had)
                for kind in saved:
                    if kind in missing:
                        missing.remove(kind)
                if missing:
                    verdict.lost.append(
                        f"{BAG}: the first save after loading {scene} (frame {frame}) lacks {missing} of the "
                        f"bag it loaded: {body['text']!r} after {before!r}"
                    )
                    return
                loading = None
            on_disk = body["text"]


def check_run(data_dir, trace, prev, known, verdict):
    """Checks the files after one killed run. `prev` is what the previous check found (or None
    for a fresh directory). Returns what this check found, for the next one."""
    start = trace[0][1] if trace and trace[0][0] == "O" else None
    if start is None:
        # Killed before the trace started: nothing may have changed.
        start_settings = prev["settings"] if prev else {}
        start_bag = prev["bag"] if prev else {"id": None, "text": None}
    else:
        start_settings, start_bag = start["settings"], start["bag"]
        check_start(start, prev, verdict)
    states, handed, stored, begun, bag, (written, writing) = expected_after(trace, start_settings, start_bag)
    check_loads(trace, start_settings, start_bag, verdict)

    found = read_settings(data_dir, verdict)
    if found is not None:
        if begun > stored and found == states.get(begun):
            verdict.notes.append("commit in flight, landed")
            stored = begun
        elif begun > stored and found == states.get(stored):
            verdict.notes.append("commit in flight, not landed")
        elif found != states.get(stored):
            coins, diamonds, frame = handed.get(stored, (None, None, None))
            verdict.lost.append(
                f"{SETTINGS}: not the state of commit {stored} (frame {frame}, coins {coins}, diamonds "
                f"{diamonds}): {describe_diff(states.get(stored, {}), found)}"
            )
        else:
            coins, diamonds, _ = handed[stored]
            if found.get("_coins", 0) != coins or found.get("_diamonds", 0) != diamonds:
                verdict.lost.append(f"balances {found.get('_coins')}/{found.get('_diamonds')} != {coins}/{diamonds}")

    check_other_databases(data_dir, verdict)
    bag_path = Path(data_dir) / BAG
    disk_id = bag_id_of(bag_path)
    disk_text = bag_path.read_text(encoding="utf-8", errors="replace") if disk_id else None
    if disk_id is not None:
        check_bag_shape(disk_text, known, verdict, BAG)
    # The file must be the newest one known to be on disk (the file last seen, or the last write
    # that finished after that look), or the text of the write under way when the kill came.
    if disk_id is not None and writing is not None and disk_text == writing:
        verdict.notes.append("bag write in flight, landed")
    elif written is not None:
        if disk_text != written:
            verdict.lost.append(
                f"{BAG}: not the last bag written: {disk_text!r} (written {written!r}, in flight {writing!r})"
            )
        elif disk_id != bag["id"]:
            verdict.notes.append("bag saved after the last look")
    elif disk_id == bag["id"]:
        if disk_text != bag["text"]:
            verdict.lost.append(f"{BAG}: same file as last reported but its text differs: {disk_text!r} != {bag['text']!r}")
    elif disk_id is None:
        verdict.lost.append(f"{BAG}: gone (last reported {bag['text']!r})")
    else:
        verdict.lost.append(
            f"{BAG}: replaced by a text no save reported: {disk_text!r} (last seen {bag['text']!r}, "
            f"in flight {writing!r})"
        )
    return {"settings": found if found is not None else {}, "bag": {"id": disk_id, "text": disk_text}}


def check_start(start, prev, verdict):
    """The game's own view at start-up against what the previous check found on disk."""
    if prev is None:
        return
    if start["settings"] != prev["settings"]:
        verdict.lost.append(
            f"at start-up the game read other settings than the files hold: {describe_diff(prev['settings'], start['settings'])}"
        )
    if start["bag"]["id"] != prev["bag"]["id"] or start["bag"]["text"] != prev["bag"]["text"]:
        verdict.lost.append(f"at start-up the game found another bag file: {start['bag']['text']!r}")


def storage_errors(stderr_path):
    try:
        text = Path(stderr_path).read_text(encoding="utf-8", errors="replace")
    except FileNotFoundError:
        return []
    return [line for line in text.splitlines() if STORAGE_ERROR.search(line)]


# ---- runs -----------------------------------------------------------------------------------


def game_command(binary, data, trace, seed):
    return [
        str(binary), "--headless", "--autoplay", "--goal", "chain", "--play-until", "100000",
        "--data-dir", str(data), "--seed", str(seed), "--commit-trace", str(trace),
    ]


def run_directory(binary, work, group, plan, known, verbose):
    """One data directory: its runs in order, each killed and checked; then one more start."""
    base = Path(work) / f"dir{group:03d}"
    data = base / "data"
    data.mkdir(parents=True)
    results = []
    prev = None
    previous_index = None
    for index, delay, seed in plan:
        trace = base / f"trace-{index:04d}.log"
        err = base / f"stderr-{index:04d}.log"
        with open(base / f"stdout-{index:04d}.log", "wb") as out, open(err, "wb") as errf:
            proc = subprocess.Popen(game_command(binary, data, trace, seed), stdout=out, stderr=errf, stdin=subprocess.DEVNULL)
            try:
                proc.wait(timeout=delay)
                killed = False
            except subprocess.TimeoutExpired:
                proc.send_signal(signal.SIGKILL)
                proc.wait()
                killed = True
        verdict = Verdict()
        # This start is the restart after the previous kill: its storage errors are that kill's doing.
        if previous_index is not None:
            for line in storage_errors(err):
                results[-1][1].corrupt.append(f"after run {previous_index}, the game logged: {line}")
        if not killed and proc.returncode != 0:
            verdict.notes.append(f"exited {proc.returncode} before the kill")
        try:
            prev = check_run(data, read_trace(trace), prev, known, verdict)
        except (ValueError, KeyError) as e:
            verdict.corrupt.append(f"trace {trace.name} cannot be read: {e!r}")
        results.append((index, verdict, delay, killed))
        previous_index = index
        if verbose:
            report(index, verdict, delay, killed)
    # The last kill of this directory also gets a start of the game to look at it.
    trace = base / "trace-verify.log"
    err = base / "stderr-verify.log"
    with open(err, "wb") as errf:
        subprocess.run(
            [str(binary), "--headless", "--frames", "1", "--data-dir", str(data), "--commit-trace", str(trace)],
            stdout=subprocess.DEVNULL, stderr=errf, stdin=subprocess.DEVNULL, check=False,
        )
    last = results[-1][1]
    for line in storage_errors(err):
        last.corrupt.append(f"after run {previous_index}, the game logged: {line}")
    lines = read_trace(trace)
    if lines and lines[0][0] == "O":
        check_start(lines[0][1], prev, last)
    else:
        last.corrupt.append("the game could not start again on the directory (no start-up trace)")
    return results


def self_check(binary, known, delay):
    """Shows the checks can fail: one killed run, then copies of its directory damaged on purpose,
    each of which must be reported. Returns the number of damages the checks missed."""
    missed = 0
    with tempfile.TemporaryDirectory(prefix="lootvale-crash-self-") as tmp:
        tmp = Path(tmp)
        data, trace_file = tmp / "data", tmp / "trace.log"
        data.mkdir()
        proc = subprocess.Popen(game_command(binary, data, trace_file, 1), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            proc.wait(timeout=delay)
        except subprocess.TimeoutExpired:
            proc.send_signal(signal.SIGKILL)
            proc.wait()
        trace = read_trace(trace_file)
        if not any(tag == "S" for tag, _ in trace) or not any(tag == "G" for tag, _ in trace):
            print(f"self-check: the run stored nothing within {delay} s; give it longer")
            return 1

        original_bag = bag_id_of(data / BAG)

        def settings_sql(sql):
            def damage(d):
                con = sqlite3.connect(d / SETTINGS)
                con.execute(sql)
                con.commit()
                con.close()
            return damage

        def overwrite(name, offset, data_bytes):
            def damage(d):
                for f in [d / name, Path(str(d / name) + "-wal")]:
                    if f.exists():
                        with open(f, "r+b") as h:
                            h.seek(offset)
                            h.write(data_bytes)
            return damage

        def bag_text(text):
            return lambda d: (d / BAG).write_text(text, encoding="utf-8")

        def partial_load_save(lines):
            # What saving after each entry while loading leaves when killed after the first: the
            # trace reports the partial text as saved, and the file holds it.
            last = next(b["bag"]["text"] for t, b in reversed(lines) if t == "G")
            first = json.loads(last)["Inventory"][:1]
            partial = json.dumps({"Inventory": first}, separators=(",", ":"))
            return lines + [("L", {"frame": 0, "scene": "Village"}), ("P", {"text": partial})], partial

        cases = [
            ("nothing damaged", None, None),
            ("a coin balance changed", settings_sql("UPDATE settings SET value = value + 1 WHERE key = '_coins'"), "lost"),
            ("every stored key deleted", settings_sql("DELETE FROM settings"), "lost"),
            ("a stored key added", settings_sql("INSERT INTO settings VALUES('Stray', 1)"), "lost"),
            ("settings.db pages overwritten", overwrite(SETTINGS, 0, b"\xff" * 100), "corrupt"),
            ("the bag is not JSON", bag_text('{"Inventory":[{"x":501,'), "corrupt"),
            ("the bag holds an unknown weapon id", bag_text('{"Inventory":[{"x":499,"y":0,"z":1}]}'), "corrupt"),
            ("the bag file is gone", lambda d: (d / BAG).unlink(), "lost"),
            ("a scene load saved part of the bag", "partial-load", "lost"),
        ]
        for name, damage, expect in cases:
            copy = tmp / "copy"
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(data, copy, copy_function=shutil.copy2)
            copied_bag = bag_id_of(copy / BAG)
            lines = trace
            if damage == "partial-load":
                if len(bag_kinds(next(b["bag"]["text"] for t, b in reversed(trace) if t == "G"))) < 2:
                    print(f"self-check: {name}: skipped, the bag holds fewer than two entries")
                    continue
                lines, partial = partial_load_save(trace)
                (copy / BAG).write_text(partial, encoding="utf-8")
            elif damage:
                damage(copy)
            # The copy's bag has another inode and other times than the trace reports: point the
            # trace at the copy as it was before the damage.
            adjusted = []
            for tag, body in lines:
                if tag in ("O", "G") and body["bag"]["id"] == original_bag:
                    body = dict(body, bag=dict(body["bag"], id=copied_bag))
                adjusted.append((tag, body))
            verdict = Verdict()
            check_run(copy, adjusted, None, known, verdict)
            got = "corrupt" if verdict.corrupt else "lost" if verdict.lost else None
            caught = got == expect
            if not caught:
                missed += 1
            detail = (verdict.corrupt + verdict.lost + [""])[0]
            print(f"self-check: {name}: {'reported' if got else 'not reported'} as {got or 'sound'} "
                  f"({'as expected' if caught else 'WRONG, expected ' + str(expect)}) {detail[:100]}")
    return missed


def report(index, verdict, delay, killed):
    state = "killed" if killed else "ended"
    if verdict.corrupt or verdict.lost:
        for what in verdict.corrupt:
            print(f"run {index}: CORRUPT: {what}", flush=True)
        for what in verdict.lost:
            print(f"run {index}: LOST: {what}", flush=True)
    else:
        extra = f" ({', '.join(verdict.notes)})" if verdict.notes else ""
        print(f"run {index}: {state} after {delay:.3f} s: ok{extra}", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("runs", nargs="?", type=int, default=200, help="number of killed runs (default 200)")
    ap.add_argument("--binary", required=True, help="the lootvale executable (a release build)")
    ap.add_argument("--content", required=True, help="the content folder (for the weapon ids)")
    ap.add_argument("--seed", type=int, help="seed for the kill times and the game seeds (default: random)")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1), help="directories in parallel")
    ap.add_argument("--runs-per-dir", type=int, default=20, help="runs on one data directory before a fresh one")
    ap.add_argument("--max-delay", type=float, default=2.5, help="latest kill, in seconds after the start")
    ap.add_argument("--keep", help="keep the data directories and traces in this folder")
    ap.add_argument("--verbose", action="store_true", help="one line per run")
    ap.add_argument("--self-check", action="store_true",
                    help="instead: damage copies of one killed run's files on purpose and check that each is reported")
    args = ap.parse_args()
    if args.runs < 1 or args.runs_per_dir < 1 or args.jobs < 1 or args.max_delay <= 0:
        ap.error("runs, --runs-per-dir, --jobs and --max-delay must be positive")
    binary = Path(args.binary).resolve()
    if not os.access(binary, os.X_OK):
        ap.error(f"{binary} is not an executable")

    if args.self_check:
        missed = self_check(binary, known_bag_ids(args.content), args.max_delay)
        print(f"self-check: {'every damage reported' if missed == 0 else str(missed) + ' damage(s) missed'}")
        return 1 if missed else 0

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1, 2**31)
    print(f"crash-test: seed {seed} (repeat with --seed {seed}), {args.runs} runs, "
          f"{args.runs_per_dir} per directory, kills within {args.max_delay} s, {args.jobs} in parallel", flush=True)
    rng = random.Random(seed)
    known = known_bag_ids(args.content)

    # One in ten kills lands in the first 50 ms (start-up: opening the files, the first scene);
    # the rest spread over play, scene switches and saves.
    plan = []
    for i in range(args.runs):
        delay = rng.uniform(0.0, 0.05) if rng.random() < 0.1 else rng.uniform(0.05, args.max_delay)
        plan.append((i + 1, delay, rng.randrange(1, 2**31)))
    groups = [plan[i : i + args.runs_per_dir] for i in range(0, len(plan), args.runs_per_dir)]

    work = Path(args.keep).resolve() if args.keep else Path(tempfile.mkdtemp(prefix="lootvale-crash-"))
    work.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    results = []
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(run_directory, binary, work, g, runs, known, args.verbose) for g, runs in enumerate(groups)]
            for f in futures:
                results.extend(f.result())
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    results.sort(key=lambda r: r[0])
    corrupt = sum(1 for _, v, _, _ in results if v.corrupt)
    lost = sum(1 for _, v, _, _ in results if v.lost)
    killed = sum(1 for r in results if r[3])
    windows = {}
    for _, v, _, _ in results:
        for n in v.notes:
            key = n if not n.startswith("exited") else "exited before the kill"
            windows[key] = windows.get(key, 0) + 1
    if not args.verbose:
        for index, v, delay, k in results:
            if v.corrupt or v.lost:
                report(index, v, delay, k)
    took = time.monotonic() - started
    print(f"crash-test: {killed} of {len(results)} runs killed, the rest ended first; {took:.1f} s")
    if windows:
        print("crash-test: accepted windows: " + ", ".join(f"{k} {n}" for k, n in sorted(windows.items())))
    print(f"{len(results)} runs, {corrupt} corrupt, {lost} lost")
    return 1 if corrupt or lost else 0


if __name__ == "__main__":
    sys.exit(main())
