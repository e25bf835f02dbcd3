#!/usr/bin/env python3
"""Opens and closes SYLVARET's editor in the Ardour 7 GUI, again and again, while the transport rolls.

    editor-reopen-loop.py --bundle "build/.../Tessvale SYLVARET.vst3" [--cycles 50] [--work DIR]

Runs Ardour under a virtual display of its own (Xvfb; no window manager needed: Ardour places its
windows itself and GTK takes input focus without one), in a HOME of its own whose configuration
skips the first-run wizard and starts the Dummy backend. The session is the headless test's: one
track with the test music, SYLVARET on it, a loop range over the music, and the mixer as the
window shown first. xdotool double-clicks the plug-in in the mixer strip to open its editor and
again to close it, and checks after every step that Ardour still lives. At the end the editor is
opened once more and its own window grabbed: the logo at its top left must not be a black block.
Last, the editor's own arrow steps to the next program and the session is saved: Ardour must
record that program as the plug-in's current one.
Exit status: 0 when every cycle worked, 1 otherwise.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import results  # noqa: E402
import session_xml  # noqa: E402
import xshot  # noqa: E402
from harness import SESSION, SESSION_LIMIT_S, TRACK, Ardour, make_base_session, prepare_work  # noqa: E402

EDITOR_TITLE = "SYLVARET (by Tessvale Audio)"
MAIN_TITLE = f"{SESSION} - Ardour"
SCREEN = (1600, 1000)
STEP_LIMIT_S = 15
# The logo sits in the editor's top left corner, in its 1180 x 720 design space; the arrow that
# steps to the next program sits at the right of the program name.
LOGO = (0, 4, 107, 50)
NEXT_PROGRAM = (737, 25)
UNIQUE_ID = "ABCDEF019182FAEB5473766C536C7672"


def gui_config(ardour):
    """What a user's first run would leave behind: the wizard done, the Dummy backend chosen."""
    config = ardour.home / ".config" / "ardour7"
    config.mkdir(parents=True, exist_ok=True)
    (config / ".a7").touch()
    # Tooltips pop up where the pointer rests, right over the strip it clicks.
    (config / "ui_config").write_text("""<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="use-tooltips" value="0"/>
  </UI>
</Ardour>
""")
    (config / "config").write_text(f"""<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
               sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0"
               lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="No MIDI I/O"
               lru="{int(time.time())}"><MIDIDevices/></State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
""")


def prepare_session(ardour, work):
    base, run = make_base_session(ardour, work / "base")
    if base is None:
        sys.exit(f"could not create the session: {run.describe()}")
    where = work / "gui" / SESSION
    shutil.copytree(base, where)
    run = ardour.run(where.parent / "out", where, "load", 1024, [f"track={TRACK}", "add", "save", "close"], SESSION_LIMIT_S)
    if not run.finished:
        sys.exit(f"could not add SYLVARET to the session: {run.describe()}")
    session_xml.add_loop_range(where, SESSION)
    # Open with the mixer in front, where the plug-in sits in the track's strip.
    (where / "instant.xml").write_text(
        f'<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n  <LastUsedSnapshot name="{SESSION}"/>\n'
        f'  <Main x="0" y="0" w="1348" h="713" current-tab="mixer"/>\n</instant>\n')
    return where / f"{SESSION}.ardour"


class Display:
    def __init__(self, work):
        read, write = os.pipe()
        self.log = open(work / "xvfb.log", "w")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=self.log, stderr=subprocess.STDOUT)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()

    def xdotool(self, *args, check=False):
        done = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)}: {done.stderr.strip()}")
        return done.stdout.strip()

    def visible(self, title):
        out = self.xdotool("search", "--onlyvisible", "--name", re.escape(title))
        return [int(w) for w in out.split()] if out else []

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def embedded_editor(self, window):
        """The plug-in's own X window inside Ardour's plug-in window (a grandchild of it)."""
        tree = subprocess.run(["xwininfo", "-tree", "-id", str(window)], env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, text=True, timeout=30).stdout
        ids = re.findall(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+", tree, re.M)
        sized = [(int(i, 16), int(w), int(h)) for i, w, h in ids if int(w) > 100 and int(h) > 100]
        return sized[-1] if sized else None

    def position(self, window):
        info = subprocess.run(["xwininfo", "-id", str(window)], env=dict(os.environ, DISPLAY=self.name),
                              capture_output=True, text=True, timeout=30).stdout
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        return x, y

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.log.close()


def wait_until(predicate, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


def find_plugin_entry(rows):
    """Centre of SYLVARET's entry in the mixer strip: the widest run of the red of a pre-fader
    plug-in's entry (Ardour's dark theme) in the strips' area."""
    best = None
    for y, row in enumerate(rows[: len(rows) // 2]):
        run_start, run = None, 0
        for x, (r, g, b) in enumerate(row[: len(row) // 2]):
            reddish = 70 <= r <= 140 and 0.35 <= g / r <= 0.6 and abs(g - b) <= 8
            if reddish:
                run_start = x if run == 0 else run_start
                run += 1
                if run >= 60 and (best is None or run > best[2]):
                    best = (run_start, y, run)
            else:
                run = 0
    if best is None:
        return None
    x, y, width = best
    return x + width // 2, y


def program_picked_in_editor(display, editor, main_window, session_file):
    """Steps to the next program in the plug-in's own editor and saves the session: Ardour must
    record the program the plug-in stored as its current one. True when it does."""
    x, y = display.position(editor)
    display.xdotool("mousemove", str(x + NEXT_PROGRAM[0]), str(y + NEXT_PROGRAM[1]), "click", "1")
    time.sleep(1.0)
    display.xdotool("windowfocus", str(main_window))
    display.xdotool("key", "--window", str(main_window), "ctrl+s")
    before = session_file.stat().st_mtime
    wait_until(lambda: session_file.stat().st_mtime != before, 10)
    time.sleep(0.5)
    state = results.plugin_state_from_session(session_file, UNIQUE_ID)
    ardour = results.host_program_from_session(session_file, UNIQUE_ID)
    own = state["program"] if state else None
    ok = own is not None and ardour is not None and ardour["uri"].startswith("VST3-P:") \
        and int(ardour["uri"].rsplit(":", 1)[1]) == int(own)
    print(f"{'PASS' if ok else 'FAIL'} program picked in the plug-in's editor: the plug-in stored program "
          f"{own if own is not None else 'unreadable'}; Ardour's session records "
          f"{results.describe_program(ardour) if ardour else 'no program'}", flush=True)
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundle", required=True, type=Path)
    parser.add_argument("--cycles", type=int, default=50)
    parser.add_argument("--work", type=Path, help="working folder, emptied first and kept afterwards")
    args = parser.parse_args()

    for tool in ("ardour", "Xvfb", "xdotool", "xwd", "xwininfo"):
        if not shutil.which(tool):
            print(f"{tool} is missing (Debian packages ardour, xvfb, xdotool, x11-apps, x11-utils)")
            return 77
    work = prepare_work(args.work, "sylvaret-ardour-gui-")

    ardour = Ardour(work)
    scan, caches = ardour.install(args.bundle.resolve())
    if len(caches) != 1:
        print(f"Ardour's scanner did not index the bundle: {scan.stdout}{scan.stderr}")
        return 1
    session_file = prepare_session(ardour, work)
    gui_config(ardour)

    display = Display(work)
    env = dict(ardour.env, DISPLAY=display.name)
    log = open(work / "ardour-gui.log", "w")
    gui = subprocess.Popen(["ardour", str(session_file)], env=env, stdout=log, stderr=subprocess.STDOUT)
    failures = []
    started = time.monotonic()

    def alive():
        return gui.poll() is None

    def fail(text):
        failures.append(text)
        print(f"FAIL {text}", flush=True)
        if display.proc.poll() is None:
            w, h, rows = xshot.grab(display.name)
            shot = work / f"failure-{len(failures)}.png"
            xshot.write_png(shot, w, h, rows)
            print(f"     screen at that moment: {shot}", flush=True)

    try:
        main_window = wait_until(lambda: display.visible(MAIN_TITLE) or not alive(), 90)
        if not alive() or not main_window:
            fail(f"Ardour did not open the session (see {work / 'ardour-gui.log'})")
            return 1
        print(f"     session open in the GUI after {time.monotonic() - started:.1f} s", flush=True)
        time.sleep(2)
        main_window = main_window[0]
        display.xdotool("windowfocus", str(main_window))
        display.xdotool("key", "--window", str(main_window), "l")  # loop playback over the music

        width, height, rows = xshot.grab(display.name)
        entry = find_plugin_entry(rows)
        if entry is None:
            xshot.write_png(work / "mixer.png", width, height, rows)
            fail(f"no SYLVARET entry found in the mixer strip (screen in {work / 'mixer.png'})")
            return 1

        def toggle_editor():
            # Apart from the previous double click by more than GTK's double-click time, or the
            # two would count as a triple click.
            time.sleep(0.6)
            display.xdotool("mousemove", str(entry[0]), str(entry[1]), "click", "--repeat", "2", "--delay", "80", "1")

        def open_editor():
            toggle_editor()
            window = wait_until(lambda: display.visible(EDITOR_TITLE), STEP_LIMIT_S)
            if window:
                x, y, w, h = display.geometry(window[0])
                # Without a window manager the editor opens at the screen's corner, over the strip.
                if x <= entry[0] <= x + w and y <= entry[1] <= y + h:
                    display.xdotool("windowmove", str(window[0]), str(SCREEN[0] - w), str(SCREEN[1] - h))
                    time.sleep(0.3)
            return window[0] if window else None

        cycle_times = []
        for cycle in range(1, args.cycles + 1):
            t0 = time.monotonic()
            if not open_editor():
                fail(f"cycle {cycle}: the editor did not open within {STEP_LIMIT_S} s")
                break
            toggle_editor()
            if not wait_until(lambda: not display.visible(EDITOR_TITLE), STEP_LIMIT_S):
                fail(f"cycle {cycle}: the editor did not close within {STEP_LIMIT_S} s")
                break
            if not alive():
                fail(f"cycle {cycle}: Ardour died (status {gui.returncode})")
                break
            cycle_times.append(time.monotonic() - t0)
        if cycle_times:
            print(f"     {len(cycle_times)} of {args.cycles} open/close cycles in {sum(cycle_times):.1f} s "
                  f"(slowest {max(cycle_times):.2f} s)", flush=True)

        if not failures:
            window = open_editor()
            time.sleep(1.5)
            inner = display.embedded_editor(window) if window else None
            if inner is None:
                fail("no editor window to grab at the end")
            else:
                w, h, pixels = xshot.grab(display.name, inner[0])
                shot = work / "editor.png"
                xshot.write_png(shot, w, h, pixels)
                mean, dark = xshot.region_stats(pixels, *LOGO)
                ok = dark < 0.5
                print(f"{'PASS' if ok else 'FAIL'} logo area of the editor ({w} x {h}, in {shot}): "
                      f"{dark:.0%} near-black, mean brightness {mean:.0f}", flush=True)
                if not ok:
                    failures.append("logo area black")
                if not program_picked_in_editor(display, inner[0], main_window, session_file):
                    failures.append("program picked in the editor")
        if not alive():
            fail(f"Ardour died (status {gui.returncode})")
        else:
            print(f"PASS Ardour alive at the end, {time.monotonic() - started:.0f} s in all", flush=True)
    finally:
        if gui.poll() is None:
            gui.send_signal(signal.SIGTERM)
            try:
                gui.wait(timeout=15)
            except subprocess.TimeoutExpired:
                gui.kill()
                gui.wait()
        log.close()
        display.close()
    if not failures and not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
