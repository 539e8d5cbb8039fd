#!/usr/bin/env python3
"""Prepares a set of mailings with one build of Zelmoro and keeps everything they leave behind, so
that two builds can be compared file by file: a change that should not alter what the program writes
is checked by running this with the build before and the build after and comparing the two folders.

  scripts/outputs.py <zelmoro executable> <out folder>      # writes the outputs of every mailing
  scripts/outputs.py --compare <folder A> <folder B>        # lists what differs; status 1 if any

Every mailing runs `zelmoro <list> NOWARN` in a fresh home of its own, with the print dialogs
answered OK so that every report and the labels are printed to PDF. Kept per mailing: the written
list, z$print, z$labels, the manifest, the label printer file and the text of every PDF (pdftotext
-layout), with the day and time of the run replaced by fixed marks.
"""
import concurrent.futures
import csv
import datetime
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# mailtype.dat lines: 1 class, 2 price category, 3 size, 5 ounces, 8 irregular; mailer.dat line 4
# the entry (0 local, 1 SCF, 2 NDC); statement.dat line 6 the payment; extras.dat the services.
MAILINGS = [
    ("mkt-parcel-scf", {1: "0", 2: "0", 3: "3", 5: "3.0000"}, "1", "imprint", {1: "t"}),
    ("mkt-parcel-ndc-np", {1: "0", 2: "1", 3: "3", 5: "8.0000"}, "2", "meter", {1: "t"}),
    ("mkt-parcel-local", {1: "0", 2: "0", 3: "3", 5: "6.0000"}, "0", "precancel", {}),
    ("mkt-irregular", {1: "0", 2: "1", 3: "4", 5: "5.0000", 8: "1"}, "1", "imprint", {3: "t", 7: "t", 11: "650.00"}),
    ("mkt-machinable", {1: "0", 2: "1", 3: "4", 5: "8.0000", 8: "0"}, "2", "meter",
     {1: "t", 2: "t", 8: "t", 11: "120.00"}),
    ("fc-6oz", {1: "1", 3: "4", 5: "6.0000", 8: "0"}, "1", "imprint", {5: "t", 7: "t"}),
    ("fc-irregular", {1: "1", 3: "4", 5: "10.0000", 8: "1"}, "1", "meter", {4: "t", 6: "t", 7: "t", 12: "1500.00"}),
    ("fc-local", {1: "1", 3: "4", 5: "3.0000", 8: "0"}, "0", "imprint", {2: "t", 4: "t", 7: "t", 9: "t", 11: "100.00"}),
    ("fc-ndc", {1: "1", 3: "4", 5: "4.0000", 8: "0"}, "2", "imprint", {5: "t", 9: "t", 10: "t"}),
    ("lw-9oz", {1: "4", 3: "4", 5: "9.0000", 8: "0"}, "1", "imprint", {3: "t", 7: "t", 9: "t", 11: "650.00"}),
    ("lw-irregular-ndc", {1: "4", 3: "4", 5: "4.0000", 8: "1"}, "2", "imprint", {4: "t", 7: "t", 9: "t"}),
    ("lw-local", {1: "4", 3: "4", 5: "15.5000", 8: "1"}, "0", "imprint", {2: "t", 4: "t", 7: "t", 11: "300.00"}),
    ("bpm-20oz", {1: "3", 3: "4", 5: "20.0000", 8: "0"}, "1", "imprint", {4: "t", 7: "t", 9: "t"}),
    ("bpm-irregular-ndc", {1: "3", 3: "4", 5: "40.0000", 8: "1"}, "2", "imprint", {3: "t", 7: "t", 11: "2000.00"}),
    ("bpm-16oz", {1: "3", 3: "4", 5: "16.0000", 8: "0"}, "1", "imprint", {8: "t"}),
]
# Each list kind goes through a few of the mailings; CSV through all of them.
KINDS = {
    "csv": None,
    "tab": ["mkt-parcel-scf", "fc-6oz", "bpm-20oz"],
    "bar": ["mkt-irregular", "lw-9oz"],
    "dbf": ["mkt-parcel-ndc-np", "fc-irregular", "lw-local"],
    "xlsx": ["mkt-parcel-scf", "fc-ndc", "bpm-16oz"],
    "xls": ["mkt-machinable", "lw-irregular-ndc", "bpm-irregular-ndc"],
    "set": ["mkt-parcel-scf", "fc-6oz"],
}
# Settings of the written list: prefs line 6 0 writes the sort columns back in container order;
# statement line 80 "t" adds the columns a list does not have.
COMMON = [("mailer.dat", 4, None), ("mailer.dat", 6, "123456"), ("statement.dat", 8, "correct"),
          ("prefs.dat", 6, "0"), ("statement.dat", 80, "t")]


def sample_rows(share):
    with open(os.path.join(share, "sample-mailing.csv"), newline="") as f:
        return list(csv.reader(f))


def make_lists(share, folder):
    """Writes the sample list in every kind; returns {kind: path}."""
    rows = sample_rows(share)
    paths = {}
    paths["csv"] = os.path.join(folder, "list.csv")
    shutil.copy(os.path.join(share, "sample-mailing.csv"), paths["csv"])
    for kind, sep in (("tab", "\t"), ("bar", "|")):
        paths[kind] = os.path.join(folder, "list." + ("txt" if kind == "tab" else "bar.txt"))
        with open(paths[kind], "w", newline="") as f:
            for r in rows:
                f.write(sep.join(r) + "\r\n")
    # dBase through the test's own table writer.
    import json
    names = [h.replace(" ", "")[:10] for h in rows[0]]
    widths = [max(len(r[i]) for r in rows) or 1 for i in range(len(rows[0]))]
    desc = {"fields": [[n, "C", w, 0] for n, w in zip(names, widths)],
            "records": [{"values": r} for r in rows[1:]]}
    with open(os.path.join(folder, "dbf.json"), "w") as f:
        json.dump(desc, f)
    paths["dbf"] = os.path.join(folder, "list.dbf")
    subprocess.run([sys.executable, os.path.join(TOP, "tests/fixtures/dbase/dbftool.py"), "write",
                    paths["dbf"], os.path.join(folder, "dbf.json")], check=True)
    for kind in ("xlsx", "xls"):
        paths[kind] = os.path.join(folder, "list." + kind)
        fmt = "Gnumeric_Excel:xlsx2" if kind == "xlsx" else "Gnumeric_Excel:excel_biff8"
        subprocess.run(["ssconvert", "-T", fmt, paths["csv"], paths[kind]], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A test deck: a 136-character header, then 165-character records with the city in 68-95, the
    # state in 96-97 and the ZIP code in 98-102.
    paths["set"] = os.path.join(folder, "list.SET")
    with open(paths["set"], "w", newline="") as f:
        f.write("TEST DECK HEADER".ljust(136) + "\r\n")
        for n, r in enumerate((r for r in rows[1:] if re.fullmatch(r"\d{5}.*", r[6])), 1):
            rec = ("%06d" % n).ljust(6) + (r[0] + " " + r[1]).ljust(30)[:30] + r[3].ljust(31)[:31]
            rec = rec.ljust(67) + r[4].ljust(28)[:28] + r[5].ljust(2)[:2] + r[6][:5].ljust(5)
            f.write(rec.ljust(165) + "\r\n")
    return paths


def set_line(path, n, value):
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    lines[n] = value
    with open(path, "w", newline="") as f:
        f.write("\n".join(lines))


def normalise(text, when):
    """The day and time of the run, in the forms the program writes them, replaced by marks."""
    if isinstance(text, bytes):
        return text
    for fmt in ("%Y%m%d", "%m/%d/%Y", "%m/%d/%y", "%Y-%m-%d", "%B %d, %Y", "%b. %d, %Y", "%b %d, %Y",
                "%d %B %Y", "%m-%d-%Y", "%B %-d, %Y", "%-m/%-d/%Y", "%-m/%-d/%y"):
        for d in (when, when - datetime.timedelta(days=1), when + datetime.timedelta(days=1)):
            text = text.replace(d.strftime(fmt), "<DATE>")
    text = re.sub(r"\b\d{1,2}:\d\d(:\d\d)?( ?[AaPp][Mm])?\b", "<TIME>", text)
    # The hour and minute written right after the day (the manifest header, z$print, the statement's
    # mailing date and time), and the electronic file number that ends with them.
    for d in (when, when - datetime.timedelta(minutes=1), when + datetime.timedelta(minutes=1),
              when + datetime.timedelta(minutes=2)):
        text = text.replace("<DATE>" + d.strftime("%H%M"), "<DATE><HHMM>")
        text = re.sub(r"^(H1\d{17})" + d.strftime("%H%M") + r"\d(?= )", r"\1<HHMM>#", text, flags=re.M)
    return text
    return text


def without_stamps(path, data):
    """A written workbook with the times its container carries (when it was written) zeroed: the
    members' times of an .xlsx package, the directory entries' times of an .xls compound file."""
    import struct
    import zipfile
    import io
    if data[:4] == b"PK\x03\x04":
        out = io.BytesIO()
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            for info in z.infolist():
                out.write(("%s %d %d\n" % (info.filename, info.compress_type, info.file_size)).encode())
                out.write(z.read(info))
        return out.getvalue()
    if data[:8] == bytes.fromhex("d0cf11e0a1b11ae1"):
        data = bytearray(data)
        size = 1 << struct.unpack_from("<H", data, 0x1E)[0]
        fat_sectors = [s for s in struct.unpack_from("<109I", data, 0x4C) if s < 0xFFFFFFFA]
        fat = []
        for s in fat_sectors:
            fat += struct.unpack_from("<%dI" % (size // 4), data, 512 + s * size)
        sector = struct.unpack_from("<I", data, 0x30)[0]
        seen = set()
        while sector < 0xFFFFFFFA and sector not in seen:
            seen.add(sector)
            for e in range(512 + sector * size, 512 + (sector + 1) * size, 128):
                data[e + 100:e + 116] = bytes(16)
            sector = fat[sector]
        return bytes(data)
    return data


def run_mailing(args):
    zelmoro, out, kind, listpath, (name, mailtype, entry, payment, extras) = args
    home = tempfile.mkdtemp(prefix="zelmoro-outputs.")
    try:
        env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen", ZELMORO_PRINTERS="")
        # A sanitizer build leaves out the system libraries' own leaks, as the tests do.
        lsan = env.get("LSAN_OPTIONS", "")
        if "suppressions=" not in lsan:
            env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "suppressions=" + os.path.join(
                TOP, "tests", "lsan.supp") + ":print_suppressions=0"
        for v in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME"):
            env.pop(v, None)
        answers = os.path.join(home, "answers.txt")
        with open(answers, "w") as f:
            f.write("OK\nOK\nOK\nOK\nOK\nOK\n")
        env["ZELMORO_PROMPT_SCRIPT"] = answers
        env["ZELMORO_PROMPT_LOG"] = os.path.join(home, "messages.log")
        subprocess.run([zelmoro, "--check-start"], env=env, check=True, capture_output=True, timeout=120)
        support = os.path.join(home, ".local/share/Zelmoro")
        tables = os.path.join(support, "tables")
        for file, n, value in COMMON:
            set_line(os.path.join(tables, file), n, entry if value is None else value)
        for n in range(1, 11):
            set_line(os.path.join(tables, "extras.dat"), n, "f")
        set_line(os.path.join(tables, "extras.dat"), 11, "")
        set_line(os.path.join(tables, "extras.dat"), 12, "")
        for n, v in extras.items():
            set_line(os.path.join(tables, "extras.dat"), n, v)
        set_line(os.path.join(tables, "mailtype.dat"), 2, "0")
        set_line(os.path.join(tables, "mailtype.dat"), 8, "0")
        for n, v in mailtype.items():
            set_line(os.path.join(tables, "mailtype.dat"), n, v)
        set_line(os.path.join(tables, "statement.dat"), 6, payment)
        docs = os.path.join(home, "Documents")
        os.makedirs(docs, exist_ok=True)
        target = os.path.join(docs, os.path.basename(listpath))
        shutil.copy(listpath, target)
        when = datetime.datetime.now()
        run = subprocess.run([zelmoro, target, "NOWARN"], env=env, capture_output=True, timeout=600)
        keep = os.path.join(out, kind + "-" + name)
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, "status"), "w") as f:
            f.write("%d\n" % run.returncode)
        if run.returncode != 0:
            # Why the run failed, for whoever compares.
            with open(os.path.join(keep, "stderr"), "wb") as f:
                f.write(run.stderr)
        with open(target, "rb") as src, open(os.path.join(keep, "list"), "wb") as dst:
            dst.write(without_stamps(target, src.read()))
        for f in ("z$print", "z$labels", "ssfFile.manifest", "zebraLabelFile.txt"):
            p = os.path.join(support, f)
            if os.path.exists(p):
                with open(p, "rb") as src:
                    data = src.read().decode("latin-1")
                with open(os.path.join(keep, f.replace("$", "_")), "w", encoding="latin-1", newline="") as dst:
                    dst.write(normalise(data, when))
        if os.path.exists(os.path.join(home, "messages.log")):
            with open(os.path.join(home, "messages.log"), encoding="utf-8", errors="replace") as src:
                with open(os.path.join(keep, "messages"), "w") as dst:
                    dst.write(normalise(src.read(), when))
        for pdf in sorted(os.listdir(docs)):
            if pdf.endswith(".pdf"):
                text = subprocess.run(["pdftotext", "-layout", os.path.join(docs, pdf), "-"],
                                      capture_output=True, check=True).stdout.decode("utf-8", "replace")
                title = normalise(pdf, when)
                title = re.sub(r"<DATE> \d\d\.\d\d\.\d\d", "<DATE> <TIME>", title)
                title = re.sub(r"[^A-Za-z0-9<>. -]", "_", title)
                with open(os.path.join(keep, "pdf " + title + ".txt"), "w") as dst:
                    dst.write(normalise(text, when))
        return kind + "-" + name, run.returncode
    finally:
        shutil.rmtree(home, ignore_errors=True)


def compare(a, b):
    differ = 0
    for root, _, files in os.walk(a):
        for f in files:
            pa = os.path.join(root, f)
            pb = os.path.join(b, os.path.relpath(pa, a))
            if not os.path.exists(pb) or not filecmp.cmp(pa, pb, shallow=False):
                print("differs:", os.path.relpath(pa, a))
                differ += 1
    for root, _, files in os.walk(b):
        for f in files:
            pb = os.path.join(root, f)
            if not os.path.exists(os.path.join(a, os.path.relpath(pb, b))):
                print("only in", b + ":", os.path.relpath(pb, b))
                differ += 1
    print("%d files differ" % differ)
    return 1 if differ else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--compare":
        return compare(sys.argv[2], sys.argv[3])
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    zelmoro = os.path.abspath(sys.argv[1])
    out = os.path.abspath(sys.argv[2])
    share = os.path.join(os.path.dirname(os.path.dirname(zelmoro)), "share", "zelmoro")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    # The lists are made once and kept, so that both builds read the very same files (a workbook
    # carries the time it was made).
    lists = os.environ.get("ZELMORO_OUTPUT_LISTS", os.path.join(tempfile.gettempdir(), "zelmoro-outputs-lists"))
    if not os.path.exists(os.path.join(lists, "done")):
        shutil.rmtree(lists, ignore_errors=True)
        os.makedirs(lists)
        make_lists(share, lists)
        open(os.path.join(lists, "done"), "w").close()
    paths = {kind: os.path.join(lists, name) for kind, name in (
        ("csv", "list.csv"), ("tab", "list.txt"), ("bar", "list.bar.txt"), ("dbf", "list.dbf"),
        ("xlsx", "list.xlsx"), ("xls", "list.xls"), ("set", "list.SET"))}
    if True:
        jobs = []
        for kind, names in KINDS.items():
            for m in MAILINGS:
                if names is None or m[0] in names:
                    jobs.append((zelmoro, out, kind, paths[kind], m))
        with concurrent.futures.ThreadPoolExecutor(int(os.environ.get("JOBS", os.cpu_count() or 2))) as pool:
            for name, status in pool.map(run_mailing, jobs):
                print("%-28s status %d" % (name, status))
    return 0


if __name__ == "__main__":
    sys.exit(main())
