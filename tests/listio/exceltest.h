#pragma once
// Workbook mailing lists for the reader and writer tests, written by the independent Python
// writers (openpyxl for .xlsx, xlwt for .xls) and read back by openpyxl and xlrd.
#include "workbook/workbooktest.h"

#include <QString>
#include <QStringList>

namespace exceltest {

// Writes argv[1] (.xlsx or .xls by its extension): the worksheet "Mailing" and, before it, the
// worksheets named in argv[2] (comma-separated, may be empty), each with one cell.
// Mailing: a heading row (Name, Address, City, State, Zip Code, Plus4, Joined, SEQ, Sack, Bundle,
// Tracking), then the records of argv[3] (rows separated by "~", cells by "|"): a cell "n:<value>:
// <format>" is a number with a number format ("d:" a date serial), any other cell text. Then argv[4]
// rows whose first cell holds only a number format (formatted, empty).
inline const QString writerScript = QStringLiteral(R"PY(
import sys
path, others, records, blanks = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
heading = ["Name", "Address", "City", "State", "Zip Code", "Plus4", "Joined", "SEQ", "Sack", "Bundle", "Tracking"]
rows = [r.split("|") for r in records.split("~")] if records else []
def parse(cell):
    if cell.startswith("n:") or cell.startswith("d:"):
        kind, value, fmt = cell.split(":", 2)
        return float(value), fmt
    return cell, None
if path.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook()
    first = wb.active
    for name in [o for o in others.split(",") if o]:
        ws = wb.create_sheet(name)
        ws["A1"] = "other " + name
    ws = first
    ws.title = "Mailing"
    wb.move_sheet(ws, offset=len(wb.sheetnames) - 1)
    ws.append(heading)
    for r, row in enumerate(rows, start=2):
        for c, cell in enumerate(row, start=1):
            value, fmt = parse(cell)
            if value == "":
                continue
            target = ws.cell(row=r, column=c, value=value)
            if fmt:
                target.number_format = fmt
    for r in range(len(rows) + 2, len(rows) + 2 + blanks):
        ws.cell(row=r, column=1).number_format = "00000"
    wb.save(path)
else:
    import xlwt
    wb = xlwt.Workbook()
    for name in [o for o in others.split(",") if o]:
        wb.add_sheet(name).write(0, 0, "other " + name)
    ws = wb.add_sheet("Mailing")
    for c, name in enumerate(heading):
        ws.write(0, c, name)
    styles = {}
    for r, row in enumerate(rows, start=1):
        for c, cell in enumerate(row):
            value, fmt = parse(cell)
            if value == "":
                continue
            if fmt:
                style = styles.setdefault(fmt, xlwt.easyxf(num_format_str=fmt))
                ws.write(r, c, value, style)
            else:
                ws.write(r, c, value)
    blank = xlwt.easyxf(num_format_str="00000")
    for r in range(len(rows) + 1, len(rows) + 1 + blanks):
        ws.write(r, 0, None, blank)
    wb.save(path)
)PY");

// Every row of a worksheet as the independent reader gives it: cells joined by "|", a number
// with its number format in braces when the format is not General.
inline const QString readerScript = QStringLiteral(R"PY(
import sys
path, sheet = sys.argv[1], sys.argv[2]
def show(value, fmt):
    if value is None or value == "":
        return ""
    text = str(value)
    if isinstance(value, float) and value == int(value):
        text = str(int(value))
    if fmt and fmt != "General" and not isinstance(value, str):
        text += "{" + fmt + "}"
    return text
if path.endswith(".xlsx"):
    import openpyxl
    ws = openpyxl.load_workbook(path)[sheet]
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row):
        cells = [show(c.value, c.number_format) for c in row]
        while cells and cells[-1] == "":
            cells.pop()
        print("|".join(cells))
else:
    import xlrd
    wb = xlrd.open_workbook(path, formatting_info=True)
    ws = wb.sheet_by_name(sheet)
    for r in range(ws.nrows):
        cells = []
        for c in range(ws.ncols):
            cell = ws.cell(r, c)
            fmt = wb.format_map[wb.xf_list[cell.xf_index].format_key].format_str
            cells.append(show(cell.value, fmt))
        while cells and cells[-1] == "":
            cells.pop()
        print("|".join(cells))
)PY");

inline void writeWorkbook(const QString& path, const QString& records, int blankRows = 0,
                          const QString& otherSheets = QString())
{
    workbooktest::python(writerScript, {path, otherSheets, records, QString::number(blankRows)});
}

inline QStringList sheetRows(const QString& path, const QString& sheet = QStringLiteral("Mailing"))
{
    QString out = QString::fromUtf8(workbooktest::python(readerScript, {path, sheet}));
    if (out.endsWith(u'\n'))
        out.chop(1);
    return out.split(u'\n');
}

} // namespace exceltest
