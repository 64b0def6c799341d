#!/usr/bin/python3
"""Runs the benchmark programs and their peers as bench/README.md describes
each, and writes what they measured into BUILD/bench/figures.md, with the
commit, the cores and the machine's load beside the figures. Each section is
written out as soon as it is measured, so that a run cut short keeps what it
took, and printed as well.

    /usr/bin/python3 bench/figures.py BUILD [NAME...]

NAME is one of the sections (load, folders, deflated, multiframe, nifti, floor,
render, mesh, reformat, metric, register, register-view, drag), all of them
when none is named. ZORV_BENCH_RUNS, when set,
is the number of runs of every measure in place of each one's own.
`bash tools/zorv.sh bench [NAME...]` builds the programs and runs this.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from datetime import datetime, timezone
from pathlib import Path

PYTHON = "/usr/bin/python3"
HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
NUMBER = r"-?\d+(?:\.\d+)?(?:e[-+]?\d+)?"


def runs(default):
    return int(os.environ.get("ZORV_BENCH_RUNS", default))


def load_average():
    return os.getloadavg()[0]


def median_and_range(values, unit="", digits=1):
    form = "%%.%df%s" % (digits, unit)
    middle = form % statistics.median(values)
    if len(values) < 2:
        return middle
    return "%s (%s to %s)" % (middle, form % min(values), form % max(values))


def ratio(values):
    return "%.2f" % statistics.median(values)


def xvfb(width, height):
    return ["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24" % (width, height)]


class Run:
    """One run of a program: its wall time in seconds, its peak memory in MiB
    (both as /usr/bin/time measures the program itself) and what it printed."""

    def __init__(self, command, prefix=(), cwd=None, refusals=False):
        with tempfile.NamedTemporaryFile("r") as times:
            done = subprocess.run(list(prefix) + ["/usr/bin/time", "-f", "%e %M", "-o", times.name] + command,
                                  cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                  errors="replace")
            fields = times.read().split()
        self.refused = refusals and done.returncode == 1
        if done.returncode != 0 and not self.refused:
            sys.stdout.write(done.stdout[-3000:])
            raise RuntimeError("%s ended with status %d" % (" ".join(command), done.returncode))
        self.seconds = float(fields[-2])
        self.peak_mib = float(fields[-1]) / 1024.0
        self.output = done.stdout

    def line(self, tag):
        """The last line the program printed that begins with `tag`."""
        lines = [line for line in self.output.splitlines() if line.startswith(tag)]
        if not lines:
            raise RuntimeError("no line beginning with %r in:\n%s" % (tag, self.output[-2000:]))
        return lines[-1]

    def figures(self, tag):
        """The `name value` pairs of that line."""
        return {name: float(value) for name, value in re.findall(r"\b(\w+) \(?(%s)\b" % NUMBER, self.line(tag))}


def commit():
    try:
        head = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short=12", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "none (not a git checkout)"
    changed = subprocess.run(["git", "-C", str(ROOT), "status", "--porcelain", "--untracked-files=no"],
                             capture_output=True, text=True).stdout.strip()
    return head + (", with uncommitted changes" if changed else "")


class Figures:
    """The figures file, a section at a time."""

    def __init__(self, path, names):
        self.path = path
        path.parent.mkdir(parents=True, exist_ok=True)
        self.write("# bash tools/zorv.sh bench%s\n\n"
                   "Written by bench/figures.py as it ran. Commit %s; started %s; on %d of the machine's %d "
                   "cores. Each section gives the machine's 1-minute load average at its start and its end, "
                   "and bench/README.md the method and the meaning of its figures.\n"
                   % (" " + " ".join(names) if names else "", commit(),
                      datetime.now(timezone.utc).strftime("%Y-%m-%d %H:%M UTC"), len(os.sched_getaffinity(0)),
                      os.cpu_count()), "w")

    def write(self, text, mode="a"):
        with open(self.path, mode) as out:
            out.write(text)
        sys.stdout.write(text)
        sys.stdout.flush()

    def section(self, title, how, header, rows, started):
        lines = ["", "## " + title, "", "%s; load %.1f to %.1f." % (how, started, load_average()), ""]
        lines.append("| " + " | ".join(header) + " |")
        lines.append("|" + "|".join("---" if i == 0 else "---:" for i in range(len(header))) + "|")
        lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
        self.write("\n".join(lines) + "\n")


class Bench:
    def __init__(self, build):
        self.build = Path(build).resolve()
        self.bin = self.build / "bench"
        self.data = Path(os.environ.get("ZORV_TESTDATA_DIR", ROOT / ".testdata")).resolve()
        self.axial = str(self.data / "ch2" / "axial")

    def program(self, name):
        path = self.bin / name
        if not path.exists():
            raise RuntimeError("%s is not built: bash tools/zorv.sh bench builds it" % path)
        return str(path)

    def head_series(self, name, *grid):
        """A series of the ch2 head written by zorv-load-series.py on the grid
        given (its own by default), and the same voxels as one enhanced file
        in a folder of its own: (series folder, enhanced file), written once
        per version of the scripts, the test data and the grid."""
        directory = self.build / "bench-data" / name
        enhanced = self.build / "bench-data" / (name + "-enhanced") / "frames.dcm"
        stamp = directory / "stamp"
        script = HERE / "zorv-load-series.py"
        made_from = [path.read_bytes() for path in (script, ROOT / "tests" / "fixtures" / "make_ch2_series.py",
                                                    self.data / "ch2" / "stamp")]
        expected = hashlib.sha256(b"".join(made_from) + " ".join(grid).encode()).hexdigest()
        if not stamp.exists() or stamp.read_text() != expected or not enhanced.exists():
            shutil.rmtree(directory, ignore_errors=True)
            shutil.rmtree(enhanced.parent, ignore_errors=True)
            enhanced.parent.mkdir(parents=True)
            subprocess.run([PYTHON, str(script), str(directory), "--enhanced", str(enhanced)] + list(grid),
                           check=True, stdout=subprocess.DEVNULL)
            stamp.write_text(expected)
        return str(directory), str(enhanced)

    def folders_of_slices(self):
        """The folder of 2,000 series of one slice and the series of the
        same 2,000 slices that zorv-load-folders.py writes, once per version
        of the scripts: (series folder, slices folder)."""
        directory = self.build / "bench-data" / "folders"
        stamp = directory / "stamp"
        script = HERE / "zorv-load-folders.py"
        expected = hashlib.sha256(b"".join(path.read_bytes() for path in (
            script, ROOT / "tests" / "fixtures" / "make_ch2_series.py"))).hexdigest()
        if not stamp.exists() or stamp.read_text() != expected:
            shutil.rmtree(directory, ignore_errors=True)
            subprocess.run([PYTHON, str(script), str(directory)], check=True, stdout=subprocess.DEVNULL)
            stamp.write_text(expected)
        return str(directory / "series"), str(directory / "slices")

    def deflate_bombs(self):
        """The deflated files zorv-deflate-bombs.py writes, once per version
        of the script: their folder."""
        directory = self.build / "bench-data" / "deflated"
        stamp = directory / "stamp"
        script = HERE / "zorv-deflate-bombs.py"
        expected = hashlib.sha256(script.read_bytes()).hexdigest()
        if not stamp.exists() or stamp.read_text() != expected:
            shutil.rmtree(directory, ignore_errors=True)
            subprocess.run([PYTHON, str(script), str(directory)], check=True, stdout=subprocess.DEVNULL)
            stamp.write_text(expected)
        return directory

    def pair(self, name):
        directory = self.build / "bench-data" / name
        subprocess.run([PYTHON, str(HERE / "registration" / "ch2_pair.py"), "prepare", str(self.data / "ch2"),
                        str(directory), name], check=True, stdout=subprocess.DEVNULL)
        return str(directory)

    @staticmethod
    def loaded(runs_of_zorv_load):
        """zorv-load's wall time, load_ms and two peaks over its runs."""
        lines = [r.figures("volume") for r in runs_of_zorv_load]
        return [median_and_range([r.seconds * 1000 for r in runs_of_zorv_load], " ms", 0),
                median_and_range([line["load_ms"] for line in lines], " ms", 0),
                "%.1f MiB" % statistics.median(line["peak_mb"] for line in lines),
                "%.1f MiB" % statistics.median(line["helper_peak_mb"] for line in lines)]

    def against_dcm2niix(self, zorv, label, path, count, names="out"):
        """A row of zorv-load on path against dcm2niix converting its
        folder into files named by the pattern names (a fixed name runs out
        of suffixes past a few series), whole processes taking turns after
        two warm-ups each."""
        folder = path if os.path.isdir(path) else os.path.dirname(path)
        with tempfile.TemporaryDirectory() as out:
            def peer():
                for entry in Path(out).iterdir():
                    entry.unlink()
                return Run(["dcm2niix", "-o", out, "-f", names, "-z", "n", folder])
            for _ in range(2):
                Run([zorv, path])
                peer()
            pairs = [(Run([zorv, path]), peer()) for _ in range(count)]
        return ([label] + self.loaded([p[0] for p in pairs]) +
                [median_and_range([p[1].seconds * 1000 for p in pairs], " ms", 0),
                 ratio([a.seconds / b.seconds for a, b in pairs])])

    LOAD_HEADER = ["files", "zorv-load, whole process", "its load_ms", "its peak", "its helper's peak",
                   "dcm2niix, whole process", "ratio, pair by pair"]

    # Each section: zorv-load against dcm2niix, whole processes taking turns.
    def load(self, figures):
        started, count = load_average(), runs(20)
        zorv = self.program("zorv-load")
        series, enhanced = self.head_series("large")
        rows = [self.against_dcm2niix(zorv, label, path, count)
                for label, path in (("ch2 axial: 181 files of 181 x 217 voxels, 1 mm", self.axial),
                                    ("large: 316 files of 301 x 370 voxels, 0.5 mm", series),
                                    ("large as one enhanced file of 316 frames", enhanced))]
        figures.section("zorv-load: loading a series, against dcm2niix",
                        "%d runs of each after two warm-ups, taking turns; medians, ranges in brackets" % count,
                        self.LOAD_HEADER, rows, started)

    def folders(self, figures):
        started, count = load_average(), runs(10)
        zorv = self.program("zorv-load")
        series, slices = self.folders_of_slices()
        rows = [self.against_dcm2niix(zorv, label, path, count, "out_%s")
                for label, path in (("2,000 series of one slice of 64 x 64 voxels", series),
                                    ("one series of the same 2,000 slices", slices))]
        figures.section("zorv-load: a folder of 2,000 series beside a series of 2,000 slices, against dcm2niix",
                        "%d runs of each after two warm-ups, taking turns; medians, ranges in brackets" % count,
                        self.LOAD_HEADER, rows, started)

    def deflated(self, figures):
        started, count = load_average(), runs(5)
        zorv = self.program("zorv-load")
        directory = self.deflate_bombs()
        rows = []
        for label, name in (("sound: a slice of 256 x 256 voxels", "sound.dcm"),
                            ("1 GiB of a private value before the Pixel Data", "private-1g.dcm"),
                            ("2 GiB of a private value before the Pixel Data", "private-2g.dcm"),
                            ("1 GiB of trailing padding after the Pixel Data", "padding-1g.dcm")):
            path = directory / name
            Run([zorv, str(path)], refusals=True)
            done = [Run([zorv, str(path)], refusals=True) for _ in range(count)]
            lines = [r.figures("refused" if r.refused else "volume") for r in done]
            rows.append(["%s (%.1f MB of file)" % (label, path.stat().st_size / 1e6),
                         "refused" if done[0].refused else "loaded",
                         median_and_range([r.seconds * 1000 for r in done], " ms", 0),
                         "%.1f MiB" % statistics.median(line["peak_mb"] for line in lines),
                         "%.1f MiB" % statistics.median(line["helper_peak_mb"] for line in lines)])
        figures.section("zorv-load: deflated files that inflate to gigabytes",
                        "%d runs of each after a warm-up; medians, ranges in brackets" % count,
                        ["file", "outcome", "zorv-load, whole process", "its peak", "its helper's peak"], rows,
                        started)

    def multiframe(self, figures):
        started, count = load_average(), runs(5)
        zorv = self.program("zorv-load")
        series, enhanced = self.head_series("multiframe", "--dims", "512", "512", "1150", "--spacing", "0.35",
                                            "0.42", "0.16")
        Run([zorv, series])
        Run([zorv, enhanced])
        pairs = [(Run([zorv, series]), Run([zorv, enhanced])) for _ in range(count)]
        rows = [["1,150 files of 512 x 512 voxels"] + self.loaded([p[0] for p in pairs]) + [""],
                ["one enhanced file of 1,150 frames"] + self.loaded([p[1] for p in pairs]) +
                [ratio([b.seconds / a.seconds for a, b in pairs])]]
        figures.section("zorv-load: the multi-frame pair, a series and one enhanced file of the same voxels",
                        "%d pairs after a warm-up each, taking turns; medians, ranges in brackets" % count,
                        ["files", "whole process", "load_ms", "peak", "helper's peak",
                         "ratio to the series, pair by pair"], rows, started)

    # The large head as NIfTI, written by zorv-load --nifti from its series,
    # opened by zorv-load and by nibabel (its load and the voxels' true
    # values), whole processes taking turns.
    def nifti(self, figures):
        started, count, rows = load_average(), runs(10), []
        zorv = self.program("zorv-load")
        series, _ = self.head_series("large")
        out = self.build / "bench-data" / "large-nifti"
        out.mkdir(parents=True, exist_ok=True)
        written = []
        for end in (".nii", ".nii.gz"):
            path = str(out / ("head" + end))
            written.append((end, path, Run([zorv, series, "--nifti", path]).figures("nifti")["nifti_ms"]))
        nibabel = ("import sys, time, nibabel, numpy; t = time.perf_counter(); "
                   "v = nibabel.load(sys.argv[1]).get_fdata(dtype=numpy.float32); "
                   "print('nibabel_ms %g' % ((time.perf_counter() - t) * 1000))")
        for end, path, write_ms in written:
            def peer():
                return Run([PYTHON, "-c", nibabel, path])
            Run([zorv, path])
            peer()
            pairs = [(Run([zorv, path]), peer()) for _ in range(count)]
            rows.append(["301 x 370 x 316, 16 bits, " + end] + self.loaded([p[0] for p in pairs])[:3] +
                        ["%.0f ms" % write_ms,
                         median_and_range([p[1].seconds * 1000 for p in pairs], " ms", 0),
                         median_and_range([p[1].figures("nibabel_ms")["nibabel_ms"] for p in pairs], " ms", 0),
                         ratio([a.seconds / b.seconds for a, b in pairs])])
        figures.section("zorv-load: the 0.5 mm head as NIfTI, against nibabel",
                        "%d runs of each after a warm-up, taking turns; medians, ranges in brackets" % count,
                        ["file", "zorv-load, whole process", "its load_ms", "its peak", "its writing (--nifti)",
                         "nibabel, whole process", "its load and get_fdata", "ratio, pair by pair"], rows, started)

    # The transcoders of the compressed series: DCMTK's, and GDCM's for
    # JPEG 2000 where its tools are installed.
    TRANSCODERS = (("rle", ["dcmcrle"]), ("jpeg-ls", ["dcmcjpls"]), ("jpeg-2000", ["gdcmconv", "--j2k"]))

    def compressed_series(self):
        """A series of the head on 300 slices of 512 x 512 and the same
        files transcoded by each transcoder found: {name: folder}."""
        native, _ = self.head_series("head-300", "--dims", "512", "512", "300", "--spacing", "0.35", "0.42", "0.6")
        folders = {}
        for name, command in self.TRANSCODERS:
            if shutil.which(command[0]) is None:
                continue
            directory = self.build / "bench-data" / ("head-300-" + name)
            stamp = directory / "stamp"
            expected = (Path(native) / "stamp").read_text() + " ".join(command)
            if not stamp.exists() or stamp.read_text() != expected:
                shutil.rmtree(directory, ignore_errors=True)
                directory.mkdir(parents=True)
                files = sorted(f for f in Path(native).iterdir() if f.suffix == ".dcm")
                with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
                    list(pool.map(lambda f: subprocess.run(command + [str(f), str(directory / f.name)], check=True,
                                                           stdout=subprocess.DEVNULL), files))
                stamp.write_text(expected)
            folders[name] = str(directory)
        return native, folders

    @staticmethod
    def hash_of(run):
        return re.search(r"\bhash (\w+)", run.line("volume")).group(1)

    @staticmethod
    def volume_mib(run):
        line = run.line("volume")
        x, y, z = (int(v) for v in re.search(r"^volume (\d+)x(\d+)x(\d+)", line).groups())
        return x * y * z * int(re.search(r"\bbits (\d+)", line).group(1)) / 8 / 2**20

    def beside_floor(self, label, path, decoded, count):
        """A row of zorv-load on path beside the floor of the same files (and
        the build before's zorv-load, ZORV_BENCH_BEFORE, where it is given),
        taking turns after a warm-up each."""
        zorv, floor = self.program("zorv-load"), self.program("zorv-load-floor")
        before = os.environ.get("ZORV_BENCH_BEFORE")
        floor_command = [floor, path] + (["--decode"] if decoded else [])
        programs = [[zorv, path], floor_command] + ([[before, path]] if before else [])
        for command in programs:
            Run(command)
        turns = [[Run(command) for command in programs] for _ in range(count)]
        ours = [t[0] for t in turns]
        floors = [t[1].figures("floor") for t in turns]
        loads = [r.figures("volume")["load_ms"] for r in ours]
        row = [label, median_and_range(loads, " ms", 0), median_and_range([r.seconds * 1000 for r in ours], " ms", 0),
               median_and_range([f["read_ms"] for f in floors], " ms", 0),
               ratio([load / f["read_ms"] for load, f in zip(loads, floors)])]
        if decoded:
            over_cores = [f["decode_ms"] / f["cores"] for f in floors]
            row += [median_and_range(over_cores, " ms", 0),
                    ratio([load / floor_ms for load, floor_ms in zip(loads, over_cores)])]
        else:
            row += ["", ""]
        peaks = [(r.figures("volume")["peak_mb"] + r.figures("volume")["helper_peak_mb"]) / self.volume_mib(r)
                 for r in ours]
        row.append("%.2f" % statistics.median(peaks))
        if before:
            theirs = [t[2] for t in turns]
            row += [median_and_range([r.figures("volume")["load_ms"] for r in theirs], " ms", 0),
                    "same" if all(self.hash_of(r) == self.hash_of(theirs[0]) for r in ours + theirs) else "DIFFERS"]
        return row

    def floor(self, figures):
        started, count = load_average(), runs(10)
        head, _ = self.head_series("large")
        slices, enhanced = self.head_series("slices-2000", "--dims", "512", "512", "2000", "--spacing", "0.35",
                                            "0.42", "0.092")
        native, compressed = self.compressed_series()
        inputs = [("head series: 316 files of 301 x 370", head, False),
                  ("2,000 files of 512 x 512", slices, False),
                  ("the same as one enhanced file", enhanced, False),
                  ("300 files of 512 x 512", native, False)]
        inputs += [("the same, " + name, folder, name != "rle") for name, folder in compressed.items()]
        rows = [self.beside_floor(label, path, decoded, count) for label, path, decoded in inputs]
        header = ["files", "load_ms", "whole process", "floor: read into one buffer", "load / floor",
                  "floor: GDCM decoding / cores", "load / decoding floor", "peak (with helper) / volume"]
        if os.environ.get("ZORV_BENCH_BEFORE"):
            header += ["build before: load_ms", "hash as before"]
        figures.section("zorv-load beside the floor of the same files",
                        "%d runs of each after a warm-up, taking turns, on %d cores; medians, ranges in brackets, "
                        "ratios the median of the runs' ratios" % (count, len(os.sched_getaffinity(0))),
                        header, rows, started)

    def render(self, figures):
        started, count = load_average(), runs(6)
        ours, peers = [], []
        for _ in range(count):
            ours.append(Run([self.program("zorv-render"), self.axial], xvfb(1280, 1024)))
            peers.append(Run([PYTHON, str(HERE / "vtk-render.py"), str(self.data / "ch2")], xvfb(1280, 1024)))
        frames = [r.figures("render") for r in ours]
        vtk = [r.figures("vtk")["3d_ms"] for r in peers]
        rows = [[view, median_and_range([f[view + "_ms"] for f in frames], " ms", 2), "", ""]
                for view in ("3d", "axial", "sagittal", "coronal")]
        rows[0][2] = median_and_range(vtk, " ms", 1)
        rows[0][3] = ratio([f["3d_ms"] / v for f, v in zip(frames, vtk)])
        rows.append(["whole process", median_and_range([r.seconds for r in ours], " s", 2),
                     median_and_range([r.seconds for r in peers], " s", 2),
                     ratio([a.seconds / b.seconds for a, b in zip(ours, peers)])])
        rows.append(["peak memory", "%.0f MiB" % statistics.median(r.peak_mib for r in ours),
                     "%.0f MiB" % statistics.median(r.peak_mib for r in peers), ""])
        figures.section("zorv-render: the four views of ch2 axial at 512 x 512, against VTK's GPU ray caster",
                        "%d runs of each, taking turns, each run's median of 20 frames; the median of the runs, "
                        "their range in brackets" % count,
                        ["view", "zorv-render", "vtk-render.py", "ratio, run by run"], rows, started)

    def mesh(self, figures):
        started, count = load_average(), runs(5)
        calls = [Run([self.program("zorv-mesh")]).figures("mesh") for _ in range(count)]
        rows = [[stage, median_and_range([c[stage + "_ms"] for c in calls], " ms", 1)]
                for stage in ("build", "decimate", "collapse")]
        rows.append(["faces of the surface", "%d" % calls[0]["faces"]])
        figures.section("zorv-mesh: mesh build, decimation and collapse",
                        "%d calls one after the other, each the median of its seven runs' processor time; the "
                        "median of the calls, their range in brackets" % count, ["stage", "time"], rows, started)

    def reformat(self, figures):
        started, count = load_average(), runs(5)
        done = [Run([self.program("zorv-reformat"), self.axial, "--frames", "15"], xvfb(1280, 1024))
                for _ in range(count)]
        steps = [r.figures("reformat") for r in done]
        frames = [r.figures("frames at") for r in done]
        rows = [["build (release to surface)", median_and_range([s["build_ms"] for s in steps], " ms")],
                ["zip", median_and_range([s["zip_ms"] for s in steps], " ms")],
                ["crop (peeling and the first cropped frame)", median_and_range([s["crop_ms"] for s in steps], " ms")],
                ["frame without the crop", median_and_range([f["uncropped_ms"] for f in frames], " ms")],
                ["frame with the crop", median_and_range([f["cropped_ms"] for f in frames], " ms")],
                ["ratio of the two frames", median_and_range([f["ratio"] for f in frames], "", 2)],
                ["faces built, layers of the crop", "%d, %d" % (steps[0]["faces"], steps[0]["layers"])]]
        figures.section("zorv-reformat: curvilinear reformatting on ch2 axial at 512 x 512",
                        "%d runs, 15 frame pairs each; the median of the runs, their range in brackets" % count,
                        ["step", "time"], rows, started)

        started, count = load_average(), runs(3)
        done = [Run([self.program("zorv-reformat"), self.axial, "--view", "3840x2160", "--frames", "1"],
                    xvfb(3840, 2160)) for _ in range(count)]
        strokes = [re.findall(NUMBER, r.line("strokes")) for r in done]
        built = [r.figures("reformat")["build_ms"] for r in done]
        disc = [r.figures("strokes")["disc_build_ms"] for r in done]

        def field(index):
            return [float(s[index]) for s in strokes]
        rows = [["too small to reach a node", median_and_range(field(0), " ms"), median_and_range(field(1), " ms")],
                ["disc of 300 pixels", median_and_range(built, " ms"), median_and_range(disc, " ms")],
                ["disc of 0.8 of the view's shorter side", median_and_range(field(2), " ms"),
                 median_and_range(field(3), " ms")]]
        figures.section("zorv-reformat: strokes in a 3D view of 3840 x 2160",
                        "%d runs; the median of the runs, their range in brackets" % count,
                        ["stroke", "release", "build alone"], rows, started)

    def metric(self, figures):
        started = load_average()
        with tempfile.NamedTemporaryFile("r", suffix=".json") as out:
            Run([self.program("zorv_bench_mi_metric"), "--benchmark_out=" + out.name,
                 "--benchmark_out_format=json"])
            results = json.load(out)["benchmarks"]
        by = {}
        for result in results:
            workers = int(result["run_name"].split("/")[1])
            by.setdefault(workers, {})[result["aggregate_name"]] = result
        rows = [[workers, "%.2f ms (%.2f)" % (r["median"]["real_time"], r["min"]["real_time"]),
                 "%.2f ns (%.2f)" % (r["median"]["time_per_voxel"] * 1e9, r["min"]["time_per_voxel"] * 1e9)]
                for workers, r in sorted(by.items())]
        figures.section("zorv_bench_mi_metric: one mutual-information evaluation",
                        "Google Benchmark's five repetitions of at least a second; medians, the least in brackets",
                        ["workers", "one evaluation", "per floating voxel"], rows, started)

    def register(self, figures):
        started, count = load_average(), runs(3)
        # What the script prints is shown as it comes: a pair takes minutes.
        printed = []
        with subprocess.Popen(["bash", str(HERE / "registration" / "compare-elastix.sh"), str(self.build)],
                              env=dict(os.environ, RUNS=str(count)), stdout=subprocess.PIPE, text=True) as script:
            for line in script.stdout:
                sys.stdout.write(line)
                printed.append(line)
        if script.returncode != 0:
            raise RuntimeError("compare-elastix.sh ended with status %d" % script.returncode)
        rows = []
        for block in "".join(printed).split("== ")[1:]:
            name = block.split()[0]

            def times(program):
                found = re.search(r"^%s\s+median (%s) s over \d+ runs \((%s) to (%s)\)" % (program, NUMBER, NUMBER,
                                                                                      NUMBER), block, re.M)
                return "%s s (%s to %s)" % found.groups()
            errors = re.findall(r"error mean (%s) mm max (%s) mm" % (NUMBER, NUMBER), block)
            registration = re.search(r"register ms (\d+)", block).group(1)
            rows.append([name, times("zorv-register"), registration + " ms", times("elastix"),
                         re.search(r"ratio\s+median (%s)" % NUMBER, block).group(1),
                         "%s / %s mm" % errors[0], "%s / %s mm" % errors[1]])
        figures.section("zorv-register: rigid registration of the ch2 pairs, against elastix",
                        "compare-elastix.sh: %d runs of each after a warm-up, taking turns, whole processes; "
                        "medians, ranges in brackets" % count,
                        ["pair", "zorv-register", "its registration (the run the errors come from)", "elastix",
                         "ratio, run by run", "error, mean / largest: zorv-register", "elastix"], rows, started)

    def register_view(self, figures):
        started, count = load_average(), runs(5)
        floating = str(Path(self.pair("ch2")) / "floating")
        command = [self.program("zorv-register-view"), self.axial, floating]
        engine = [Run(command, xvfb(1920, 1200)).figures("register-view") for _ in range(count)]
        loaded = [Run(command + ["--loaded"], xvfb(1920, 1200)).figures("register-view") for _ in range(count)]
        rows = [["press to drawn \"Reg\" tab", median_and_range([r["tab_ms"] for r in engine], " ms", 0),
                 median_and_range([r["tab_ms"] for r in loaded], " ms", 0)],
                ["the engine alone, same process", median_and_range([r["engine_ms"] for r in engine], " ms", 0), ""],
                ["what the viewer adds", median_and_range([r["tab_ms"] - r["engine_ms"] for r in engine], " ms", 0),
                 ""],
                ["blended 3D view, one frame", median_and_range([r["reg3d_ms"] for r in engine], " ms", 1),
                 median_and_range([r["reg3d_ms"] for r in loaded], " ms", 1)],
                ["reference tab's 3D view, one frame", median_and_range([r["study3d_ms"] for r in engine], " ms", 1),
                 median_and_range([r["study3d_ms"] for r in loaded], " ms", 1)]]
        figures.section("zorv-register-view: registering the ch2 pair in the viewer",
                        "%d runs of each kind; medians, ranges in brackets" % count,
                        ["", "registered by the engine", "a loaded co-registration (--loaded)"], rows, started)

    def drag(self, figures):
        started, count = load_average(), runs(5)
        floating = str(Path(self.pair("ch2")) / "floating")
        command = [self.program("zorv-register-view"), self.axial, floating, "--loaded"]
        rows = []
        for width, height in ((1280, 1024), (1920, 1200)):
            done = [Run(command, xvfb(width, height)).figures("drag") for _ in range(count)]
            for tab, name, slices in (("reg3d", "blended 3D view", "\"Reg\" tab's slice views"),
                                      ("study3d", "reference tab's 3D view", "reference tab's slice views")):
                for view, drag in ((tab, "rotating"), (tab + "_cursor", "moving the cursor")):
                    rows.append(["%d x %d, %s, %d x %d, %s" % (width, height, name, done[0][view + "_width"],
                                                               done[0][view + "_height"], drag),
                                 median_and_range([r[view + "_still_ms"] for r in done], " ms", 1),
                                 median_and_range([r[view + "_drag_ms"] for r in done], " ms", 1),
                                 "%.3f" % statistics.median([r[view + "_scale"] for r in done]),
                                 median_and_range([r[view + "_coarsest_ms"] for r in done], " ms", 1)])
                rows.append(["%d x %d, %s, the three, the cursor on" % (width, height, slices),
                             median_and_range([r[tab + "_slices_ms"] for r in done], " ms", 1), "", "", ""])
        figures.section("zorv-register-view: the 3D views still and while the pointer drags",
                        "%d runs at each screen size, a loaded co-registration, the window as the viewer sizes "
                        "itself; a drag's frames fitted to %.1f ms between moves; medians, ranges in brackets"
                        % (count, done[0]["pace_ms"]),
                        ["screen, view, its size, the drag", "still frame", "frame of a drag", "scale on each side",
                         "frame at 1/8 a side"], rows, started)


SECTIONS = {"load": Bench.load, "folders": Bench.folders, "deflated": Bench.deflated,
            "multiframe": Bench.multiframe, "nifti": Bench.nifti, "floor": Bench.floor, "render": Bench.render,
            "mesh": Bench.mesh, "reformat": Bench.reformat, "metric": Bench.metric, "register": Bench.register,
            "register-view": Bench.register_view, "drag": Bench.drag}


def main():
    build, names = sys.argv[1], sys.argv[2:]
    unknown = [name for name in names if name not in SECTIONS]
    if unknown:
        sys.exit("unknown section %s; the sections are %s" % (", ".join(unknown), ", ".join(SECTIONS)))
    bench = Bench(build)
    figures = Figures(bench.bin / "figures.md", names)
    failed = []
    for name in names or SECTIONS:
        try:
            SECTIONS[name](bench, figures)
        except (RuntimeError, OSError, subprocess.CalledProcessError) as error:
            figures.write("\n## %s\n\nNot measured: %s\n" % (name, error))
            failed.append(name)
    print("The figures: %s" % figures.path)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
