"""What every Ardour test here shares: a HOME of its own with the bundle installed and scanned as a
user's scan would, ardour7-lua runs of steps.lua under a time limit, stacks of a run that hangs,
and the base session with the test music on a track.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import music
import session_xml
import wav

HERE = Path(__file__).resolve().parent

ARDOUR_LUA = "ardour7-lua"
SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
ARDOUR_LIBS = "/usr/lib/ardour7"
STEPS = HERE / "steps.lua"

RATE = 48000
MUSIC_SECONDS = 6.0
SESSION = "sylvaret"
TRACK = "Music"

# A healthy run takes 5 to 10 s; this leaves room for a loaded CI machine.
SESSION_LIMIT_S = 60


def prepare_work(requested, prefix):
    """The folder a run works in: the one asked for, emptied first, or a new temporary one."""
    if requested:
        shutil.rmtree(requested, ignore_errors=True)
        requested.mkdir(parents=True)
        work = requested.resolve()
    else:
        work = Path(tempfile.mkdtemp(prefix=prefix))
    print(f"working in {work}", flush=True)
    return work


def info(text):
    print(f"     {text}", flush=True)


class Run:
    """One ardour7-lua process and what it left behind."""

    def __init__(self, out):
        self.out = out
        self.rc = None
        self.hung = False
        self.seconds = 0.0
        self.backtrace = None

    def progress(self):
        path = self.out / "progress"
        return path.read_text().splitlines() if path.exists() else []

    @property
    def finished(self):
        return "finished" in self.progress() and self.rc == 0

    def did(self, step):
        """True when the run carried out `step` (as written on its command line)."""
        return any(line.startswith("done ") and line.split(" ", 2)[2].rsplit(" ", 1)[0] == step
                   for line in self.progress())

    def stuck_step(self):
        started = {}
        for line in self.progress():
            parts = line.split(" ", 2)
            if parts[0] == "start":
                started[parts[1]] = parts[2]
            elif parts[0] in ("done", "fail"):
                started.pop(parts[1], None)
        return next(iter(started.values()), "shutdown after the last step")

    def failure(self):
        for line in self.progress():
            if line.startswith("fail "):
                return line.split(" ", 3)[3]
        return None

    def file(self, name):
        return self.out / name

    def describe(self):
        if self.finished:
            return f"finished in {self.seconds:.1f} s"
        if self.hung:
            return f"HUNG in '{self.stuck_step()}', killed after {self.seconds:.0f} s"
        failure = self.failure()
        if failure:
            return f"failed: {failure}"
        if self.rc is not None and self.rc < 0:
            return f"crashed with signal {-self.rc} in '{self.stuck_step()}'"
        return f"exited with status {self.rc} in '{self.stuck_step()}'"


def fpu_flags_without_avx512():
    """Ardour 7.3 picks AVX-512 mixing routines that write up to 7 samples past the end of a
    buffer (fixed upstream in 2024); on such CPUs every second export or so corrupts the heap.
    ARDOUR_FPU_FLAGS overrides its CPU detection: keep everything but AVX-512."""
    try:
        with open("/proc/cpuinfo") as f:
            flags = next((line.split(":", 1)[1].split() for line in f if line.startswith("flags")), [])
    except OSError:
        return None
    if "avx512f" not in flags:
        return None
    bits = {"sse": 0x4, "sse2": 0x8 | 0x1 | 0x2, "avx": 0x10, "fma": 0x40}
    return str(sum(v for k, v in bits.items() if k in flags))


class Ardour:
    def __init__(self, work):
        self.work = work
        self.home = work / "home"
        self.env = dict(os.environ)
        self.env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
        })
        # Headless on purpose: nothing here opens a window, and a plug-in must not need one.
        self.env.pop("DISPLAY", None)
        flags = fpu_flags_without_avx512()
        if flags:
            self.env["ARDOUR_FPU_FLAGS"] = flags

    def install(self, bundle):
        """Installs the bundle the way a user's scan finds it: in ~/.vst3, with a scanner cache
        that is newer than the plug-in's binary (luasession reads only that cache)."""
        vst3 = self.home / ".vst3"
        vst3.mkdir(parents=True)
        target = vst3 / bundle.name
        shutil.copytree(bundle, target, symlinks=True)
        an_hour_ago = time.time() - 3600
        for so in target.glob("Contents/*/*.so"):
            os.utime(so, (an_hour_ago, an_hour_ago))
        env = dict(self.env, LD_LIBRARY_PATH=ARDOUR_LIBS)
        scan = subprocess.run([SCANNER, "-f", str(target)], env=env, capture_output=True, text=True, timeout=120)
        caches = list((self.home / ".cache" / "ardour7" / "vst").glob("*.v3i"))
        export_dir = self.home / ".config" / "ardour7" / "export"
        export_dir.mkdir(parents=True)
        for f in (HERE / "export").iterdir():
            shutil.copy(f, export_dir)
        return scan, caches

    def run(self, out, session_dir, mode, block, steps, limit):
        """Runs steps.lua; a run still going after `limit` seconds counts as hung."""
        out.mkdir(parents=True, exist_ok=True)
        command = [ARDOUR_LUA, str(STEPS), str(out), str(session_dir), SESSION, mode, str(block), *steps]
        run = Run(out)
        started = time.monotonic()
        with open(out / "ardour.log", "w") as log:
            # The outer timeout only guards against this script dying first; ardour7-lua execs
            # luasession, so the process started here is Ardour itself.
            proc = subprocess.Popen(["timeout", "-s", "KILL", str(limit + 120), *command],
                                    env=self.env, stdout=log, stderr=subprocess.STDOUT)
            try:
                run.rc = proc.wait(timeout=limit)
            except subprocess.TimeoutExpired:
                run.hung = True
                ardour = child_of(proc.pid)
                run.backtrace = capture_backtrace(ardour, out / "backtrace.txt") if ardour else None
                if ardour:
                    os.kill(ardour, signal.SIGKILL)
                run.rc = proc.wait()
        run.seconds = time.monotonic() - started
        if run.rc == 128 + signal.SIGKILL or (run.rc is not None and run.rc > 128 and not run.hung):
            run.rc = -(run.rc - 128)
        return run


def child_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = f.read().split()
        return int(children[0]) if children else None
    except OSError:
        return None


def capture_backtrace(pid, path):
    if not shutil.which("gdb"):
        return None
    try:
        done = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "set pagination off",
                               "-ex", "thread apply all bt 25"],
                              capture_output=True, text=True, timeout=90)
    except subprocess.TimeoutExpired:
        return None
    path.write_text(done.stdout + done.stderr)
    return done.stdout


# Frames that make a thread one of the parties to a hang: the plug-in's own code, Ardour's VST3
# glue, the export and the preset loading. Idle pool, timer and Ardour worker threads are left out.
_INTERESTING = ("Sylvaret", "MessageThreadLock", "VST3PI::", "VST3Plugin::", "JuceVST3", "setActive",
                "restartComponent", "SimpleExport", "start_audio_export", "load_preset", "prepareToPlay")


def threads_of(text):
    return ["Thread " + t for t in text.split("\nThread ")[1:]]


def print_backtrace(text, path):
    threads = threads_of(text)
    shown = [t for t in threads if any(k in t for k in _INTERESTING)]
    info(f"all {len(threads)} threads in {path}; the {len(shown)} involved:")
    for t in shown:
        lines = t.splitlines()
        for line in lines[:14]:
            print(f"       {line}")
        if len(lines) > 14:
            print("       ...")


def ardour_preset_lock_deadlock(text):
    """Ardour 7.3's VST3Plugin::load_preset holds the plug-in's process lock while it restores
    the preset; JUCE 7.0.5's setComponentState calls restartComponent from inside, on the same
    thread, and Ardour's restartComponent takes that lock again. Ardour 8.7 fixed it (commit
    c92c8c8). True when a hang is exactly that, with none of the plug-in's own code waiting."""
    chain = ("VST3PI::restartComponent", "setComponentState", "VST3PI::load_state", "VST3Plugin::load_preset")
    for t in threads_of(text or ""):
        positions = [t.find(frame) for frame in chain]
        if all(p >= 0 for p in positions) and positions == sorted(positions):
            return not any(plugin_waits(u) for u in threads_of(text))
    return False


def plugin_waits(thread):
    top = "\n".join(thread.splitlines()[:10])
    waiting = any(w in top for w in ("futex", "WaitableEvent::wait", "pthread_cond", "lll_lock_wait", "syscall ()"))
    return waiting and "Sylvaret" in thread


def make_base_session(ardour, where):
    """A session with one stereo track holding the test music, saved and closed; None and the
    failed run when Ardour could not make it."""
    base = where / SESSION
    run = ardour.run(where / "out", base, "create", 1024, [f"new-track={TRACK}", "save", "close"], SESSION_LIMIT_S)
    if not run.finished:
        return None, run
    # Silence at both ends keeps the music clear of the region's default fades.
    pad = [0.0] * (RATE // 50)
    left, right = (pad + channel + pad for channel in music.render(MUSIC_SECONDS, RATE))
    files = music_files(base)
    for path, channel in zip(files, (left, right)):
        wav.write_float_mono(path, channel, RATE)
    session_xml.add_stereo_region(base, SESSION, TRACK, [f.name for f in files], len(left), RATE)
    session_xml.connect_track_to_master(base, SESSION, TRACK)
    return base, run


def music_files(base):
    folder = Path(session_xml.audio_folder(base, SESSION))
    return [folder / "music%L.wav", folder / "music%R.wav"]


def copy_session(base, where):
    shutil.copytree(base, where)
    return where


