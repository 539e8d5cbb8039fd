#pragma once
// What the workbook tests share: a temporary folder, the independent Python readers and writers
// (openpyxl for .xlsx, xlrd and xlwt for .xls) run as Debian's Python, and small byte builders for
// files no writer makes on purpose (damaged, hand-made records).
#include "workbook/workbook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace workbooktest {

// Runs a Python script with Debian's Python; the script sees the arguments as sys.argv[1:].
// Returns its standard output; a failing script fails the test with its error output.
inline QByteArray python(const QString& script, const QStringList& arguments = {})
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "python did not finish";
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << "python failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// A workbook (.xlsx or .xls by its extension) of a comma list's rows, one cell a field, written by
// the independent Python writers (openpyxl, xlwt) on a sheet named "Mailing".
inline void writeWorkbookOfCommaList(const QString& path, const QByteArray& list)
{
    static const QString script = QStringLiteral(R"PY(
import sys
path, text = sys.argv[1], sys.argv[2]
rows = [line.split(",") for line in text.splitlines()]
if path.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Mailing"
    for row in rows:
        ws.append(row)
else:
    import xlwt
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Mailing")
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            ws.write(r, c, value)
wb.save(path)
)PY");
    python(script, {path, QString::fromLatin1(list)});
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The message of the Error that opening the file throws; empty when it opens.
inline QString openingError(const QString& path)
{
    try {
        workbook::Workbook book(path);
    } catch (const workbook::Error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Every cell of the active sheet as displayed, rows joined by newlines and cells by "|".
inline std::string sheetText(const workbook::Workbook& book)
{
    QStringList rows;
    const int columns = book.columnCount();
    for (int r = 1; r <= book.rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c <= columns; ++c)
            cells << book.text(r, c);
        rows << cells.join(u'|');
    }
    return rows.join(u'\n').toStdString();
}

// Lines from to to (counting from 0) of a text.
inline std::string lines(const std::string& text, int from, int to)
{
    return QString::fromStdString(text).section(u'\n', from, to).toStdString();
}

// Writes an .xlsx package (argument 1) from parts given as Python expressions: the worksheet
// (argument 2; `ns` holds the namespace declarations), the workbook part and the worksheet's target
// (both optional). Its shared string table holds one string, "only", and claims four billion.
inline const QString xlsxPackageScript = QStringLiteral(R"PY(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
sheet = eval(sys.argv[2])
workbook = eval(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] else '<workbook ' + ns + '><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>'
target = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else "worksheets/sheet1.xml"
rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="' + target + '"/>'
        '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/workbook.xml", workbook)
    z.writestr("xl/_rels/workbook.xml.rels", rels)
    z.writestr("xl/sharedStrings.xml", '<sst ' + ns + ' count="4000000000" uniqueCount="4000000000"><si><t>only</t></si></sst>')
    z.writestr("xl/worksheets/sheet1.xml", sheet)
)PY");

// The start and end of a worksheet as Python text for xlsxPackageScript: rows go between them.
inline const QString sheetStart = QStringLiteral("'<worksheet ' + ns + '><sheetData>");
inline const QString sheetEnd = QStringLiteral("</sheetData></worksheet>'");

class TempFolder : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace workbooktest
