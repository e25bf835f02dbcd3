#!/usr/bin/env python3
"""SYLVARET in a real DAW: Ardour 7 driven headless through ardour7-lua and its Dummy backend.

    run-ardour-test.py --bundle "build/.../Tessvale SYLVARET.vst3" [--work DIR] [--loop-runs N]

Everything happens in a HOME of its own (under --work, or a temporary folder): the bundle is
installed and scanned there as a user's scan would, then each phase runs steps.lua in a fresh
ardour7-lua process under a time limit, so that a deadlock fails the test instead of stalling
it. A run that hangs has all its threads' stacks captured before it is killed.

Phases:
  reopen     a program and edits, edits alone, a program alone: export, save, close, reopen,
             and compare every parameter, the plug-in's own stored state, the program Ardour
             shows and the rendered audio
  export     a latency-reporting program exported at 64-sample buffers, again and again
  vstpreset  a user preset saved through Ardour, loaded into a second instance and into a
             fresh session
Exit status: 0 when every check passes, 1 when one fails, 77 when Ardour is not installed.
"""

import argparse
import os
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import results  # noqa: E402
import wav  # noqa: E402
from harness import (ARDOUR_LUA, MUSIC_SECONDS, RATE, SCANNER, SESSION, SESSION_LIMIT_S, TRACK,  # noqa: E402
                     Ardour, ardour_preset_lock_deadlock, copy_session, info, make_base_session,
                     music_files, print_backtrace, prepare_work)

UNIQUE_ID = "ABCDEF019182FAEB5473766C536C7672"
VENDOR, PRODUCT = "Tessvale Audio", "SYLVARET"
USER_PRESET = "Ardour Test Preset"

LATENCY_PROGRAM = "Vocal De-Harsh"
LATENCY_SAMPLES = 2048

# Normalised values, chosen away from every program's own and from the defaults, so a value
# that comes back from anywhere else shows.
EDITS = (("Band 1 On", 1.0), ("Band 1 Freq", 0.42), ("Band 1 Gain", 0.75), ("Output", 0.375))

REOPEN_CASES = (
    # name, program, edits
    ("program and edits", "Kick Punch", EDITS),
    ("edits without a program", None, EDITS),
    ("program without edits", LATENCY_PROGRAM, ()),
)

# The same state rendered twice must give the same samples; -80 dBFS leaves room for nothing
# but rounding.
MAX_RENDER_DIFFERENCE_DB = -80.0

EXPORT_LIMIT_S = 30
PRESET_LIMIT_S = 40


class Report:
    def __init__(self):
        self.failed = []
        self.count = 0

    def check(self, ok, name, detail):
        self.count += 1
        print(f"{'PASS' if ok else 'FAIL'} {name}: {detail}", flush=True)
        if not ok:
            self.failed.append(name)
        return ok

    info = staticmethod(info)

    @staticmethod
    def section(text):
        print(f"\n== {text}", flush=True)


def report_run(report, name, run):
    """Prints how a run went; True when it finished."""
    ok = run.finished
    if ok:
        Report.info(f"{name}: {run.describe()}")
        return True
    report.check(False, name, run.describe())
    if run.hung and run.backtrace:
        print_backtrace(run.backtrace, run.out / "backtrace.txt")
    elif run.hung:
        Report.info("no backtrace (gdb missing or could not attach)")
    else:
        log = [l for l in (run.out / "ardour.log").read_text(errors="replace").splitlines()
               if "Ignored automation data" not in l and "encoder is not available" not in l]
        for line in log[-12:]:
            Report.info(f"| {line}")
    return False


def base_session(ardour, work, report):
    """The session every phase copies; None when it cannot be made or does not play the music."""
    base, run = make_base_session(ardour, work / "base")
    if base is None:
        report_run(report, "create the session", run)
        return None
    Report.info(f"session at {RATE} Hz, track '{TRACK}' holding {MUSIC_SECONDS:.0f} s of test music "
                f"(created in {run.seconds:.1f} s)")
    # Everything below compares renders; they mean something only if the track plays the music.
    where = copy_session(base, work / "base" / "dry" / SESSION)
    dry = ardour.run(where.parent / "out", where, "load", 1024, [f"track={TRACK}", "export=dry", "close"], SESSION_LIMIT_S)
    if not report_run(report, "export the session without the plug-in", dry):
        return None
    written = [wav.read(f)[1][0] for f in music_files(base)]
    c = wav.compare_channels(wav.read(dry.file("dry.wav"))[1], written)
    ok = c["length_a"] == c["length_b"] and c["diff_max_db"] <= MAX_RENDER_DIFFERENCE_DB
    if not report.check(ok, "Ardour exports the test music unchanged",
                        f"{c['length_a']} of {c['length_b']} samples, difference {db(c['diff_max_db'])} peak"):
        return None
    return base


def db(value):
    return "none" if value == float("-inf") else f"{value:.1f} dBFS"


def compare_renders(a, b):
    c = wav.compare(a, b)
    same_length = c["length_a"] == c["length_b"]
    ok = same_length and c["diff_max_db"] <= MAX_RENDER_DIFFERENCE_DB
    detail = (f"difference {db(c['diff_rms_db'])} RMS, {db(c['diff_max_db'])} peak "
              f"(renders {db(c['rms_a_db'])} / {db(c['rms_b_db'])} RMS")
    detail += ")" if same_length else f", {c['length_a']} / {c['length_b']} samples)"
    return ok, detail


def own_program(state):
    return "unreadable" if state is None else f"program {state['program']}"


def reopen_phase(ardour, base, work, report):
    report.section("save, close and reopen")
    hosts = {}
    for name, program, edits in REOPEN_CASES:
        key = name.replace(" ", "-")
        where = copy_session(base, work / "reopen" / key / SESSION)
        first = [f"track={TRACK}", "add"]
        if program:
            first.append(f"program={program}")
        first.append("wait=1")
        first += [f"set={p}={v}" for p, v in edits]
        # Saved before the export, so that an export that hangs still leaves a session to reopen.
        # Both exports follow the same wait: the suppressor settles on the silence the stopped
        # transport feeds it, and the first blocks of a render carry what it settled to.
        first += ["wait=2", "dump=before", "host-program=before", "latency=before", "save", "export=before", "close"]
        second = [f"track={TRACK}", "wait=2", "dump=after", "host-program=after", "latency=after",
                  "snapshot=reopened", "export=after", "close"]

        print(f"-- {name}", flush=True)
        made = ardour.run(where.parent / "save", where, "load", 1024, first, SESSION_LIMIT_S)
        report_run(report, f"{name}: set up, save and export", made)
        if not made.did("save"):
            continue
        before = results.read_params(made.file("before.params"))
        wrong = [(p, v, before.get(p, (None,))[0]) for p, v in edits
                 if p not in before or abs(before[p][0] - v) > 1e-3]
        report.check(not wrong, f"{name}: edits in place before saving",
                     ", ".join(f"{p} is {got} instead of {v}" for p, v, got in wrong) or
                     ", ".join(f"{p}={v}" for p, v in edits) or "no edits")

        reopened = ardour.run(where.parent / "reopen", where, "load", 1024, second, SESSION_LIMIT_S)
        report_run(report, f"{name}: reopen and export", reopened)
        if not reopened.did("snapshot=reopened"):
            continue
        after = results.read_params(reopened.file("after.params"))
        moved = results.differing(before, after)
        # Ardour's knob must also show what the plug-in reports, or the mixer lies to the user.
        unshown = [p for p, (value, shown) in after.items() if shown is not None and abs(value - shown) > 1e-6]
        report.check(not moved and not unshown, f"{name}: every parameter after reopening",
                     f"{len(moved)} of {len(before)} differ" +
                     (": " + "; ".join(f"{p} {a:.4f} -> {'missing' if b is None else f'{b:.4f}'}" for p, a, b in moved)
                      if moved else "") +
                     (f"; Ardour's controls show other values for {', '.join(unshown[:10])}" if unshown else ""))

        saved = results.plugin_state_from_session(where / f"{SESSION}.ardour", UNIQUE_ID)
        resaved = results.plugin_state_from_session(where / "reopened.ardour", UNIQUE_ID)
        if saved and resaved:
            lost = results.differing_state(saved, resaved)
            report.check(not lost, f"{name}: the plug-in's own state after reopening",
                         f"{len(lost)} of {len(saved['values'])} stored values differ" +
                         (": " + "; ".join(f"{k} {a:g} -> {b}" for k, a, b in lost) if lost else "") +
                         f"; {own_program(saved)} -> {own_program(resaved)}")
        else:
            Report.info("the plug-in's stored state is not readable XML; not compared")

        host_before = results.read_program(made.file("before.program"))
        host_after = results.read_program(reopened.file("after.program"))
        report.check(host_before["uri"] == host_after["uri"], f"{name}: Ardour's program after reopening",
                     f"{results.describe_program(host_before)} -> {results.describe_program(host_after)}")
        hosts[name] = (host_before, host_after, saved, resaved)

        latency = (results.read_number(made.file("before.latency")), results.read_number(reopened.file("after.latency")))
        report.check(latency[0] == latency[1], f"{name}: latency after reopening", f"{latency[0]} -> {latency[1]} samples")

        if made.finished and reopened.finished:
            ok, detail = compare_renders(made.file("before.wav"), reopened.file("after.wav"))
            report.check(ok, f"{name}: export after reopening matches the export before saving", detail)
        else:
            Report.info("renders not compared: an export did not finish")
    return hosts


def export_phase(ardour, base, work, report, runs):
    report.section(f"'{LATENCY_PROGRAM}' exported at {RATE} Hz with 64-sample buffers, {runs} times")
    # The program is chosen right before the export, as when a user picks it and exports at once:
    # the plug-in's reaction to the program change then meets the export's reactivation.
    steps = [f"track={TRACK}", "add", f"program={LATENCY_PROGRAM}", "export=render", "latency=latency", "close"]
    hung, failed, renders, latencies = 0, 0, [], []
    for i in range(1, runs + 1):
        where = copy_session(base, work / "export" / f"run{i:02d}" / SESSION)
        run = ardour.run(where.parent / "out", where, "load", 64, steps, EXPORT_LIMIT_S)
        if report_run(report, f"export run {i}", run):
            renders.append(run.file("render.wav"))
            latencies.append(results.read_number(run.file("latency.latency")))
        elif run.hung:
            hung += 1
        else:
            failed += 1
    report.check(hung == 0, "exports that hung", f"{hung} of {runs} (limit {EXPORT_LIMIT_S} s each)")
    report.check(failed == 0, "exports that failed or crashed", f"{failed} of {runs}")
    if latencies:
        report.check(all(l == LATENCY_SAMPLES for l in latencies), "latency reported after each export",
                     ", ".join(map(str, latencies)) + f" (expected {LATENCY_SAMPLES})")
    if len(renders) > 1:
        # Not a check: a program chosen a moment before the export may still be settling when it
        # starts, so renders can differ a little even from a sound plug-in.
        spread = [wav.compare(renders[0], r)["diff_max_db"] for r in renders[1:]]
        same = sum(1 for d in spread if d <= MAX_RENDER_DIFFERENCE_DB)
        Report.info(f"{same} of {len(spread)} finished exports match the first; the largest difference "
                    f"is {db(max(spread))} peak")


def vstpreset_phase(ardour, base, work, report):
    report.section("a .vstpreset saved through Ardour and loaded again")
    edits = [f"set={p}={v}" for p, v in EDITS]
    first = [f"track={TRACK}", "add", "program=Kick Punch", "wait=1", *edits, "wait=1", "dump=source",
             "snapshot=source", f"save-preset={USER_PRESET}", "host-program=saved",
             "new-track=Second", "add", f"load-preset={USER_PRESET}", "wait=1", "dump=copy", "host-program=copy", "close"]
    where = copy_session(base, work / "vstpreset" / "same-session" / SESSION)
    run = ardour.run(where.parent / "out", where, "load", 1024, first, PRESET_LIMIT_S)
    hosts = {}
    if not run.file("source.params").exists():
        report_run(report, "save the preset", run)
        return hosts, run
    source = results.read_params(run.file("source.params"))

    preset = ardour.home / ".vst3" / "presets" / VENDOR / PRODUCT / f"{USER_PRESET}.vstpreset"
    if not report.check(preset.exists(), "Ardour saved the user preset", str(preset.relative_to(ardour.home))):
        report_run(report, "save the preset", run)
        return hosts, run
    held = results.plugin_state_from_file(preset)
    instance = results.plugin_state_from_session(where / "source.ardour", UNIQUE_ID)
    if held and instance:
        lost = results.differing_state(instance, held)
        report.check(not lost, "the .vstpreset holds the instance's state",
                     f"{len(lost)} of {len(instance['values'])} values differ" +
                     (": " + "; ".join(f"{k} {a:g} -> {b}" for k, a, b in lost[:20]) if lost else "") +
                     f"; {own_program(held)} inside")

    def loaded(name, run, dump):
        if run.finished:
            Report.info(f"{name}: {run.describe()}")
            moved = results.differing(source, results.read_params(run.file(f"{dump}.params")))
            report.check(not moved, f"{name}: the preset's values",
                         f"{len(moved)} of {len(source)} differ" +
                         (": " + "; ".join(f"{p} {a:.4f} -> {b}" for p, a, b in moved[:20]) if moved else ""))
            hosts[name] = results.read_program(run.file(f"{dump}.program"))
            return True
        report_run(report, name, run)
        if run.hung and ardour_preset_lock_deadlock(run.backtrace):
            Report.info("Ardour 7.3 waits for its own lock: VST3Plugin::load_preset holds the plug-in's process "
                        "lock while JUCE's setComponentState calls restartComponent, which takes that lock again "
                        "on the same thread (Ardour 8.7 fixed its side). No plug-in code waits; the plug-in "
                        "avoids it only by making that restart after the host's call has returned.")
        return False

    if not loaded("second instance", run, "copy") and ardour_preset_lock_deadlock(run.backtrace):
        Report.info("fresh session not tried: Ardour's preset loading takes the same path there")
        return hosts, run

    fresh_where = copy_session(base, work / "vstpreset" / "fresh-session" / SESSION)
    fresh = ardour.run(fresh_where.parent / "out", fresh_where, "load", 1024,
                       [f"track={TRACK}", "add", f"load-preset={USER_PRESET}", "wait=1", "dump=fresh",
                        "host-program=fresh", "close"], PRESET_LIMIT_S)
    loaded("fresh session", fresh, "fresh")
    return hosts, run


def program_phase(report, reopen_hosts, preset_hosts, preset_run):
    report.section("the program as Ardour sees it, beside the plug-in's own")
    for name, (before, after, saved, resaved) in reopen_hosts.items():
        Report.info(f"{name}: Ardour shows {results.describe_program(before)} when saving, "
                    f"{results.describe_program(after)} after reopening; the plug-in stored "
                    f"{own_program(saved)}, then {own_program(resaved)}")
    for name, program in preset_hosts.items():
        report.check(program["label"] == USER_PRESET and program["user"], f"Ardour's program after loading the preset ({name})",
                     results.describe_program(program))
    if preset_run.file("saved.program").exists():
        Report.info(f"right after saving the user preset Ardour shows "
                    f"{results.describe_program(results.read_program(preset_run.file('saved.program')))}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundle", required=True, type=Path)
    parser.add_argument("--work", type=Path, help="working folder, emptied first and kept afterwards")
    parser.add_argument("--loop-runs", type=int, default=10)
    parser.add_argument("--phases", default="reopen,export,vstpreset")
    args = parser.parse_args()

    if not shutil.which(ARDOUR_LUA) or not os.path.exists(SCANNER):
        print(f"{ARDOUR_LUA} or {SCANNER} is missing: install Debian's ardour package (scripts/setup.sh)")
        return 77
    if not args.bundle.is_dir():
        print(f"no bundle at {args.bundle}; build the Sylvaret_VST3 target first")
        return 1

    work = prepare_work(args.work, "sylvaret-ardour-")

    started = time.monotonic()
    report = Report()
    ardour = Ardour(work)
    if "ARDOUR_FPU_FLAGS" in ardour.env:
        Report.info(f"AVX-512 CPU: Ardour runs with ARDOUR_FPU_FLAGS={ardour.env['ARDOUR_FPU_FLAGS']}")

    report.section("install and scan")
    scan, caches = ardour.install(args.bundle)
    found = scan.returncode == 0 and len(caches) == 1 and PRODUCT in caches[0].read_text(errors="replace")
    if not report.check(found, "Ardour's VST3 scanner indexes the bundle",
                        f"{len(caches)} cache file(s)" + ("" if found else f"; scanner said: {scan.stdout}{scan.stderr}")):
        return 1

    base = base_session(ardour, work, report)
    if base is None:
        return 1

    phases = args.phases.split(",")
    reopen_hosts = reopen_phase(ardour, base, work, report) if "reopen" in phases else {}
    if "export" in phases:
        export_phase(ardour, base, work, report, args.loop_runs)
    preset_hosts, preset_run = vstpreset_phase(ardour, base, work, report) if "vstpreset" in phases else ({}, None)
    if preset_run is not None:
        program_phase(report, reopen_hosts, preset_hosts, preset_run)

    print(f"\n{report.count - len(report.failed)} of {report.count} checks passed in "
          f"{time.monotonic() - started:.0f} s" + (f"; failed: {', '.join(report.failed)}" if report.failed else ""))
    if not report.failed and not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
