#!/usr/bin/env python3
"""Times prask beside two floors (a durable copy and a line copy), cp,
crudini and configparser.

  run.py [--quick] [--runs N] [--build DIR] [--only NAMES] [--skip-large] ...
  run.py --self-check

Every workload is timed in one run, tool after tool, round after round, so
that all tools see the same machine state; in each round the durable copy
runs right after prask. Each run of an editing tool gets a fresh copy of the
INI file. The table shows the median wall time of the runs, the median of
the per-round ratios to the durable copy (prask_durablecopy on the same
file), the ratio to the line copy (prask_linecopy) and the peak memory (max
RSS) of the child. Results also go to bench/out/results.json. See
bench/README.md for how to read them.
"""

import argparse
import hashlib
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True   # no __pycache__ beside the sources
import gen  # noqa: E402

KB = 1024
MB = 1024 * 1024

# (name, INI size, commands); series share inputs with the same size and count.
FULL_WORKLOADS = [(30 * KB, 50), (1 * MB, 1000), (100 * MB, 10000)]
FULL_LINES = [(s * MB, 1000) for s in (1, 2, 4, 8, 16)]
FULL_COMMANDS = [(8 * MB, n) for n in (10, 100, 1000, 10000)]
QUICK_WORKLOADS = [(30 * KB, 50), (256 * KB, 100)]
QUICK_LINES = [(s * KB, 100) for s in (64, 128, 256)]
QUICK_COMMANDS = [(128 * KB, n) for n in (10, 100, 1000)]

LARGE = 32 * MB        # from this size on a workload gets --large-runs
RUNNER = None          # prask_benchrun, set by main()
# The order within a round: the durable copy right after prask and right
# before prask --keep-layout, so that each is paired with a copy made on the
# same machine state.
TOOLS = ["prask", "durable copy", "prask --keep-layout", "prask --diff", "line copy", "cp",
         "crudini", "configparser"]
PRASK_TOOLS = {"prask", "prask --keep-layout", "prask --diff"}
EDITS = {"prask", "prask --keep-layout"}   # say nothing at /v1 when all is well
BUDGETED = {"crudini", "configparser"}   # the others always get all their runs
DURABLE = "durable copy"
LINE = "line copy"


def size_name(size):
    if size >= MB and size % MB == 0:
        return "%dM" % (size // MB)
    if size >= KB and size % KB == 0:
        return "%dK" % (size // KB)
    return str(size)


def workload_name(size, count):
    return "%s/%d" % (size_name(size), count)


# ---------------------------------------------------------------------------
# Running one child


class Result:
    def __init__(self, seconds, max_rss_kb, status, returncode=None):
        self.seconds = seconds
        self.max_rss_kb = max_rss_kb
        self.status = status          # "ok", "failed", "timeout"
        self.returncode = returncode
        self.round = None             # the round of the run, set by Timings


def run_child(argv, cwd, log_path, timeout):
    """Runs argv in `cwd` through prask_benchrun, which starts it in its own
    process group with stdin from /dev/null and stdout and stderr into
    log_path, and kills the group after `timeout` seconds. Returns the wall
    time and the peak RSS (of the child and the children it waited for)
    that the launcher measured, and how the child ended."""
    launcher = subprocess.run([RUNNER, "%g" % timeout, log_path] + argv, cwd=cwd,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=False)
    words = launcher.stdout.decode().split()
    if launcher.returncode != 0 or len(words) != 4:
        return Result(0.0, None, "failed", "launcher %d" % launcher.returncode)
    how, code, seconds, rss = words[0], int(words[1]), float(words[2]), int(words[3])
    if how == "timeout":
        return Result(seconds, rss, "timeout")
    if how == "signal":
        return Result(seconds, rss, "failed", "signal %d" % code)
    return Result(seconds, rss, "ok" if code == 0 else "failed", code)


def log_head(path, lines=3):
    try:
        with open(path, encoding="latin-1") as log:
            return " | ".join(line.rstrip() for line in log.readlines()[:lines])
    except OSError:
        return ""


# ---------------------------------------------------------------------------
# Inputs


class Inputs:
    """Generated files, kept in bench/out/data between runs; a file is made
    again when gen.py changed since it was written."""

    def __init__(self, data_dir):
        self.dir = data_dir
        os.makedirs(data_dir, exist_ok=True)
        with open(os.path.join(HERE, "gen.py"), "rb") as source:
            self.stamp = hashlib.sha256(source.read()).hexdigest()[:16]

    def _fresh(self, path):
        stamp = path + ".stamp"
        if os.path.exists(path) and os.path.exists(stamp):
            with open(stamp) as f:
                return f.read() == self.stamp
        return False

    def _stamp(self, path):
        with open(path + ".stamp", "w") as f:
            f.write(self.stamp)

    def ini(self, size):
        path = os.path.join(self.dir, "WIN-%s.INI" % size_name(size))
        if not self._fresh(path):
            gen.write_ini(path, size)
            self._stamp(path)
        return path

    def cmd(self, size, count):
        ini = self.ini(size)
        stem = os.path.join(self.dir, "SETUP-%s-%d" % (size_name(size), count))
        counts_path = stem + ".counts.json"
        if not self._fresh(counts_path):
            counts = gen.write_cmd_set(gen.read_model(ini), count, stem)
            with open(counts_path, "w") as f:
                json.dump(counts, f)
            self._stamp(counts_path)
        with open(counts_path) as f:
            counts = json.load(f)
        return stem, counts

    def gri(self):
        path = os.path.join(self.dir, "GROUP.GRI")
        size_path = path + ".size"
        if not self._fresh(size_path):
            size = gen.write_gri(path)
            with open(size_path, "w") as f:
                f.write(str(size))
            self._stamp(size_path)
        return path


def count_lines(path):
    lines = 0
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return lines
            lines += block.count(b"\n")


# ---------------------------------------------------------------------------
# Workloads


class Tool:
    """How one tool runs on one workload: `prepare` readies the work folder
    (untimed), `argv` is the timed command."""

    def __init__(self, name, argv, prepare, commands=None, output=None):
        self.name = name
        self.argv = argv
        self.prepare = prepare
        self.commands = commands
        self.output = output      # the file it writes; its size is recorded


def settle():
    """Writes what the untimed preparation left dirty to disk, so that the
    timed run does not share the disk with the writeback of its own input
    copy or of the previous run's output."""
    os.sync()


def fresh_copy(source, target, remove=()):
    def prepare():
        for path in remove:
            if os.path.exists(path):
                os.remove(path)
        shutil.copyfile(source, target)
        settle()
    return prepare


def ini_tools(args, work, ini, stem, counts, available):
    target = os.path.join(work, "WIN.INI")
    out = os.path.join(work, "OUT.INI")
    backup = os.path.join(work, "WIN.bak")
    tools = {
        "prask": Tool("prask", [args.prask, "/!", "/v1", "WIN.INI", stem + ".CMD"],
                      fresh_copy(ini, target, [backup]), counts["prask"], target),
        # The same edit, every line it leaves alone written as it was read.
        "prask --keep-layout": Tool("prask --keep-layout",
                                    [args.prask, "/!", "/v1", "--keep-layout", "WIN.INI", stem + ".CMD"],
                                    fresh_copy(ini, target, [backup]), counts["prask"], target),
        # The same edit, with its unified diff written to the log.
        "prask --diff": Tool("prask --diff", [args.prask, "/!", "/v1", "--diff", "WIN.INI", stem + ".CMD"],
                             fresh_copy(ini, target, [backup]), counts["prask"], target),
        DURABLE: Tool(DURABLE, [args.durablecopy, "WIN.INI", "OUT.INI"], fresh_copy(ini, target, [out])),
        LINE: Tool(LINE, [args.linecopy, "WIN.INI", "OUT.INI"], fresh_copy(ini, target, [out])),
        "cp": Tool("cp", ["cp", "WIN.INI", "OUT.INI"], fresh_copy(ini, target, [out])),
        "crudini": Tool("crudini", ["sh", stem + ".crudini.sh", "WIN.INI"],
                        fresh_copy(ini, target), counts["crudini"]),
        "configparser": Tool("configparser", [sys.executable, os.path.join(HERE, "cfgedit.py"),
                                              "WIN.INI", stem + ".cfg.json"],
                             fresh_copy(ini, target), counts["configparser"]),
    }
    return [tools[name] for name in TOOLS if name in args.tools and name in available]


class Timings:
    """The runs of one workload's tools, collected one run at a time. A
    tool that timed out or failed is not run again; crudini and
    configparser stop once their runs on the workload have used up
    --budget seconds."""

    def __init__(self, args, tools, timeouts):
        self.args = args
        self.tools = tools
        self.timeouts = timeouts
        self.log = os.path.join(args.work, "child.log")
        self.results = {tool.name: [] for tool in tools}
        self.stopped = {}
        self.spent = {tool.name: 0.0 for tool in tools}
        self.output_size = {}
        self.said = {}

    def run(self, tool, round_number):
        if tool.name in self.stopped:
            return
        tool.prepare()
        result = run_child(tool.argv, self.args.work, self.log,
                           self.timeouts.get(tool.name, self.args.timeout))
        result.round = round_number
        self.results[tool.name].append(result)
        if tool.output and result.status == "ok" and os.path.exists(tool.output):
            self.output_size[tool.name] = os.path.getsize(tool.output)
        if tool.name in EDITS and result.status == "ok" and log_head(self.log):
            # prask ends with status 0 also when it reports a failure.
            self.said.setdefault(tool.name, "said: " + log_head(self.log, 1))
        self.spent[tool.name] += result.seconds
        if result.status != "ok":
            detail = log_head(self.log)
            self.stopped[tool.name] = result.status + (
                " (exit %s) %s" % (result.returncode, detail) if result.status == "failed" else "")
        elif tool.name in BUDGETED and self.spent[tool.name] > self.args.budget:
            self.stopped[tool.name] = "budget"

    def summary(self):
        summary = {}
        for tool in self.tools:
            ok = [r for r in self.results[tool.name] if r.status == "ok"]
            bad = [r for r in self.results[tool.name] if r.status != "ok"]
            entry = {
                "runs": len(ok),
                "times": [round(r.seconds, 6) for r in ok],
                "median": statistics.median([r.seconds for r in ok]) if ok else None,
                "max_rss_kb": max([r.max_rss_kb for r in ok], default=None),
                "status": "ok" if not bad else bad[0].status,
                "commands": tool.commands,
            }
            if tool.name in self.output_size:
                entry["output_size"] = self.output_size[tool.name]
            if tool.name in self.said:
                entry["note"] = self.said[tool.name]
            if bad:
                entry["note"] = self.stopped.get(tool.name, "")
                if bad[0].status == "timeout":
                    entry["timeout_s"] = self.timeouts.get(tool.name, self.args.timeout)
            summary[tool.name] = entry
        durable = {r.round: r.seconds for r in self.results.get(DURABLE, []) if r.status == "ok"}
        line = summary.get(LINE, {}).get("median")
        for tool in self.tools:
            entry = summary[tool.name]
            if entry["median"] is None:
                continue
            if tool.name not in BUDGETED:
                # Timed in the same rounds as the durable copy: each run is
                # set against the copy of its own round.
                ratios = [r.seconds / durable[r.round] for r in self.results[tool.name]
                          if r.status == "ok" and durable.get(r.round)]
                if ratios:
                    entry["x_durable"] = statistics.median(ratios)
                    entry["x_durable_rounds"] = len(ratios)
            elif durable:
                # Timed in rounds of their own: the ratio of the medians.
                entry["x_durable"] = entry["median"] / statistics.median(durable.values())
            if line:
                entry["x_line"] = entry["median"] / line
        return summary


def time_workload(args, name, tools, runs, timeouts):
    """Runs every tool `runs` times, round by round, and returns the
    summary of Timings."""
    timings = Timings(args, tools, timeouts)
    for round_number in range(runs):
        for tool in tools:
            timings.run(tool, round_number)
    return timings.summary()


def runs_for(args, size):
    return args.large_runs if size >= LARGE else args.runs


class IniWorkload:
    def __init__(self, args, inputs, size, count, available):
        self.name = workload_name(size, count)
        self.size = size
        self.count = count
        self.ini = inputs.ini(size)
        stem, counts = inputs.cmd(size, count)
        self.tools = ini_tools(args, args.work, self.ini, stem, counts, available)
        self.timings = Timings(args, self.tools, {name: args.prask_timeout for name in PRASK_TOOLS})
        self.runs = runs_for(args, size)
        self.rival_runs = min(self.runs, args.rival_runs)
        self.lines = count_lines(self.ini)

    def fast(self):
        return [tool for tool in self.tools if tool.name not in BUDGETED]

    def rivals(self):
        return [tool for tool in self.tools if tool.name in BUDGETED]

    def result(self):
        return {
            "name": self.name, "kind": "ini", "size": os.path.getsize(self.ini), "lines": self.lines,
            "commands": self.count, "tools": self.timings.summary(),
        }


def time_ini_workloads(args, workloads):
    """prask, the floors and cp are timed first, in rounds that go over
    every workload, so that the sizes of a series are timed close together
    and see the same machine state; a slow spell of the machine then
    touches every size alike instead of one workload. crudini and
    configparser, which take minutes, follow workload by workload."""
    if not workloads:
        return []
    rounds = max(w.runs for w in workloads)
    print("  prask, floors, cp: %d round(s) over %d workload(s) ..." % (rounds, len(workloads)),
          end="", flush=True)
    started = time.perf_counter()
    for round_number in range(rounds):
        for w in workloads:
            if round_number < w.runs:
                for tool in w.fast():
                    w.timings.run(tool, round_number)
    print(" %.1f s" % (time.perf_counter() - started), flush=True)
    for w in workloads:
        rivals = w.rivals()
        if not rivals:
            continue
        print("  %-12s %s, %s lines, %d commands: %s ..." % (
            w.name, human_bytes(os.path.getsize(w.ini)), "{:,}".format(w.lines), w.count,
            ", ".join(tool.name for tool in rivals)), end="", flush=True)
        started = time.perf_counter()
        for round_number in range(w.rival_runs):
            for tool in rivals:
                w.timings.run(tool, round_number)
        print(" %.1f s" % (time.perf_counter() - started), flush=True)
    return [w.result() for w in workloads]


def grp_workloads(args, inputs, available):
    """Decompile and compile of a GRP file of about 32 KB, made by compiling
    the generated GRI text with prask itself."""
    gri = inputs.gri()
    work = args.work
    grp = os.path.join(work, "GROUP.GRP")
    made = os.path.join(work, "MADE.GRI")
    shutil.copyfile(gri, os.path.join(work, "SOURCE.GRI"))
    result = run_child([args.prask, "/!", "/v1", "/c", "GROUP.GRP", "SOURCE.GRI"], work,
                       os.path.join(work, "child.log"), args.prask_timeout)
    if result.status != "ok" or not os.path.exists(grp):
        print("  GRP: prask /c could not build the group file: %s %s" % (
            result.status, log_head(os.path.join(work, "child.log"))))
        return []
    grp_copy = os.path.join(args.data, "GROUP.GRP")
    shutil.copyfile(grp, grp_copy)
    grp_bytes = os.path.getsize(grp_copy)
    with open(gri.replace(".GRI", ".GRI.size")) as f:
        expected = int(f.read())
    if grp_bytes != expected:
        print("  note: the GRP file has %d bytes, gen.py expected %d" % (grp_bytes, expected))
    out = []

    def noop():
        pass

    def remove(path):
        def prepare():
            if os.path.exists(path):
                os.remove(path)
            settle()
        return prepare

    floor_tools = {
        DURABLE: Tool(DURABLE, [args.durablecopy, "SOURCE.GRI", "OUT.GRI"], remove(os.path.join(work, "OUT.GRI"))),
        LINE: Tool(LINE, [args.linecopy, "SOURCE.GRI", "OUT.GRI"], remove(os.path.join(work, "OUT.GRI"))),
        "cp": Tool("cp", ["cp", grp_copy, "OUT.GRP"], remove(os.path.join(work, "OUT.GRP"))),
    }
    jobs = [
        ("GRP /d", "decompile", Tool("prask", [args.prask, "/!", "/v1", "/d", grp_copy, "MADE.GRI"], remove(made))),
        ("GRP /c", "compile", Tool("prask", [args.prask, "/!", "/v1", "/c", "GROUP.GRP", "SOURCE.GRI"], remove(grp))),
    ]
    for name, kind, prask in jobs:
        tools = [prask] + [floor_tools[n] for n in (DURABLE, LINE, "cp") if n in args.tools and n in available]
        print("  %-12s GRP %s, GRI %s ..." % (name, human_bytes(grp_bytes), human_bytes(os.path.getsize(gri))),
              end="", flush=True)
        started = time.perf_counter()
        summary = time_workload(args, name, tools, args.runs, {"prask": args.prask_timeout})
        print(" %.1f s" % (time.perf_counter() - started), flush=True)
        out.append({"name": name, "kind": kind, "size": grp_bytes, "gri_size": os.path.getsize(gri),
                    "lines": count_lines(gri), "commands": None, "tools": summary})
    return out


# ---------------------------------------------------------------------------
# Report


def human_bytes(n):
    if n >= MB:
        return "%.1f MB" % (n / MB)
    if n >= KB:
        return "%.1f KB" % (n / KB)
    return "%d B" % n


def human_seconds(s):
    if s is None:
        return "-"
    if s < 1:
        return "%.2f ms" % (s * 1000) if s < 0.1 else "%.1f ms" % (s * 1000)
    return "%.2f s" % s


def human_ratio(ratio):
    return "-" if ratio is None else "%.2f" % ratio


def print_table(title, workloads):
    if not workloads:
        return
    print()
    print(title)
    header = "%-12s %9s %11s %6s  %-19s %10s %5s %9s %7s %8s  %s" % (
        "workload", "size", "lines", "cmds", "tool", "median", "runs", "x durable", "x line", "peak MB",
        "note")
    print(header)
    print("-" * len(header))
    for w in workloads:
        first = True
        for tool, entry in w["tools"].items():
            lead = ("%-12s %9s %11s %6s" % (
                w["name"], human_bytes(w["size"]), "{:,}".format(w["lines"]),
                "" if w["commands"] is None else w["commands"])) if first else " " * 41
            first = False
            note = ""
            if entry["status"] == "timeout":
                note = "timed out after %d s" % entry.get("timeout_s", 0)
            elif entry["status"] != "ok":
                note = entry.get("note", entry["status"])[:70]
            elif entry.get("note"):
                note = entry["note"]
            if entry.get("commands") is not None and w["commands"] and entry["commands"] != w["commands"]:
                note = ("%d of %d commands" % (entry["commands"], w["commands"]) + ("; " + note if note else ""))
            rss = entry["max_rss_kb"]
            print("%s  %-19s %10s %5d %9s %7s %8s  %s" % (
                lead, tool, human_seconds(entry["median"]), entry["runs"],
                human_ratio(entry.get("x_durable")), human_ratio(entry.get("x_line")),
                "-" if rss is None else "%.1f" % (rss / 1024), note))
    print()


def median_of(workloads, name, tool):
    for w in workloads:
        if w["name"] == name:
            return w["tools"].get(tool, {})
    return {}


def check_targets(all_workloads, plan):
    """The goals of bench/README.md, judged on this run. Each is "pass",
    "FAIL" or "n/a" (a figure it needs is missing)."""
    checks = []

    def add(goal, verdict, detail):
        checks.append({"goal": goal, "verdict": verdict, "detail": detail})

    def verdict(ok):
        return "pass" if ok else "FAIL"

    small, large = plan["small"], plan["large"]
    for name, limit in ((small, 1.2), (large, 1.5)):
        entry = median_of(all_workloads, name, "prask")
        goal = "prask <= %.1fx line copy on %s" % (limit, name)
        if entry.get("x_line") is None:
            add(goal, "n/a", "no figure")
        else:
            add(goal, verdict(entry["x_line"] <= limit), "%.2fx" % entry["x_line"])
    for tool in ("prask", "prask --keep-layout"):
        entry = median_of(all_workloads, large, tool)
        goal = "%s <= 1.5x durable copy on %s" % (tool, large)
        if entry.get("x_durable") is None:
            add(goal, "n/a", "no figure")
        else:
            add(goal, verdict(entry["x_durable"] <= 1.5), "%.2fx" % entry["x_durable"])
    plain = median_of(all_workloads, large, "prask").get("median")
    kept = median_of(all_workloads, large, "prask --keep-layout").get("median")
    goal = "--keep-layout on %s no slower than the normal form" % large
    if plain and kept:
        # The figures move by some 10 % from run to run.
        add(goal, verdict(kept <= plain * 1.1), "%s against %s" % (human_seconds(kept), human_seconds(plain)))
    else:
        add(goal, "n/a", "no figure")
    edit = median_of(all_workloads, large, "prask").get("median")
    diffed = median_of(all_workloads, large, "prask --diff").get("median")
    goal = "--diff on %s costs less than the edit" % large
    if edit and diffed:
        add(goal, verdict(diffed - edit < edit), "edit %s, with --diff %s" % (
            human_seconds(edit), human_seconds(diffed)))
    else:
        add(goal, "n/a", "no figure")
    series = plan["lines"]
    for a, b in zip(series, series[1:]):
        ta = median_of(all_workloads, a, "prask").get("median")
        tb = median_of(all_workloads, b, "prask").get("median")
        goal = "%s -> %s: time at most 2x (+15%%)" % (a, b)
        if ta and tb:
            add(goal, verdict(tb <= ta * 2 * 1.15), "%.2fx" % (tb / ta))
        else:
            add(goal, "n/a", "no figure")
    few, many = plan["commands"]
    t_few = median_of(all_workloads, few, "prask").get("median")
    t_many = median_of(all_workloads, many, "prask").get("median")
    floor = median_of(all_workloads, many, LINE).get("median")
    goal = "%s -> %s adds less than one line copy" % (few, many)
    if t_few and t_many and floor:
        add(goal, verdict(t_many - t_few < floor), "adds %s, copy %s" % (
            human_seconds(t_many - t_few), human_seconds(floor)))
    else:
        add(goal, "n/a", "no figure")
    mem_small = median_of(all_workloads, plan["memory"][0], "prask").get("max_rss_kb")
    mem_large = median_of(all_workloads, plan["memory"][1], "prask").get("max_rss_kb")
    goal = "peak memory on %s within 4 MB of %s" % (plan["memory"][1], plan["memory"][0])
    if mem_small and mem_large:
        add(goal, verdict(mem_large - mem_small <= 4 * 1024), "%.1f MB vs %.1f MB" % (
            mem_large / 1024, mem_small / 1024))
    else:
        add(goal, "n/a", "no figure")
    for rival in ("crudini", "configparser"):
        behind = []
        compared = 0
        for w in all_workloads:
            if w["kind"] != "ini":
                continue
            p = w["tools"].get("prask", {})
            r = w["tools"].get(rival)
            if not r or p.get("median") is None:
                continue
            if r["status"] == "timeout":
                # Still running when it was stopped: behind, unless prask
                # itself took longer than that.
                compared += 1
                if p["median"] >= r.get("timeout_s", 0):
                    behind.append(w["name"])
                continue
            if r.get("median") is None:
                continue
            compared += 1
            if p["median"] >= r["median"]:
                behind.append(w["name"])
        goal = "ahead of %s everywhere" % rival
        if not compared:
            add(goal, "n/a", "not run")
        else:
            add(goal, verdict(not behind), "behind on " + ", ".join(behind) if behind
                else "%d workloads" % compared)
    return checks


def print_targets(checks):
    print("Goals")
    for check in checks:
        print("  %-4s  %-55s %s" % (check["verdict"], check["goal"], check["detail"]))
    print()


# ---------------------------------------------------------------------------
# Self-check of the generator


def self_check():
    """The generator must be deterministic and must make inputs that aim at
    what the INI file holds."""
    failures = []
    passed = [0]

    def check(ok, what):
        if ok:
            passed[0] += 1
        else:
            failures.append(what)
            print("FAIL: " + what)

    with tempfile.TemporaryDirectory() as tmp:
        def digest(path):
            with open(path, "rb") as f:
                return hashlib.sha256(f.read()).hexdigest()
        a, b, c = (os.path.join(tmp, n) for n in ("a.ini", "b.ini", "c.ini"))
        size = 200 * KB
        model = gen.write_ini(a, size)
        gen.write_ini(b, size)
        gen.write_ini(c, size, seed=gen.SEED + 1)
        check(digest(a) == digest(b), "the same size and seed give the same INI file")
        check(digest(a) != digest(c), "another seed gives another INI file")
        with open(a, "rb") as f:
            data = f.read()
        check(data.count(b"\n") == data.count(b"\r\n") > 0, "every INI line ends with CR LF")
        check(size * 0.97 <= len(data) <= size and model["size"] == len(data),
              "the INI file has about the asked size (%d of %d)" % (len(data), size))
        check(gen.ini_model(size) == model, "the model is the same without writing the file")
        text = data.decode("latin-1")
        headers = set()
        keys = set()
        section = None
        for line in text.split("\r\n"):
            if line.startswith("[") or line.startswith(";["):
                section = line.lstrip(";")[1:-1]
                headers.add(section)
            elif line and not line.startswith(";") and section is not None:
                keys.add((section, line.split("=", 1)[0].strip()))
        check(b"\r\n\r\n[" in data and b"device=" in data and b"\r\n;" in data,
              "the INI file has blank lines, device= lines and comments")

        stems = [os.path.join(tmp, n) for n in ("x", "y")]
        for stem in stems:
            gen.write_cmd_set(model, 1000, stem)
        for ext in (".CMD", ".crudini.sh", ".cfg.json"):
            check(digest(stems[0] + ext) == digest(stems[1] + ext),
                  "the same model and count give the same %s file" % ext)
        ops = gen.make_ops(model, 1000)
        with open(stems[0] + ".CMD", "rb") as f:
            cmd = f.read().decode("latin-1")
        commands = [line for line in cmd.split("\r\n") if line and not line.startswith(";")]
        check(len(commands) == 1000, "the CMD file holds 1000 commands (%d)" % len(commands))
        used = {line[1] if line[0] == "?" else line[0] for line in commands}
        check(used >= set(gen.COMMAND_CHARS) - {"?"} and any(line[0] == "?" for line in commands),
              "every command character is used (missing: %s)" % "".join(
                  sorted(set(gen.COMMAND_CHARS) - {"?"} - used)))
        named = [op for op in ops if op.section]
        present = [op for op in named if op.section in headers]
        check(all(op.section in headers or op.section.startswith("New Section") for op in named),
              "every command names a section of the file or a new one")
        check(0.6 <= len(present) / len(named) < 1.0,
              "most commands, not all, name an existing section (%d of %d)" % (len(present), len(named)))
        keyed = [op for op in present if op.key and op.form in ("+", "-k", "-kv", "#k", "S", "_")]
        hits = [op for op in keyed if (op.section, op.key) in keys]
        check(keyed and 0.5 <= len(hits) / len(keyed) < 1.0,
              "most key commands, not all, name an existing key (%d of %d)" % (len(hits), len(keyed)))

        g1, g2 = os.path.join(tmp, "a.gri"), os.path.join(tmp, "b.gri")
        s1 = gen.write_gri(g1)
        s2 = gen.write_gri(g2)
        check(digest(g1) == digest(g2) and s1 == s2, "the GRI text is the same every time")
        check(30000 < s1 <= 32000, "the GRI text makes a GRP file of about 32 KB (%d)" % s1)
    print("self-check: %d passed, %d failed" % (passed[0], len(failures)))
    return 0 if not failures else 1


# ---------------------------------------------------------------------------


PROBE_INI = b"[Probe]\r\nKey=old\r\n"
PROBE_CMD = b"+[Probe]Key=new\r\n"
UNKNOWN_OPTION = ("invalid option", "unknown option")


def knows_keep_layout(prask, work):
    """Whether this prask knows --keep-layout: it edits a tiny file with it,
    ends with status 0 and says nothing of an unknown option. Returns
    (known, why not)."""
    probe = os.path.join(work, "probe")
    shutil.rmtree(probe, ignore_errors=True)
    os.makedirs(probe)
    ini = os.path.join(probe, "PROBE.INI")
    with open(ini, "wb") as f:
        f.write(PROBE_INI)
    with open(os.path.join(probe, "PROBE.CMD"), "wb") as f:
        f.write(PROBE_CMD)
    try:
        run = subprocess.run([prask, "/!", "/v1", "--keep-layout", "PROBE.INI", "PROBE.CMD"], cwd=probe,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=60, check=False)
    except subprocess.TimeoutExpired:
        return False, "the probe edit did not end within 60 s"
    said = run.stdout.decode("latin-1").strip()
    with open(ini, "rb") as f:
        edited = f.read()
    shutil.rmtree(probe, ignore_errors=True)
    if any(words in said.lower() for words in UNKNOWN_OPTION):
        return False, "this prask does not know the option (it said: %s)" % said.splitlines()[0]
    if run.returncode != 0:
        return False, "the probe edit ended with status %d%s" % (
            run.returncode, " (it said: %s)" % said.splitlines()[0] if said else "")
    if edited != PROBE_INI.replace(b"old", b"new"):
        return False, "the probe edit did not change the file as its command says"
    return True, None


def ensure_crudini(args):
    """crudini, installed from Debian when it is missing and we may."""
    if shutil.which("crudini"):
        return True
    if args.no_install or os.geteuid() != 0 or not shutil.which("apt-get"):
        return False
    print("crudini is missing; installing the Debian package ...", flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for command in (["apt-get", "update", "-qq"],
                    ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "crudini"]):
        if subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            break
    return shutil.which("crudini") is not None


def machine():
    info = {"platform": platform.platform(), "python": platform.python_version(),
            "cpus": os.cpu_count()}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    info["cpu"] = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return info


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="a small smoke run (seconds)")
    parser.add_argument("--runs", type=int, default=None,
                        help="runs of prask, the floors and cp per workload (default 11; 1 with --quick)")
    parser.add_argument("--large-runs", type=int, default=None,
                        help="the same on files of 32 MB and more (default 5)")
    parser.add_argument("--rival-runs", type=int, default=None,
                        help="runs of crudini and configparser per workload (default 5; 1 with --quick)")
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"),
                        help="build folder with prask and the floors in bench/")
    parser.add_argument("--prask", help="the prask binary (default BUILD/prask)")
    parser.add_argument("--durablecopy",
                        help="the durable-copy floor (default BUILD/bench/prask_durablecopy)")
    parser.add_argument("--linecopy", help="the line-copy floor (default BUILD/bench/prask_linecopy)")
    parser.add_argument("--tools", default=",".join(TOOLS), help="tools to time, comma-separated")
    parser.add_argument("--only", help="workload names to run, comma-separated (e.g. 30K/50,8M/1000)")
    parser.add_argument("--skip-large", action="store_true", help="leave out the 100 MB workload")
    parser.add_argument("--timeout", type=float, default=None,
                        help="seconds before a run of crudini, configparser, cp or a floor is "
                             "killed (default 120; 5 with --quick)")
    parser.add_argument("--prask-timeout", type=float, default=600,
                        help="seconds before a prask run is killed (default 600)")
    parser.add_argument("--budget", type=float, default=None,
                        help="crudini or configparser, once its runs on one workload took this "
                             "many seconds, is not run again on it (default 60; 10 with --quick)")
    parser.add_argument("--out", default=os.path.join(HERE, "out"), help="output folder")
    parser.add_argument("--no-install", action="store_true", help="do not install crudini")
    parser.add_argument("--self-check", action="store_true", help="check the generator and stop")
    args = parser.parse_args(argv)

    if args.self_check:
        return self_check()

    args.runs = args.runs or (1 if args.quick else 11)
    args.large_runs = args.large_runs or 5
    args.rival_runs = args.rival_runs or (1 if args.quick else 5)
    args.timeout = args.timeout or (5 if args.quick else 120)
    args.budget = args.budget or (10 if args.quick else 60)
    args.prask = os.path.abspath(args.prask or os.path.join(args.build, "prask"))
    args.linecopy = os.path.abspath(args.linecopy or os.path.join(args.build, "bench", "prask_linecopy"))
    args.durablecopy = os.path.abspath(args.durablecopy or os.path.join(args.build, "bench", "prask_durablecopy"))
    args.tools = [t.strip() for t in args.tools.split(",") if t.strip()]
    unknown = [t for t in args.tools if t not in TOOLS]
    if unknown:
        print("unknown tool: %s (the tools are: %s)" % (", ".join(unknown), ", ".join(TOOLS)), file=sys.stderr)
        return 2
    global RUNNER
    RUNNER = os.path.abspath(os.path.join(args.build, "bench", "prask_benchrun"))
    for path in (args.prask, args.durablecopy, args.linecopy, RUNNER):
        if not os.access(path, os.X_OK):
            print("missing binary: %s (build it: make bench)" % path, file=sys.stderr)
            return 2

    args.data = os.path.join(args.out, "data")
    args.work = os.path.join(args.out, "work")
    os.makedirs(args.work, exist_ok=True)

    available = {"prask", "prask --diff", DURABLE, LINE}
    if shutil.which("cp"):
        available.add("cp")
    missing = []
    notes = []
    if "prask --keep-layout" in args.tools:
        known, why = knows_keep_layout(args.prask, args.work)
        if known:
            available.add("prask --keep-layout")
        else:
            missing.append("prask --keep-layout")
            notes.append("prask --keep-layout skipped: %s" % why)
    if "crudini" in args.tools:
        if ensure_crudini(args):
            available.add("crudini")
        else:
            missing.append("crudini")
            notes.append("crudini not found: skipped")
    available.add("configparser")
    for note in notes:
        print(note)

    inputs = Inputs(args.data)

    if args.quick:
        main_set, lines_set, cmd_set = QUICK_WORKLOADS, QUICK_LINES, QUICK_COMMANDS
    else:
        main_set, lines_set, cmd_set = FULL_WORKLOADS, FULL_LINES, FULL_COMMANDS
    if args.skip_large:
        main_set = [w for w in main_set if w[0] < LARGE]
    only = set(args.only.split(",")) if args.only else None

    def wanted(w):
        return only is None or workload_name(*w) in only

    plan = {
        "small": workload_name(*main_set[0]),
        "large": workload_name(*(FULL_WORKLOADS if not args.quick else QUICK_WORKLOADS)[-1]),
        "lines": [workload_name(*w) for w in lines_set],
        "commands": (workload_name(*cmd_set[-2]), workload_name(*cmd_set[-1])),
        "memory": (workload_name(*lines_set[0]), workload_name(*main_set[-1])),
    }
    print("prask benchmarks: %d run(s) of prask, the floors and cp (%d on files of %s and more), "
          "%d of crudini and configparser, tools: %s" % (
              args.runs, args.large_runs, human_bytes(LARGE), args.rival_runs,
              ", ".join(t for t in args.tools if t in available)))
    chosen = []
    for w in main_set + lines_set + cmd_set:
        if w not in chosen and wanted(w):
            chosen.append(w)
    workloads = [IniWorkload(args, inputs, w[0], w[1], available) for w in chosen]
    done = dict(zip(chosen, time_ini_workloads(args, workloads)))
    groups = grp_workloads(args, inputs, available) if only is None or any(
        n.startswith("GRP") for n in only) else []

    def pick(ws):
        return [done[w] for w in ws if w in done]

    print_table("INI edits", pick(main_set))
    print_table("Lines series (same commands count, doubling size)", pick(lines_set))
    print_table("Commands series (same file, growing command count)", pick(cmd_set))
    print_table("Group files", groups)
    for note in notes:
        print(note)
    if notes:
        print()
    everything = list(done.values()) + groups
    checks = check_targets(everything, plan)
    print_targets(checks)
    os.makedirs(args.out, exist_ok=True)
    results = {
        "when": time.strftime("%Y-%m-%d %H:%M:%S"),
        "machine": machine(),
        "settings": {"quick": args.quick, "runs": args.runs, "large_runs": args.large_runs,
                     "rival_runs": args.rival_runs,
                     "timeout": args.timeout, "prask_timeout": args.prask_timeout,
                     "budget": args.budget, "prask": args.prask, "durablecopy": args.durablecopy,
                     "linecopy": args.linecopy, "missing_tools": missing, "notes": notes},
        "workloads": everything,
        "goals": checks,
    }
    path = os.path.join(args.out, "results.json")
    with open(path, "w") as f:
        json.dump(results, f, indent=1)
    print("results: %s" % os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
