#!/usr/bin/env python3
"""Random-key runs: formedit, then formprint on the report it left, under the sanitizer
build, with "formtool check" after every run.

Each run draws a key script (50-600 keys from every key the programs use), a new or the
previous run's report, expanded memory or none, KeepBackup on or off, a near-heap budget
and now and then a save fault knob (KAVIR_FAIL_AT / KAVIR_KILL_AT). A run is a finding
when a sanitizer speaks, a program hangs, ends with an exit code it has no use for, or
leaves a report (or its backup) that "formtool check" does not call sound. Each finding
is kept in the output folder with its key script, its environment and what the program
wrote; the script ends with status 1 when there was one.

    python3 scripts/random_keys.py --seed 7 --minutes 3
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Launcher-area offsets that a run changes (the session block starts at 254).
SESSION = 254
KEEP_BACKUP = SESSION + 1423
AUTO_SAVE_INTERVAL = SESSION + 1496

NAMED = (["Enter", "Esc", "Tab", "Shift-Tab", "Backspace", "Space", "Up", "Down", "Left",
          "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "Ctrl-Left", "Ctrl-Right",
          "Ctrl-Home", "Ctrl-End", "Ctrl-PgUp", "Ctrl-PgDn"]
         + ["F%d" % n for n in range(1, 11)]
         + ["Shift-F%d" % n for n in range(1, 11)]
         + ["Ctrl-F%d" % n for n in range(1, 11)]
         + ["Alt-F%d" % n for n in range(1, 11)]
         + ["Alt-%s" % c for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-="]
         + ["Ctrl-%s" % c for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"])
# Keys that answer the programs' prompts and fill fields.
TYPED = "YNAR0123456789abcxyz ,.-$%"

FORMEDIT_CODES = {0, 1, 2, 3, 8, 255}
FORMPRINT_CODES = {0, 1, 3, 255}
SANITIZER_WORDS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer")


def key_script(rng):
    keys = []
    for _ in range(rng.randint(50, 600)):
        r = rng.random()
        if r < 0.45:
            keys.append(rng.choice(TYPED).replace("{", "{{"))
        elif r < 0.60:
            keys.append("{%s}" % rng.choice(["Enter", "Tab", "Down", "Up", "PgDn", "PgUp"]))
        else:
            keys.append("{%s}" % rng.choice(NAMED))
    if rng.random() < 0.6:   # most runs end by leaving with a save
        keys.append("{Esc}{Esc}{F3}Y{Enter}{F3}Y{Enter}")
    return "".join(keys)


def run(program, args, env, cwd, timeout):
    """Exit code, standard output and error, whether it hung. A hung program is killed
    with SIGKILL: the hang-up handler only runs at the next key read."""
    try:
        p = subprocess.run([program] + args, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                           start_new_session=True)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), False
    except subprocess.TimeoutExpired as e:
        return -9, (e.stdout or b"").decode("latin-1"), (e.stderr or b"").decode("latin-1"), True


def poke(path, offset, value):
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(bytes([value]))


class Site:
    """A scratch installation: launcher area, drive C: with its folders, a print script."""

    def __init__(self, build, top):
        self.build = build
        self.home = tempfile.mkdtemp(prefix="site.", dir=top)
        self.c = os.path.join(self.home, "c")
        for d in ("DAT", "DEF", "ADD", "DOC", "PAK", "TMP"):
            os.makedirs(os.path.join(self.c, "KAVIR", d), exist_ok=True)
        pak = os.path.join(self.c, "KAVIR", "PAK")
        with open(os.path.join(pak, "2000-A.PAK"), "w") as f:
            f.write("V 071387\n")
        shutil.copy(os.path.join(ROOT, "data", "pak", "vork.pcd"), pak)
        self.area = os.path.join(self.home, "area.bin")
        self.dat = os.path.join(self.c, "KAVIR", "DAT")

    def fresh_area(self, rng):
        subprocess.run([os.path.join(self.build, "kavir"), "area", self.area],
                       env=dict(os.environ, KAVIR_HOME=self.home), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        poke(self.area, KEEP_BACKUP, rng.choice([0, 1]))
        poke(self.area, AUTO_SAVE_INTERVAL, rng.choice([0, 0, 3, 10]))

    def env(self, rng, keys_file, screen_file, faults):
        e = {k: v for k, v in os.environ.items() if not k.startswith("KAVIR_") and k != "TEMP"}
        e.update(KAVIR_AREA=self.area, KAVIR_DRIVE_C=self.c, KAVIR_HOME=self.home,
                 KAVIR_KEYS=keys_file, KAVIR_SCREEN=screen_file,
                 KAVIR_DEV_PRN=os.path.join(self.home, "prn.txt"),
                 KAVIR_EMS_PAGES=rng.choice(["64", "64", "0", "4"]),
                 ASAN_OPTIONS="detect_leaks=1:abort_on_error=1",
                 UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        heap = rng.choice([None, None, None, "1500", "2000", "2400", "4000", "8000", "20000"])
        if heap:
            e["KAVIR_NEAR_HEAP"] = heap
        if rng.random() < 0.3:
            e["TEMP"] = "C:\\KAVIR\\TMP"
        if faults and rng.random() < 0.15:
            e[rng.choice(["KAVIR_FAIL_AT", "KAVIR_KILL_AT"])] = str(rng.randint(1, 200))
        return e


def check_report(build, path):
    if not os.path.exists(path):
        return None
    p = subprocess.run([os.path.join(build, "formtool", "formtool"), "check", path],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return None if p.returncode == 0 else p.stdout.decode("latin-1")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, default=int(time.time()))
    ap.add_argument("--minutes", type=float, default=3.0)
    ap.add_argument("--build", default=os.path.join(ROOT, "build-sanitize"),
                    help="build folder (default build-sanitize, made when missing)")
    ap.add_argument("--out", help="folder for the findings (default: a new one under /tmp)")
    a = ap.parse_args()

    if not os.path.exists(os.path.join(a.build, "formedit")):
        subprocess.run(["cmake", "-S", ROOT, "-B", a.build, "-DKAVIR_SANITIZE=ON",
                        "-DCMAKE_BUILD_TYPE=Debug"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", a.build, "-j", str(os.cpu_count() or 4), "--target",
                    "formedit", "formprint", "formtool", "kavir", "form_data"], check=True,
                   stdout=subprocess.DEVNULL)
    out = a.out or tempfile.mkdtemp(prefix="random-keys.%d." % a.seed)
    os.makedirs(out, exist_ok=True)
    print("seed %d, %.1f minutes, findings in %s" % (a.seed, a.minutes, out), flush=True)

    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="work.", dir=out)
    site = Site(a.build, work)
    deadline = time.monotonic() + a.minutes * 60
    runs = findings = 0
    codes_seen = {}
    while time.monotonic() < deadline:
        runs += 1
        if runs % 25 == 1:   # now and then a fresh site, so that no run inherits too much
            shutil.rmtree(site.home, ignore_errors=True)
            site = Site(a.build, work)
        site.fresh_area(rng)
        report = os.path.join(site.dat, "TEST.FRR")
        problems = []
        steps = []
        for program, args, codes in (
                ("formedit", ["TEST.FRR"] + (["create"] if rng.random() < 0.3 else []), FORMEDIT_CODES),
                ("formprint", ["TEST.FRR"] + rng.choice([[], ["F"]]), FORMPRINT_CODES)):
            if program == "formprint" and not os.path.exists(report):
                continue
            keys = key_script(rng) if program == "formedit" else \
                "".join(rng.choice(["{Enter}", "{F3}", "Y", "N", "1", "A", "{Esc}", "{Down}", "B", "C"])
                        for _ in range(rng.randint(5, 60)))
            keys_file = os.path.join(site.home, program + ".keys")
            with open(keys_file, "w", encoding="latin-1") as f:
                f.write(keys)
            screen = os.path.join(site.home, program + ".screen")
            if os.path.exists(screen):
                os.remove(screen)
            env = site.env(rng, keys_file, screen, program == "formedit")
            code, stdout, stderr, hung = run(os.path.join(a.build, program), args, env, site.home, 30)
            knobs = {k: v for k, v in env.items() if k.startswith("KAVIR_") and k not in
                     ("KAVIR_AREA", "KAVIR_DRIVE_C", "KAVIR_HOME", "KAVIR_KEYS", "KAVIR_SCREEN",
                      "KAVIR_DEV_PRN")}
            steps.append((program, args, knobs, keys, code, stderr))
            codes_seen[(program, code)] = codes_seen.get((program, code), 0) + 1
            killed = "KAVIR_KILL_AT" in env and code in (-9, 137)
            if hung:
                problems.append("%s hung" % program)
            elif any(w in stderr for w in SANITIZER_WORDS):
                problems.append("%s: sanitizer report" % program)
            elif code not in codes and not killed:
                problems.append("%s: exit code %d" % (program, code))
            for path in (report, os.path.join(site.dat, "TEST.FRK")):
                bad = check_report(a.build, path)
                if bad:
                    problems.append("%s after %s: %s" % (os.path.basename(path), program, bad.strip()))
            if problems:
                break
        if problems:
            findings += 1
            folder = os.path.join(out, "finding-%03d" % findings)
            os.makedirs(folder)
            with open(os.path.join(folder, "what.txt"), "w") as f:
                f.write("seed %d, run %d\n%s\n" % (a.seed, runs, "\n".join(problems)))
                for program, args, knobs, keys, code, stderr in steps:
                    f.write("\n%s %s  %s  exit %d\n" % (program, " ".join(args), knobs, code))
                    f.write("keys: %s\n" % keys)
                    f.write(stderr[-4000:])
            for name in os.listdir(site.home):
                if name.endswith((".keys", ".screen")):
                    shutil.copy(os.path.join(site.home, name), folder)
            print("run %d: %s" % (runs, "; ".join(problems)), flush=True)
            shutil.rmtree(site.home, ignore_errors=True)
            site = Site(a.build, work)
    shutil.rmtree(work, ignore_errors=True)
    print("exit codes: " + ", ".join("%s %d: %d" % (p, c, n) for (p, c), n in sorted(codes_seen.items())))
    print("%d runs, %d findings" % (runs, findings))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
