"""Makes the seed corpus of every fuzz target from the project's own sample list.

  make_corpus.py <corpus folder> <sample-mailing.csv> [<zelmoro home with a prepared mailing>]

Each target gets a folder of small valid inputs to start from: the sample list as comma, tab and
bar text, as a dBase table, a USPS test deck, an .xlsx and an .xls workbook; and, when a home is
given in which the sample mailing was prepared, its settings files, a backup of them and its sort
results file. The PDF destination starts from the sample list's names and addresses and lines in
the scripts of names from abroad, those no installed font covers among them.
"""
import csv
import io
import os
import struct
import sys


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def dbase_table(rows):
    names = [n[:10].upper().replace(" ", "_") for n in rows[0]]
    width = 30
    header_length = 32 + 32 * len(names) + 1
    out = bytearray(struct.pack("<BBBBIHH20x", 0x03, 126, 12, 12, len(rows) - 1, header_length,
                                1 + width * len(names)))
    for name in names:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), b"C", width, 0)
    out += b"\r"
    for row in rows[1:]:
        out += b" " + b"".join(v.encode("cp1252")[:width].ljust(width) for v in row)
    out += b"\x1a"
    return bytes(out)


def test_deck(rows):
    out = b"USPS TEST DECK".ljust(136) + b"\n"
    for row in rows[1:]:
        name, city, state, zip5 = row[0] + " " + row[1], row[4], row[5], row[6][:5]
        out += (name.encode()[:67].ljust(67) + city.encode()[:28].ljust(28) + state.encode()[:2].ljust(2)
                + zip5.encode().ljust(5) + b" " * 63 + b"\n")
    return out


def pdf_texts(lines, choice):
    """The PDF target's input: a byte that chooses the font, then each character as three bytes."""
    out = bytearray([choice])
    for line in lines:
        for c in line + "\n":
            out += ord(c).to_bytes(3, "big")
    return bytes(out)


SCRIPTS = ["File: डाक सूची.csv", "ZIP 7700২ বাংলা", "தமிழ் அஞ்சல்", "ગુજરાતી યાદી", "ਪੰਜਾਬੀ",
           "ಕನ್ನಡ ಅಂಚೆ", "සිංහල", "ខ្មែរ", "Ελληνικά Кириллица", "中文 日本語 한국어", "office ﬁ ☎ €"]


def main():
    corpus, sample = sys.argv[1], sys.argv[2]
    home = sys.argv[3] if len(sys.argv) > 3 else None
    with open(sample, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))[:30]
    text = io.StringIO()
    csv.writer(text, lineterminator="\r\n").writerows(rows)
    write(f"{corpus}/textlist/comma.csv", text.getvalue().encode())
    write(f"{corpus}/textlist/tab.txt", "\n".join("\t".join(r) for r in rows).encode() + b"\n")
    write(f"{corpus}/textlist/bar.txt", "\n".join("|".join(r) + "|" for r in rows).encode() + b"\n")
    write(f"{corpus}/dbase/table.dbf", dbase_table(rows))
    write(f"{corpus}/testdeck/deck.set", test_deck(rows))
    write(f"{corpus}/pdf/sample.txt", pdf_texts([" ".join(r) for r in rows], 0))
    for choice, script in enumerate(SCRIPTS):
        write(f"{corpus}/pdf/script{choice}.txt", pdf_texts([script], choice * 23 % 256))
    try:
        import openpyxl
        book = openpyxl.Workbook()
        for r in rows:
            book.active.append(r)
        book.active["G2"].number_format = "00000"
        buffer = io.BytesIO()
        book.save(buffer)
        write(f"{corpus}/xlsx/book.xlsx", buffer.getvalue())
    except ImportError:
        pass
    try:
        import xlwt
        book = xlwt.Workbook()
        sheet = book.add_sheet("Mailing")
        for i, r in enumerate(rows):
            for j, v in enumerate(r):
                sheet.write(i, j, v)
        buffer = io.BytesIO()
        book.save(buffer)
        write(f"{corpus}/xls/book.xls", buffer.getvalue())
    except ImportError:
        pass
    if home:
        tables = os.path.join(home, "tables")
        order = ["mailtype.dat", "mailer.dat", "extras.dat", "moveUpdate.dat", "prefs.dat", "statement.dat"]
        backup_names, backup_lines = [], []
        for index, name in enumerate(order):
            path = os.path.join(tables, name)
            if not os.path.exists(path):
                continue
            data = open(path, "rb").read()
            write(f"{corpus}/settings/{name}", bytes([index]) + data)
            backup_names.append("tables/" + name)
            lines = data.decode("cp1252").split("\n")
            backup_lines.append("|".join(l.replace("\\", "\\\\").replace("|", "\\|") for l in lines))
        if backup_names:
            write(f"{corpus}/backup/backup.txt", ("\n".join(["|".join(backup_names)] + backup_lines) + "\n").encode("cp1252"))
        results = os.path.join(home, "z$print")
        if os.path.exists(results):
            write(f"{corpus}/sortresults/zprint", open(results, "rb").read())


main()
