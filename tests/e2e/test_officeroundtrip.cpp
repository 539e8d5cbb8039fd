// Workbooks and dBase tables made by an office suite (LibreOffice, run headless), prepared by the
// zelmoro program as a mailer would, and read back by the office suite: every cell the mailer typed
// is kept, the sort columns and the order of the rows are those the same records get as a comma
// list, and the file the program saved opens again.
#include "dbasetables.h"
#include "exceltest.h"
#include "programhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <vector>

namespace {

const QString officeProgram = QStringLiteral("/usr/bin/soffice");

// The office suite's macro that does a whole batch of conversions in one start, since each start
// costs seconds (every formula of a workbook computed anew on loading): every line of the job file names a source with its import filter and options and
// a target with its export filter and options ("-" for none), tab-separated. Each target is logged
// as "stored" or "failed" with the office's own error text, and the office ends when all are done.
const QString convertMacro = QStringLiteral(R"BASIC(
Function Prop(name As String, value As Variant) As com.sun.star.beans.PropertyValue
  Dim p As New com.sun.star.beans.PropertyValue
  p.Name = name
  p.Value = value
  Prop = p
End Function

Function Given(value As String) As String
  If value = "-" Then Given = "" Else Given = value
End Function

Sub ConvertOne(parts, logFile As Integer)
  On Error Goto Failed
  Dim doc As Object
  Dim loadArgs
  If parts(1) = "-" Then
    loadArgs = Array(Prop("Hidden", True))
  Else
    loadArgs = Array(Prop("Hidden", True), Prop("FilterName", parts(1)), Prop("FilterOptions", Given(parts(2))))
  End If
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(parts(0)), "_blank", 0, loadArgs)
  If IsNull(doc) Then
    Print #logFile, "failed" & Chr(9) & parts(3) & Chr(9) & "not loaded"
    Exit Sub
  End If
  If HasUnoInterfaces(doc, "com.sun.star.sheet.XCalculatable") Then doc.calculateAll()
  doc.storeToURL(ConvertToURL(parts(3)), Array(Prop("FilterName", parts(4)), Prop("FilterOptions", Given(parts(5))), Prop("Overwrite", True)))
  doc.close(True)
  Print #logFile, "stored" & Chr(9) & parts(3)
  Exit Sub
Failed:
  Print #logFile, "failed" & Chr(9) & parts(3) & Chr(9) & Join(Split(Error$, Chr(10)), " ")
End Sub

Sub Main(job As String)
  Dim source As Integer, logFile As Integer, text As String
  source = FreeFile
  Open job For Input As #source
  logFile = FreeFile
  Open job & ".log" For Output As #logFile
  Do While Not EOF(source)
    Line Input #source, text
    If text <> "" Then ConvertOne(Split(text, Chr(9)), logFile)
  Loop
  Close #source
  Close #logFile
  StarDesktop.terminate()
End Sub
)BASIC");

// The office suite's comma list options: comma, double quote, UTF-8, from line 1, the given column
// kinds on import (1 standard, 2 text, 5 a year-month-day date); on export every text cell quoted
// and numbers as shown, so that a text cell and a number read apart.
const QString csvOptions = QStringLiteral("44,34,76,1,%1,1033,true,true,true");

struct Conversion {
    QString source, importFilter, importOptions, target, exportFilter, exportOptions;
};

// LibreOffice headless in a profile folder of its own, so that tests running at once do not share
// one; the profile is laid out with the macro and marked as set up, which keeps the first start from
// copying its presets over the macro.
class Office {
public:
    explicit Office(const QString& folder) : m_folder(folder)
    {
        const QString user = folder + QStringLiteral("/profile/user/");
        testsupport::writeFile(user + QStringLiteral("registrymodifications.xcu"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                               "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupInstCompleted\" "
                               "oor:op=\"fuse\"><value>true</value></prop></item>\n"
                               "</oor:items>\n");
        testsupport::writeFile(user + QStringLiteral("basic/script.xlc"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE library:libraries PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" "
                               "\"libraries.dtd\">\n"
                               "<library:libraries xmlns:library=\"http://openoffice.org/2000/library\" "
                               "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                               " <library:library library:name=\"Standard\" library:link=\"false\"/>\n"
                               "</library:libraries>\n");
        testsupport::writeFile(user + QStringLiteral("basic/Standard/script.xlb"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE library:library PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" "
                               "\"library.dtd\">\n"
                               "<library:library xmlns:library=\"http://openoffice.org/2000/library\" "
                               "library:name=\"Standard\" library:readonly=\"false\" "
                               "library:passwordprotected=\"false\">\n"
                               " <library:element library:name=\"Convert\"/>\n"
                               "</library:library>\n");
        testsupport::writeFile(user + QStringLiteral("basic/Standard/Convert.xba"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" "
                               "\"module.dtd\">\n"
                               "<script:module xmlns:script=\"http://openoffice.org/2000/script\" "
                               "script:name=\"Convert\" script:language=\"StarBasic\">"
                               + convertMacro.toHtmlEscaped().toUtf8() + "</script:module>\n");
    }

    // Runs the conversions in one start of the office; the answer names each target with "stored"
    // or the reason it failed.
    QMap<QString, QString> convert(const std::vector<Conversion>& conversions)
    {
        const QString job = m_folder + QStringLiteral("/job%1.txt").arg(++m_jobs);
        QByteArray lines;
        for (const Conversion& c : conversions) {
            const QStringList fields{c.source, c.importFilter, c.importOptions, c.target, c.exportFilter, c.exportOptions};
            for (const QString& field : fields)
                lines += (field.isEmpty() ? QByteArray("-") : field.toUtf8()) + '\t';
            lines.chop(1);
            lines += '\n';
        }
        testsupport::writeFile(job, lines);

        QProcess office;
        office.setProcessEnvironment(testsupport::programEnvironment(m_folder));
        office.start(officeProgram,
                     {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                      QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_folder + QStringLiteral("/profile")).toString(),
                      QStringLiteral("macro:///Standard.Convert.Main(\"%1\")").arg(job)});
        if (!office.waitForFinished(300000)) {
            office.kill();
            office.waitForFinished();
            ADD_FAILURE() << "the office did not finish its conversions";
        }
        QMap<QString, QString> outcome;
        for (const QByteArray& line : testsupport::readFile(job + QStringLiteral(".log")).split('\n')) {
            const QStringList f = QString::fromUtf8(line).trimmed().split(u'\t');
            if (f.size() >= 2)
                outcome[f[1]] = f[0] == u"stored" ? QStringLiteral("stored") : f.mid(2).join(u' ');
        }
        for (const Conversion& c : conversions) {
            if (!outcome.contains(c.target))
                outcome[c.target] = QStringLiteral("no word from the office: ")
                                    + QString::fromUtf8(office.readAllStandardError());
        }
        return outcome;
    }

private:
    QString m_folder;
    int m_jobs = 0;
};

// One cell of a comma list the office wrote: its text, and whether it was quoted (a text cell).
struct Cell {
    QString text;
    bool quoted = false;
    bool operator==(const Cell& o) const { return text == o.text && quoted == o.quoted; }
};
using Row = std::vector<Cell>;

std::ostream& operator<<(std::ostream& out, const Cell& c)
{
    return out << (c.quoted ? "\"" : "") << c.text.toStdString() << (c.quoted ? "\"" : "");
}

// A comma list read as the office writes it: quoted fields with doubled quotes, LF or CRLF.
std::vector<Row> readCommaList(const QString& path)
{
    const QString text = QString::fromUtf8(testsupport::readFile(path));
    std::vector<Row> rows;
    Row row;
    Cell cell;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (inQuotes) {
            if (ch == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell.text += u'"';
                ++i;
            } else if (ch == u'"') {
                inQuotes = false;
            } else {
                cell.text += ch;
            }
        } else if (ch == u'"') {
            inQuotes = cell.quoted = true;
        } else if (ch == u',') {
            row.push_back(cell);
            cell = Cell();
        } else if (ch == u'\n') {
            row.push_back(cell);
            rows.push_back(row);
            row.clear();
            cell = Cell();
        } else if (ch != u'\r') {
            cell.text += ch;
        }
    }
    if (!cell.text.isEmpty() || !row.empty()) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// The mailer's records: people and firms with commas, quotes and accents in their names, ZIP codes
// with a leading zero and with their four-digit add-on, customer numbers, the dates they joined, and
// a few the program cannot mail. Five Houston ZIP codes hold enough pieces for sacks of their own.
struct Person {
    const char* name;
    const char* company;
    const char* address;
    const char* city;
    const char* state;
    const char* zip;
    int customer;
    const char* joined;
};

const Person people[] = {
    {"Ann Lee", "", "1 Main St", "Houston", "TX", "77002", 10452, "2019-03-14"},
    {"O'Brien, Pat", "Acme \"Best\" Parts, Inc.", "2 Main St", "Houston", "TX", "77002", 10453, "2020-11-02"},
    {"José Núñez", "Café Olé", "3 Main St", "Houston", "TX", "77005", 10460, "2021-01-31"},
    {"Zoë Smith", "", "4 Main St, Apt 2", "Houston", "TX", "77005", 10461, "2018-07-04"},
    {"Bob Ray", "Ray & Sons", "5 Main St", "Houston", "TX", "77019-1234", 10470, "2022-02-28"},
    {"Cy Dee", "", "6 Main St", "Houston", "TX", "77019", 10471, "2017-12-25"},
    {"Dan Oh", "", "7 Main St", "Houston", "TX", "77024", 10480, "2023-05-05"},
    {"Eve Fox", "Fox \"Den\" LLC", "8 Main St", "Houston", "TX", "77024", 10481, "2016-09-09"},
    {"Fay Go", "", "9 Main St", "Houston", "TX", "77056", 10490, "2020-02-29"},
    {"Gus Hill", "", "10 Main St", "Houston", "TX", "77056", 10491, "2015-06-15"},
    {"Hal Ito", "", "11 Main St", "Houston", "TX", "77002", 10500, "2019-10-10"},
    {"Ida Jo", "", "12 Main St", "Houston", "TX", "77005", 10501, "2021-08-08"},
    {"Jan Kim", "", "13 Main St", "Houston", "TX", "77019", 10502, "2022-04-01"},
    {"Kay Lu", "", "14 Main St", "Houston", "TX", "77024", 10503, "2018-01-01"},
    {"Lee May", "", "15 Main St", "Houston", "TX", "77056", 10504, "2023-12-31"},
    {"Max Ng", "", "16 Main St", "Houston", "TX", "77002", 10505, "2020-06-30"},
    {"Ned Orr", "", "17 Main St", "Houston", "TX", "77005", 10506, "2017-03-03"},
    {"Ola Poe", "", "18 Main St", "Houston", "TX", "77019", 10507, "2016-11-11"},
    {"Pam Qi", "", "19 Main St", "Houston", "TX", "77024", 10508, "2019-05-20"},
    {"Quinn Roe", "", "20 Main St", "Houston", "TX", "77056", 10509, "2021-09-09"},
    {"Rae Sol", "Harvard Co-op", "1400 Massachusetts Ave", "Cambridge", "MA", "02138", 20100, "2020-01-15"},
    {"Sam Tan", "", "77 Brighton Ave", "Boston", "MA", "02134", 20101, "2019-02-02"},
    {"Tia Uhl", "", "500 Main St", "Amherst", "MA", "01002-2345", 20102, "2018-08-18"},
    {"Uma Vos", "", "1 Washington St", "Hoboken", "NJ", "07030", 20103, "2022-10-10"},
    {"Vic Wu", "", "10 Nassau St", "Princeton", "NJ", "08542", 20104, "2021-04-04"},
    {"Wes Xu", "", "350 5th Ave", "New York", "NY", "10118", 20105, "2017-07-07"},
    {"Xena Yi", "", "233 S Wacker Dr", "Chicago", "IL", "60606", 20106, "2016-06-06"},
    {"Yul Zed", "", "1 Dr Carlton B Goodlett Pl", "San Francisco", "CA", "94102", 20107, "2023-03-03"},
    {"Zed Abe", "", "600 Congress Ave", "Austin", "TX", "78701", 20108, "2020-12-12"},
    {"Abe Bo", "", "1500 Marilla St", "Dallas", "TX", "75201", 20109, "2015-05-05"},
    {"Bea Cox", "", "100 N Main Ave", "San Antonio", "TX", "78205", 20110, "2019-09-19"},
    {"Cal Dunn", "", "1 Hospital Dr", "Nowhere", "TX", "ABCDE", 20111, "2018-03-30"},
    {"Dee Eck", "", "2 Hospital Dr", "Nowhere", "TX", "", 20112, "2022-07-22"},
    {"Eli Fry", "", "3 Hospital Dr", "Nowhere", "TX", "7700", 20113, "2021-11-21"},
    {"Flo Gee", "", "21 Main St", "Houston", "TX", "77002-4321", 10510, "2020-04-14"},
    {"Gil Hay", "", "22 Main St", "Houston", "TX", "77005", 10511, "2019-12-01"},
};
constexpr int personCount = int(sizeof people / sizeof people[0]);

QByteArray quoted(const QString& text)
{
    return '"' + QString(text).replace(u'"', QStringLiteral("\"\"")).toUtf8() + '"';
}

// The records as a UTF-8 comma list under the given heading, the four sort columns left empty.
QByteArray commaList(const QByteArray& heading)
{
    QByteArray out = heading + '\n';
    for (const Person& p : people) {
        for (const char* text : {p.name, p.company, p.address, p.city, p.state, p.zip})
            out += quoted(QString::fromUtf8(text)) + ',';
        out += QByteArray::number(p.customer) + ',' + p.joined + ",,,,\n";
    }
    return out;
}

const QByteArray plainHeading = "NAME,COMPANY,ADDRESS,CITY,STATE,ZIP,CUSTNO,JOINED,SACK,BUNDLE,SEQUENCE,TRACKING";
constexpr int keptColumns = 8;   // the mailer's own columns, before the sort columns
// The kinds of the columns on import: text but the customer number and the date.
const QString columnKinds = QStringLiteral("1/2/2/2/3/2/4/2/5/2/6/2/7/1/8/5/9/2/10/2/11/2/12/2");

struct ProgramRun {
    int exitCode;
    QString out;
    QString err;
    QByteArray log;
};

// Prepares the list with the program in a home of its own, so that every run starts from the same
// tracking serial; answers are its prompt script.
ProgramRun prepare(const QString& source, const QString& name, const QByteArray& answers,
                   const QStringList& words = {QStringLiteral("NOWARN")})
{
    e2e::ProgramHome home;
    home.houstonMailing();
    const QString list = home.documents() + name;
    EXPECT_TRUE(QFile::copy(source, list)) << source.toStdString();
    QProcess program;
    home.prepare(program, answers);
    program.start(e2e::ProgramHome::program(), QStringList{list} + words);
    if (!program.waitForFinished(300000))
        program.kill();
    const ProgramRun run{program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
                         QString::fromUtf8(program.readAllStandardError()), testsupport::readFile(home.log())};
    // The prepared list goes back beside its source, for the office to read.
    const QString prepared = QFileInfo(source).path() + QStringLiteral("/prepared-") + name;
    QFile::remove(prepared);
    EXPECT_TRUE(QFile::copy(list, prepared));
    // And the label data file of the job beside it.
    const QString labels = QFileInfo(source).path() + QStringLiteral("/labels-") + name;
    QFile::remove(labels);
    EXPECT_TRUE(QFile::copy(home.support() + QStringLiteral("z$labels"), labels));
    return run;
}

// The label lines of a job's label data file that name a piece, in their order.
QStringList pieceLabels(const QString& path)
{
    QStringList lines = QString::fromLatin1(testsupport::readFile(path)).split(u'\n');
    lines.removeFirst();   // the file's own header line
    lines.removeAll(QString());
    return lines;
}

// The index of a heading name in a row of headings; -1 when missing.
int columnOf(const Row& heading, const QString& name)
{
    for (std::size_t c = 0; c < heading.size(); ++c)
        if (heading[c].text.compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

QString textAt(const Row& row, int column)
{
    return column >= 0 && std::size_t(column) < row.size() ? row[std::size_t(column)].text : QString();
}

// The reference: the records prepared as a comma list, in container order, with their sort values.
struct Reference {
    std::vector<QString> names;                // the NAME of each row, in container order
    QMap<QString, QStringList> sortValues;     // by NAME: sack, bundle, sequence, tracking
    int sacks = 0;
    int placed = 0;
};

Reference referenceRun(const QString& folder)
{
    Reference ref;
    const QString csv = folder + QStringLiteral("/reference.csv");
    testsupport::writeFile(csv, commaList(plainHeading));
    const ProgramRun run = prepare(csv, QStringLiteral("reference.csv"), "OK\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
    const std::vector<Row> rows = readCommaList(folder + QStringLiteral("/prepared-reference.csv"));
    if (rows.size() != std::size_t(personCount + 1)) {
        ADD_FAILURE() << "the prepared comma list has " << rows.size() << " rows";
        return ref;
    }
    const Row& heading = rows[0];
    const int sack = columnOf(heading, QStringLiteral("SACK")), bundle = columnOf(heading, QStringLiteral("BUNDLE")),
              sequence = columnOf(heading, QStringLiteral("SEQUENCE")),
              tracking = columnOf(heading, QStringLiteral("TRACKING"));
    EXPECT_TRUE(sack >= 0 && sequence >= 0 && tracking >= 0);
    QMap<QString, bool> sacks;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const QString name = rows[r][0].text;
        ref.names.push_back(name);
        ref.sortValues[name] = {textAt(rows[r], sack), textAt(rows[r], bundle), textAt(rows[r], sequence),
                                textAt(rows[r], tracking)};
        if (!textAt(rows[r], tracking).isEmpty()) {
            ++ref.placed;
            sacks[textAt(rows[r], sack)] = true;
        }
    }
    ref.sacks = int(sacks.size());
    return ref;
}

// What the office reads in a workbook before and after the program prepared it: the heading stays
// first, every row keeps every cell of the mailer's own columns as it was (a text a text, a number a
// number), the sort columns carry the reference's values, and the rows stand in the reference's
// container order.
void expectPreparedLikeTheReference(const std::vector<Row>& before, const std::vector<Row>& after,
                                    const Reference& ref)
{
    ASSERT_EQ(after.size(), before.size());
    ASSERT_EQ(after.size(), std::size_t(personCount + 1));
    EXPECT_EQ(after[0], before[0]) << "the heading row";
    QMap<QString, Row> original;
    for (std::size_t r = 1; r < before.size(); ++r)
        original[before[r][0].text] = before[r];
    for (std::size_t r = 1; r < after.size(); ++r) {
        const Row& row = after[r];
        const QString name = row.empty() ? QString() : row[0].text;
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(name.toStdString(), ref.names[r - 1].toStdString()) << "row " << r << " is not in the reference's container order";
        ASSERT_TRUE(original.contains(name));
        const Row& was = original[name];
        for (int c = 0; c < keptColumns; ++c) {
            const Cell empty;
            EXPECT_EQ(std::size_t(c) < row.size() ? row[std::size_t(c)] : empty,
                      std::size_t(c) < was.size() ? was[std::size_t(c)] : empty)
                << "column " << c + 1;
        }
        const QStringList& expected = ref.sortValues[name];
        EXPECT_EQ(textAt(row, keptColumns).toStdString(), expected[0].toStdString()) << "sack";
        // This mailing makes no bundles, so the workbook's bundle column is not one of its sort
        // columns and stays as it was.
        EXPECT_EQ(textAt(row, keptColumns + 1).toStdString(), textAt(was, keptColumns + 1).toStdString()) << "bundle";
        EXPECT_EQ(textAt(row, keptColumns + 2).toStdString(),
                  QStringLiteral("SEQUENCE%1").arg(expected[2].toInt(), 6, 10, QChar(u'0')).toStdString())
            << "sequence";
        EXPECT_EQ(textAt(row, keptColumns + 3).toStdString(), expected[3].toStdString()) << "tracking";
    }
}

class OfficeRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(officeProgram))
            GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(OfficeRoundTrip, WorkbooksTheOfficeWroteArePreparedLikeTheCommaListAndOpenAgain)
{
    Office office(path(QStringLiteral("office")));
    const QString source = path(QStringLiteral("mailing.csv"));
    testsupport::writeFile(source, commaList(plainHeading));
    const QString importOptions = csvOptions.arg(columnKinds);
    const QString exportOptions = csvOptions.arg(1);
    const QString xlsx = path(QStringLiteral("mailing.xlsx")), xls = path(QStringLiteral("mailing.xls"));
    QMap<QString, QString> made = office.convert(
        {{source, QStringLiteral("Text - txt - csv (StarCalc)"), importOptions, xlsx,
          QStringLiteral("Calc MS Excel 2007 XML"), {}},
         {source, QStringLiteral("Text - txt - csv (StarCalc)"), importOptions, xls, QStringLiteral("MS Excel 97"), {}}});
    ASSERT_EQ(made.value(xlsx).toStdString(), "stored");
    ASSERT_EQ(made.value(xls).toStdString(), "stored");

    // The workbooks are what a mailer's would be: the ZIP codes text with their leading zeros, the
    // customer numbers numbers, the dates dates (as the independent readers see them).
    for (const QString& book : {xlsx, xls}) {
        const QStringList rows = exceltest::sheetRows(book, QStringLiteral("mailing"));
        ASSERT_EQ(rows.size(), personCount + 1) << book.toStdString();
        EXPECT_EQ(rows[0].toStdString(), QString::fromLatin1(plainHeading).replace(u',', u'|').toStdString());
        EXPECT_TRUE(rows[22].startsWith(QStringLiteral("Sam Tan||77 Brighton Ave|Boston|MA|02134|20101|")))
            << rows[22].toStdString();
        EXPECT_TRUE(rows[2].startsWith(
            QStringLiteral("O'Brien, Pat|Acme \"Best\" Parts, Inc.|2 Main St|Houston|TX|77002|10453|")))
            << rows[2].toStdString();
        EXPECT_TRUE(rows[3].startsWith(QStringLiteral("José Núñez|Café Olé|"))) << rows[3].toStdString();
        // A date is a number shown as a year-month-day date.
        EXPECT_TRUE(rows[22].contains(QRegularExpression(QStringLiteral(R"(\|[0-9: -]+\{yyyy\\?-mm\\?-dd\}$)"))))
            << rows[22].toStdString();
    }

    const Reference ref = referenceRun(path(QString()));
    ASSERT_EQ(ref.names.size(), std::size_t(personCount));
    ASSERT_GT(ref.sacks, 1) << "the mailing makes more than one sack";
    ASSERT_LT(ref.placed, personCount) << "some records cannot be mailed";

    // The reports' print dialog gets OK, the workbook's print question No.
    for (const QString& name : {QStringLiteral("mailing.xlsx"), QStringLiteral("mailing.xls")}) {
        const ProgramRun run = prepare(path(name), name, "OK\nNo\n");
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
        // The heading row is the worksheet's, not a piece.
        EXPECT_TRUE(run.out.contains(QStringLiteral("pieces read:      %1\n").arg(personCount)))
            << run.out.toStdString();
        EXPECT_TRUE(run.log.contains("\tZelmoro has sorted and added tracking numbers to the worksheet named"
                                     " \"mailing\", in the file named \"" + name.toUtf8() + "\""))
            << run.log.toStdString();
        // The labels read the cells exactly as the comma list's: the same lines in the same order.
        EXPECT_EQ(pieceLabels(path(QStringLiteral("labels-")) + name).join(u'\n').toStdString(),
                  pieceLabels(path(QStringLiteral("labels-reference.csv"))).join(u'\n').toStdString());
    }

    // The office reads the workbooks as it wrote them and as the program saved them.
    const QString beforeX = path(QStringLiteral("before-x.csv")), afterX = path(QStringLiteral("after-x.csv"));
    const QString beforeB = path(QStringLiteral("before-b.csv")), afterB = path(QStringLiteral("after-b.csv"));
    made = office.convert({{xlsx, QStringLiteral("Calc MS Excel 2007 XML"), {}, beforeX, QStringLiteral("Text - txt - csv (StarCalc)"), exportOptions},
                           {path(QStringLiteral("prepared-mailing.xlsx")), QStringLiteral("Calc MS Excel 2007 XML"), {}, afterX,
                            QStringLiteral("Text - txt - csv (StarCalc)"), exportOptions},
                           {xls, QStringLiteral("MS Excel 97"), {}, beforeB, QStringLiteral("Text - txt - csv (StarCalc)"), exportOptions},
                           {path(QStringLiteral("prepared-mailing.xls")), QStringLiteral("MS Excel 97"), {}, afterB,
                            QStringLiteral("Text - txt - csv (StarCalc)"), exportOptions}});
    for (const QString& target : {beforeX, afterX, beforeB, afterB})
        ASSERT_EQ(made.value(target).toStdString(), "stored") << target.toStdString();

    for (const auto& [before, after] : {std::pair{beforeX, afterX}, std::pair{beforeB, afterB}}) {
        SCOPED_TRACE(after.toStdString());
        const std::vector<Row> was = readCommaList(before);
        ASSERT_EQ(was.size(), std::size_t(personCount + 1));
        // The office's own reading of its workbook: text cells quoted, numbers bare.
        EXPECT_EQ(was[22][5], (Cell{QStringLiteral("02134"), true}));
        EXPECT_EQ(was[22][6], (Cell{QStringLiteral("20101"), false}));
        expectPreparedLikeTheReference(was, readCommaList(after), ref);
    }
}

namespace {

// The table's layout as its header gives it: where each field starts in a record, and how wide it is.
struct TableLayout {
    int headerLength = 0, recordLength = 0, records = 0;
    QMap<QString, std::pair<int, int>> fields;   // name: start in the record, width
};

TableLayout layoutOf(const QByteArray& table)
{
    TableLayout layout;
    if (table.size() < 32)
        return layout;
    const auto byte = [&table](int at) { return int(quint8(table.at(at))); };
    layout.records = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    layout.headerLength = byte(8) | byte(9) << 8;
    layout.recordLength = byte(10) | byte(11) << 8;
    int start = 1;
    for (int at = 32; at + 32 <= table.size() && table.at(at) != '\r'; at += 32) {
        const QString name = QString::fromLatin1(table.mid(at, 11).constData());
        layout.fields[name] = {start, byte(at + 16)};
        start += byte(at + 16);
    }
    return layout;
}

} // namespace

namespace {

// Whether Debian's package of the office's database drivers, which its dBase filter needs, is installed.
bool dbaseDriverInstalled()
{
    QProcess query;
    query.start(QStringLiteral("dpkg-query"),
                {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), QStringLiteral("libreoffice-base-drivers")});
    return query.waitForFinished(30000) && query.readAllStandardOutput() == "install ok installed";
}

} // namespace

TEST_F(OfficeRoundTrip, ADBaseTableTheOfficeWroteGetsTheSortValuesOfTheCommaListInPlace)
{
    if (!dbasetables::dbfreadInstalled())
        GTEST_SKIP() << "python3-dbfread is not installed";
    Office office(path(QStringLiteral("office")));
    // The office takes a field's kind and width from its heading.
    const QString source = path(QStringLiteral("mailing.csv"));
    testsupport::writeFile(source, commaList("\"NAME,C,30\",\"COMPANY,C,30\",\"ADDRESS,C,30\",\"CITY,C,20\",\"STATE,C,2\","
                                             "\"ZIP,C,10\",\"CUSTNO,N,6,0\",\"JOINED,D\",\"SACK,C,5\",\"BUNDLE,C,5\","
                                             "\"SEQUENCE,C,6\",\"TRACKING,C,22\""));
    const QString dbf = path(QStringLiteral("mailing.dbf"));
    QMap<QString, QString> made = office.convert({{source, QStringLiteral("Text - txt - csv (StarCalc)"),
                                                   csvOptions.arg(columnKinds), dbf, QStringLiteral("dBase"),
                                                   QStringLiteral("ANSI")}});
    if (made.value(dbf) != u"stored" && !dbaseDriverInstalled())
        GTEST_SKIP() << "this LibreOffice writes no dBase tables (its dBase driver comes with "
                        "libreoffice-base-drivers): "
                     << made.value(dbf).toStdString();
    // With its driver installed, as the test set-up installs it, a table the office cannot write
    // is a failure of the round trip, not a reason to pass over it.
    ASSERT_EQ(made.value(dbf).toStdString(), "stored");

    // The table is what a mailer's would be, as the independent reader sees it.
    const QJsonObject before = dbasetables::readBack(dbf);
    const QJsonArray fields = before.value(QStringLiteral("fields")).toArray();
    ASSERT_EQ(fields.size(), 12);
    const auto field = [&fields](int f) {
        return QJsonDocument(fields.at(f).toArray()).toJson(QJsonDocument::Compact).toStdString();
    };
    EXPECT_EQ(field(5), R"(["ZIP","C",10])");
    EXPECT_EQ(field(6).substr(0, 14), R"(["CUSTNO","N",)");
    EXPECT_EQ(field(10), R"(["SEQUENCE","C",6])");
    EXPECT_EQ(field(11), R"(["TRACKING","C",22])");
    const QJsonArray records = before.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), personCount);
    EXPECT_EQ(dbasetables::texts(records.at(21)).mid(0, 7).join(u'|').toStdString(),
              "Sam Tan||77 Brighton Ave|Boston|MA|02134|20101");
    EXPECT_EQ(dbasetables::texts(records.at(2)).mid(0, 2).join(u'|').toStdString(), "José Núñez|Café Olé");

    const Reference ref = referenceRun(path(QString()));
    ASSERT_EQ(ref.names.size(), std::size_t(personCount));
    ASSERT_GT(ref.sacks, 1) << "the mailing makes more than one sack";

    const ProgramRun run = prepare(dbf, QStringLiteral("mailing.dbf"), {});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("pieces read:      %1\n").arg(personCount))) << run.out.toStdString();
    const QString prepared = path(QStringLiteral("prepared-mailing.dbf"));
    EXPECT_EQ(pieceLabels(path(QStringLiteral("labels-mailing.dbf"))).join(u'\n').toStdString(),
              pieceLabels(path(QStringLiteral("labels-reference.csv"))).join(u'\n').toStdString());

    // Only the four sort fields of the records changed: every other byte is as the office wrote it.
    const QByteArray was = testsupport::readFile(dbf), now = testsupport::readFile(prepared);
    ASSERT_EQ(now.size(), was.size());
    const TableLayout layout = layoutOf(was);
    ASSERT_EQ(layout.records, personCount);
    std::vector<bool> sortByte(std::size_t(layout.recordLength), false);
    for (const char* name : {"SACK", "BUNDLE", "SEQUENCE", "TRACKING"}) {
        ASSERT_TRUE(layout.fields.contains(QLatin1String(name))) << name;
        const auto [start, width] = layout.fields.value(QLatin1String(name));
        for (int b = start; b < start + width; ++b)
            sortByte[std::size_t(b)] = true;
    }
    for (qsizetype at = 0; at < was.size(); ++at) {
        const qsizetype inRecord = at - layout.headerLength;
        const bool sortField = inRecord >= 0 && inRecord < qsizetype(layout.records) * layout.recordLength
                               && sortByte[std::size_t(inRecord % layout.recordLength)];
        if (!sortField) {
            ASSERT_EQ(now.at(at), was.at(at)) << "byte " << at << " changed outside the sort fields";
        }
    }

    // The records stay in their own order, each with the reference's sort values.
    const QJsonArray after = dbasetables::readBack(prepared).value(QStringLiteral("records")).toArray();
    ASSERT_EQ(after.size(), personCount);
    for (int k = 0; k < personCount; ++k) {
        const QStringList f = dbasetables::texts(after.at(k));
        ASSERT_EQ(f.size(), 12);
        SCOPED_TRACE(f[0].toStdString());
        EXPECT_EQ(f.mid(0, 8).join(u'|').toStdString(), dbasetables::texts(records.at(k)).mid(0, 8).join(u'|').toStdString());
        const QStringList& expected = ref.sortValues.value(f[0]);
        ASSERT_EQ(expected.size(), 4);
        EXPECT_EQ(f[8].toStdString(), expected[0].toStdString()) << "sack";
        EXPECT_EQ(f[9].toStdString(), dbasetables::texts(records.at(k)).value(9).toStdString())
            << "bundle: this mailing makes none";
        EXPECT_EQ(f[10].toStdString(), QStringLiteral("%1").arg(expected[2].toInt(), 6, 10, QChar(u'0')).toStdString())
            << "sequence";
        EXPECT_EQ(f[11].toStdString(), expected[3].toStdString()) << "tracking";
    }

    // The office opens the table the program wrote, and reads the same cells in it.
    const QString beforeCsv = path(QStringLiteral("before-d.csv")), afterCsv = path(QStringLiteral("after-d.csv"));
    made = office.convert({{dbf, QStringLiteral("dBase"), QStringLiteral("ANSI"), beforeCsv,
                            QStringLiteral("Text - txt - csv (StarCalc)"), csvOptions.arg(1)},
                           {prepared, QStringLiteral("dBase"), QStringLiteral("ANSI"), afterCsv,
                            QStringLiteral("Text - txt - csv (StarCalc)"), csvOptions.arg(1)}});
    ASSERT_EQ(made.value(beforeCsv).toStdString(), "stored");
    ASSERT_EQ(made.value(afterCsv).toStdString(), "stored");
    const std::vector<Row> officeBefore = readCommaList(beforeCsv), officeAfter = readCommaList(afterCsv);
    ASSERT_EQ(officeAfter.size(), std::size_t(personCount + 1));
    ASSERT_EQ(officeBefore.size(), officeAfter.size());
    for (std::size_t r = 0; r < officeAfter.size(); ++r) {
        ASSERT_GE(officeAfter[r].size(), std::size_t(12)) << r;
        EXPECT_EQ(Row(officeAfter[r].begin(), officeAfter[r].begin() + keptColumns),
                  Row(officeBefore[r].begin(), officeBefore[r].begin() + keptColumns))
            << "row " << r;
    }
    EXPECT_EQ(officeAfter[22][11].text.toStdString(), ref.sortValues.value(QStringLiteral("Sam Tan")).value(3).toStdString());
}

namespace {

// The mailing list (a comma list, argument 1) as a workbook (argument 2) that a mailer keeps with
// formulas: per record a double of its customer number (filled down as one shared formula, as a
// spreadsheet program writes a filled-down column), a tag from its own cells, its share of the total
// row, and the name of the record below it; a total row; notes, hyperlinks, a merge and a taller row
// on records; a second sheet that takes single records and the whole list. Argument 3: Python
// lines run on the workbook before it is saved.
const QString formulaListScript = QStringLiteral(R"PY(
import sys, csv, zipfile, openpyxl
from openpyxl.comments import Comment
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8")))
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Mailing"
ws.append(rows[0] + ["DOUBLE", "TAG", "SHARE", "BELOW"])
last = len(rows)          # the last record's row
total = last + 1
for r, record in enumerate(rows[1:], start=2):
    record = [int(v) if i == 6 else v for i, v in enumerate(record)]
    ws.append(record[:8] + [None] * 4 + ["=G%d*2" % r, '=LEFT(A%d,3)&"-"&F%d' % (r, r), "=G%d/$G$%d" % (r, total),
                                          '=IF(A%d="Total","",A%d)' % (r + 1, r + 1)])
ws.cell(total, 1, "Total")
ws.cell(total, 7, "=SUM(G2:G%d)" % last)
ws.cell(total, 13, "=SUM(M$2:M$%d)" % last)
for r in (3, 10, 25):
    ws.cell(r, 2).comment = Comment("note on " + ws.cell(r, 1).value, "clerk")
for r in (5, 20):
    ws.cell(r, 3).hyperlink = "https://example.com/%d" % r
ws.merge_cells("Q8:R8")
ws["Q8"] = "merged"
ws.row_dimensions[12].height = 28
s = wb.create_sheet("Summary")
s["A1"] = "=Mailing!A4&\" \"&Mailing!G4"
s["A2"] = "=SUM(Mailing!G2:G%d)" % last
s["A3"] = "=Mailing!M$10+Mailing!$G11"
exec(sys.argv[3] if len(sys.argv) > 3 else "")
wb.save(sys.argv[2])
z = zipfile.ZipFile(sys.argv[2])
parts = {n: z.read(n) for n in z.namelist()}
z.close()
sheet = parts["xl/worksheets/sheet1.xml"].decode()
sheet = sheet.replace("<f>G2*2</f>", '<f t="shared" ref="M2:M%d" si="0">G2*2</f>' % last)
for r in range(3, last + 1):
    sheet = sheet.replace("<f>G%d*2</f>" % r, '<f t="shared" si="0"/>')
parts["xl/worksheets/sheet1.xml"] = sheet.encode()
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    for n, b in parts.items():
        z.writestr(n, b)
)PY");

// A workbook as the office computed it (argument 1) and as it stands (argument 2), described by
// record, whatever row it stands in: the values of the mailer's columns and of every formula, the
// notes, hyperlinks, merges and height of its row; then the second sheet's values. The sort columns
// are left out, and the records are given in name order.
const QString describeScript = QStringLiteral(R"PY(
import sys, openpyxl
computed = openpyxl.load_workbook(sys.argv[1], data_only=True)
kept = openpyxl.load_workbook(sys.argv[2])
ws, wk = computed["Mailing"], kept["Mailing"]
def show(v):
    return ("%.9g" % v) if isinstance(v, float) else str(v)
records = []
for r in range(2, ws.max_row + 1):
    values = [show(ws.cell(r, c).value) for c in list(range(1, 9)) + list(range(13, 17))]
    notes = [c.comment.text for c in wk[r] if c.comment]
    links = [(c.column_letter, c.hyperlink.target) for c in wk[r] if c.hyperlink]
    merges = [str(m).replace(str(r), "#") for m in wk.merged_cells.ranges if m.min_row == r]
    height = wk.row_dimensions[r].height if r in wk.row_dimensions else None
    records.append("|".join(values) + " notes=%s links=%s merges=%s height=%s" % (notes, links, merges, height))
for line in sorted(records):
    print(line)
s = computed["Summary"]
print("summary", [show(s.cell(r, 1).value) for r in range(1, 9)])
# Column S by row, whatever record stands there (a row's own number).
print("by row", [show(ws.cell(r, 19).value) for r in range(2, ws.max_row + 1)])
)PY");

// A workbook as the office computed it, described by describeScript with the notes, links and
// merges of the workbook as it stands.
std::string describedAsComputed(const QString& computedBook, const QString& keptBook)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), describeScript, computedBook, keptBook});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).toStdString();
}

// The workbook before the program's run and as it wrote it, each computed by the office (into the
// files before and after) and described: the same descriptions mean the same computed values.
std::pair<std::string, std::string> computedBeforeAndAfter(Office& office, const QString& original,
                                                           const QString& prepared, const QString& before,
                                                           const QString& after)
{
    const QString xlsx = QStringLiteral("Calc MS Excel 2007 XML");
    const QMap<QString, QString> computed =
        office.convert({{original, xlsx, {}, before, xlsx, {}}, {prepared, xlsx, {}, after, xlsx, {}}});
    EXPECT_EQ(computed.value(before).toStdString(), "stored");
    EXPECT_EQ(computed.value(after).toStdString(), "stored");
    return {describedAsComputed(before, original), describedAsComputed(after, prepared)};
}

} // namespace

TEST_F(OfficeRoundTrip, FormulasNotesLinksAndMergesOfMovedRowsComputeWhatTheyComputedBefore)
{
    Office office(path(QStringLiteral("office")));
    const QString csv = path(QStringLiteral("mailing.csv"));
    testsupport::writeFile(csv, commaList(plainHeading));
    // The same list as openpyxl writes it and as the office writes it again.
    const QString made = path(QStringLiteral("formulas.xlsx")), byOffice = path(QStringLiteral("office.xlsx"));
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), formulaListScript, csv, made});
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }
    ASSERT_EQ(office.convert({{made, QStringLiteral("Calc MS Excel 2007 XML"), {}, byOffice,
                               QStringLiteral("Calc MS Excel 2007 XML"), {}}})
                  .value(byOffice)
                  .toStdString(),
              "stored");

    for (const QString& name : {QStringLiteral("formulas.xlsx"), QStringLiteral("office.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        // A workbook of two sheets is named on the command line after NOSTOP, which asks whether to
        // prepare so small a mailing.
        const ProgramRun run = prepare(path(name), name, "Yes\nOK\nNo\n", {QStringLiteral("NOSTOP"), QStringLiteral("Mailing")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
        EXPECT_TRUE(run.log.contains("\tZelmoro has sorted and added tracking numbers to the worksheet named"
                                     " \"Mailing\", in the file named \"" + name.toUtf8() + "\""))
            << run.log.toStdString();
        const QString prepared = path(QStringLiteral("prepared-") + name);
        // The rows did move: the first record is no longer the list's first.
        EXPECT_NE(exceltest::sheetRows(prepared, QStringLiteral("Mailing")).value(1).section(u'|', 0, 0).toStdString(),
                  "Ann Lee");

        const auto [was, is] = computedBeforeAndAfter(office, path(name), prepared,
                                                      path(QStringLiteral("computed-before-") + name),
                                                      path(QStringLiteral("computed-after-") + name));
        EXPECT_NE(was.find("Bob Ray|Ray & Sons|5 Main St|Houston|TX|77019-1234|10470|2022-02-28|20940|Bob-77019-1234|"),
                  std::string::npos)
            << was;
        EXPECT_NE(was.find("notes=['note on Uma Vos']"), std::string::npos) << was;
        EXPECT_EQ(is, was);
    }
}

// Lookups by a key that occurs once (the customer number, the name), the rows numbered by their
// own row and banded by a conditional format: the rows move, and the office computes the moved
// workbook to what it computed before (the numbers stand by row as before).
TEST_F(OfficeRoundTrip, LookupsByUniqueKeysRowNumbersAndBandingMoveTheRowsAndComputeWhatTheyComputedBefore)
{
    Office office(path(QStringLiteral("office")));
    const QString csv = path(QStringLiteral("mailing.csv"));
    testsupport::writeFile(csv, commaList(plainHeading));
    const QString name = QStringLiteral("lookups.xlsx");
    const QString lines = QStringLiteral(
        "from openpyxl.formatting.rule import FormulaRule\n"
        "from openpyxl.styles import PatternFill\n"
        "s['A4'] = '=VLOOKUP(20104,Mailing!G:M,7,FALSE)'\n"
        "s['A5'] = '=INDEX(Mailing!A:A,MATCH(10480,Mailing!G:G,0))'\n"
        "s['A6'] = '=INDEX(Mailing!C2:C%d,MATCH(\"Eve Fox\",Mailing!A2:A%d,0))' % (last, last)\n"
        "s['A7'] = '=VLOOKUP(\"zoë smith\",Mailing!A2:H%d,8,0)' % last\n"
        "for r in range(2, last + 1):\n"
        "    ws.cell(r, 19, '=ROW()-1')\n"
        "ws.conditional_formatting.add('A2:L%d' % last, FormulaRule(formula=['MOD(ROW(),2)=0'],"
        " fill=PatternFill('solid', start_color='DDDDDD', end_color='DDDDDD')))\n");
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), formulaListScript, csv, path(name), lines});
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }
    const ProgramRun run = prepare(path(name), name, "Yes\nOK\nNo\n", {QStringLiteral("NOSTOP"), QStringLiteral("Mailing")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
    EXPECT_TRUE(run.log.contains("\tZelmoro has sorted and added tracking numbers to the worksheet named"
                                 " \"Mailing\", in the file named \"lookups.xlsx\""))
        << run.log.toStdString();
    const QString prepared = path(QStringLiteral("prepared-") + name);
    EXPECT_NE(exceltest::sheetRows(prepared, QStringLiteral("Mailing")).value(1).section(u'|', 0, 0).toStdString(),
              "Ann Lee");

    const auto [before, after] = computedBeforeAndAfter(office, path(name), prepared, path(QStringLiteral("computed-before.xlsx")),
                                                        path(QStringLiteral("computed-after.xlsx")));
    EXPECT_NE(before.find("'40208', 'Dan Oh', '8 Main St', '2018-07-04'"), std::string::npos) << before;
    EXPECT_NE(before.find("by row ['1', '2', '3'"), std::string::npos) << before;
    EXPECT_EQ(after, before);
}

TEST_F(OfficeRoundTrip, AFormulaOverSomeOfTheRecordsKeepsTheRowsInListOrderAndSaysWhy)
{
    Office office(path(QStringLiteral("office")));
    const QString csv = path(QStringLiteral("mailing.csv"));
    testsupport::writeFile(csv, commaList(plainHeading));
    const QString name = QStringLiteral("partial.xlsx");
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), formulaListScript, csv, path(name), QStringLiteral("s['A4'] = '=SUM(Mailing!G3:G10)'")});
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }
    const ProgramRun run = prepare(path(name), name, "Yes\nOK\nNo\n", {QStringLiteral("NOSTOP"), QStringLiteral("Mailing")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(
        "\tZelmoro has saved your sorting information and tracking numbers in the worksheet named \"Mailing\", in the "
        "file named \"partial.xlsx\", and is now ready to print your shipping labels.\\n\\nThe rows were left in their "
        "list order, as the formula in cell A4 of the worksheet \"Summary\" refers to some of the rows being sorted but "
        "not to all of them. Sort the worksheet by its sequence column to put them in mailing order.\\n\\nIf you want to "
        "print your labels now, click Yes."))
        << run.log.toStdString();

    // The records stand where they stood, with their sort values, and compute what they computed.
    const QString prepared = path(QStringLiteral("prepared-") + name);
    const QStringList before = exceltest::sheetRows(path(name), QStringLiteral("Mailing"));
    const QStringList after = exceltest::sheetRows(prepared, QStringLiteral("Mailing"));
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype r = 1; r <= personCount; ++r)
        EXPECT_EQ(after[r].section(u'|', 0, 7).toStdString(), before[r].section(u'|', 0, 7).toStdString());
    EXPECT_TRUE(after[1].section(u'|', 10, 10).startsWith(QStringLiteral("SEQUENCE"))) << after[1].toStdString();
    const auto [computedBefore, computedAfter] = computedBeforeAndAfter(
        office, path(name), prepared, path(QStringLiteral("computed-before.xlsx")), path(QStringLiteral("computed-after.xlsx")));
    EXPECT_EQ(computedAfter, computedBefore);
}

namespace {

// The list as xlwt writes it (argument 1 the comma list, argument 2 the workbook): per record a
// double of its customer number, a tag from its own cells, its share of the total row and the name
// of the record below it; a total row, a merge, a wider first column; a second sheet that takes
// single records and the whole list, and a hidden third sheet.
const QString xlwtFormulaListScript = QStringLiteral(R"PY(
import sys, csv, xlwt
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8")))
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Mailing")
total = len(rows)
for r, record in enumerate(rows):
    for c, value in enumerate(record):
        ws.write(r, c, int(value) if r and c == 6 else value)
    if r:
        ws.write(r, 12, xlwt.Formula("G%d*2" % (r + 1)))
        ws.write(r, 13, xlwt.Formula('LEFT(A%d;3)&"-"&F%d' % (r + 1, r + 1)))
        ws.write(r, 14, xlwt.Formula("G%d/$G$%d" % (r + 1, total + 1)))
        ws.write(r, 15, xlwt.Formula('IF(A%d="Total";"";A%d)' % (r + 2, r + 2)))
ws.write(total, 0, "Total")
ws.write(total, 6, xlwt.Formula("SUM(G2:G%d)" % total))
ws.write(total, 12, xlwt.Formula("SUM(M$2:M$%d)" % total))
ws.write_merge(7, 7, 16, 17, "merged")
ws.col(0).width = 6000
s = wb.add_sheet("Summary")
s.write(0, 0, xlwt.Formula('Mailing!A4&" "&Mailing!G4'))
s.write(1, 0, xlwt.Formula("SUM(Mailing!G2:G%d)" % total))
s.write(2, 0, xlwt.Formula("Mailing!M$10+Mailing!$G11"))
wb.add_sheet("Hidden").visibility = 1
wb.save(sys.argv[2])
)PY");

// An independent lister of .xls records (the compound file read by xlrd's reader, the records by
// this script) that compares a workbook as another program wrote it with the same workbook as the
// zelmoro program prepared it.
const QString biffCompareScript = QStringLiteral(R"PY(
# Compares two .xls files record by record (argument 1 as written by another program, argument 2
# as prepared) and prints every difference beyond the rows of the list sheet (argument 3) moving
# (argument 5: "moved" when they should, "stayed" when not), its sort columns (argument 4: first
# and last column from 0, "8-11") changing and the texts the shared string table gained. The rows
# are matched by the text of their first cell. What was compared goes to standard error.
import sys, struct, xlrd, xlrd.compdoc

problems = []
def problem(text):
    problems.append(text)

def u16(b, at): return struct.unpack_from("<H", b, at)[0]
def u32(b, at): return struct.unpack_from("<I", b, at)[0]

def compound(path):
    data = open(path, "rb").read()
    doc = xlrd.compdoc.CompDoc(data)
    streams = {}
    for d in doc.dirlist:
        if d.etype == 2:
            streams[d.name] = bytes(doc.get_named_stream(d.name) or b"")
    return streams

def records(s, begin):
    out, at, depth = [], begin, 0
    while at + 4 <= len(s):
        t, n = struct.unpack_from("<HH", s, at)
        out.append((at, t, s[at + 4:at + 4 + n]))
        at += 4 + n
        if t == 0x0809 and len(out) > 1:
            depth += 1
        elif t == 0x000A:
            if depth == 0:
                break
            depth -= 1
    return out

def layout(s):
    glob = records(s, 0)
    biff8 = u16(glob[0][2], 0) == 0x0600
    sheets = []
    for at, t, b in glob:
        if t == 0x0085:
            n = b[6]
            name = b[8:8 + n].decode("latin-1") if biff8 else b[7:7 + n].decode("latin-1")
            sheets.append((name, u32(b, 0), b[4:]))
    return biff8, glob, sheets

def anchors_masked(body):
    # OfficeArt client anchors with their row fields blanked.
    b, p = bytearray(body), 0
    while p + 8 <= len(b):
        ver, typ, n = u16(b, p) & 15, u16(b, p + 2), u32(b, p + 4)
        if ver == 15:
            p += 8
            continue
        if typ == 0xF010 and n >= 18 and p + 26 <= len(b):
            b[p + 14:p + 16] = b"\0\0"
            b[p + 22:p + 24] = b"\0\0"
        p += 8 + n
    return bytes(b)

CELLS = {0x0006, 0x0201, 0x0203, 0x0204, 0x0205, 0x027E, 0x00BD, 0x00BE, 0x00FD, 0x00D6}
SKIPPED = CELLS | {0x0208, 0x0207, 0x04BC, 0x0221, 0x0236, 0x00D7, 0x020B, 0x0200, 0x00E5, 0x01B8, 0x0800, 0x001C}

def cells_of(recs, sst):
    cells, last = {}, None
    for at, t, b in recs:
        if t == 0x00BD:
            r, c = u16(b, 0), u16(b, 2)
            for i in range((len(b) - 6) // 6):
                cells[(r, c + i)] = ("rk", b[4 + 6 * i:10 + 6 * i])
        elif t == 0x00BE:
            r, c = u16(b, 0), u16(b, 2)
            for i in range((len(b) - 6) // 2):
                cells[(r, c + i)] = ("blank", b[4 + 2 * i:6 + 2 * i])
        elif t == 0x027E:
            cells[(u16(b, 0), u16(b, 2))] = ("rk", b[4:10])
        elif t == 0x0201:
            cells[(u16(b, 0), u16(b, 2))] = ("blank", b[4:6])
        elif t == 0x00FD:
            i = u32(b, 6)
            cells[(u16(b, 0), u16(b, 2))] = ("text", b[4:6] + sst[i].encode("utf-8"))
        elif t == 0x0006:
            last = (u16(b, 0), u16(b, 2))
            # the format, the computed value and the flags but for the one telling a shared formula
            cells[last] = ("formula", b[4:14] + bytes([b[14] & ~0x08, b[15]]))
            continue
        elif t == 0x0207 and last:
            kind, value = cells[last]
            cells[last] = (kind, value + b)
        elif t in CELLS:
            cells[(u16(b, 0), u16(b, 2))] = (hex(t), b[4:])
        if t != 0x04BC and t != 0x0221 and t != 0x003C:
            last = None
    return cells

before, after = compound(sys.argv[1]), compound(sys.argv[2])
listSheet = sys.argv[3]
sortFirst, sortLast = (int(x) for x in sys.argv[4].split("-"))
name = "Workbook" if "Workbook" in before else "Book"
if set(before) != set(after):
    problem("streams %s became %s" % (sorted(before), sorted(after)))
for other in before:
    if other != name and before[other] != after.get(other):
        problem("stream %s changed" % other)
s0, s1 = before[name], after.get(name, b"")
biff8, g0, sheets0 = layout(s0)
biff8b, g1, sheets1 = layout(s1)
if u16(g0[0][2], 0) != u16(g1[0][2], 0):
    problem("the workbook's version changed from %04X to %04X" % (u16(g0[0][2], 0), u16(g1[0][2], 0)))
def shared_texts(glob):
    parts, inSst = [], False
    for at, t, b in glob:
        if t == 0x00FC:
            parts, inSst = [b], True
        elif t == 0x003C and inSst:
            parts.append(b)
        else:
            inSst = False
    if not parts:
        return []
    texts, part, pos = [], 0, 8
    def take(n):
        nonlocal part, pos
        out = b""
        while n > 0:
            if pos >= len(parts[part]):
                part, pos = part + 1, 0
            k = min(n, len(parts[part]) - pos)
            out += parts[part][pos:pos + k]
            pos, n = pos + k, n - k
        return out
    for i in range(u32(parts[0], 4)):
        count = u16(take(2), 0)
        flags = take(1)[0]
        runs = u16(take(2), 0) if flags & 8 else 0
        ext = u32(take(4), 0) if flags & 4 else 0
        wide, text = flags & 1, ""
        while count > 0:
            if pos >= len(parts[part]):
                part, pos = part + 1, 0
                wide = parts[part][0] & 1
                pos = 1
            k = min(count, (len(parts[part]) - pos) // (2 if wide else 1))
            chunk = take(k * (2 if wide else 1))
            text += chunk.decode("utf-16-le" if wide else "latin-1")
            count -= k
        take(4 * runs + ext)
        texts.append(text)
    return texts
b0 = xlrd.open_workbook(sys.argv[1])
b1 = xlrd.open_workbook(sys.argv[2])
sst0, sst1 = shared_texts(g0), shared_texts(g1)
if sst1[:len(sst0)] != sst0:
    problem("the shared texts as read changed")

def strip(recs, sst_ok):
    out = []
    for at, t, b in recs:
        if t in (0x00FC, 0x003C, 0x00FF) and sst_ok:
            continue
        if t == 0x0085:
            b = b[4:]
        out.append((t, b))
    return out
# In the globals, the shared string table and its index go their own way; its CONTINUE records
# are told apart from others by following it.
def globals_kept(recs):
    out, inSst = [], False
    for at, t, b in recs:
        if t == 0x00FC:
            inSst = True
            continue
        if inSst and t in (0x003C, 0x00FF):
            continue
        inSst = False
        out.append((t, b[4:] if t == 0x0085 else b))
    return out
if globals_kept(g0) != globals_kept(g1):
    a, b = globals_kept(g0), globals_kept(g1)
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            problem("globals record %d changed: %04X %s -> %04X %s" % (i, x[0], x[1][:24].hex(), y[0], y[1][:24].hex()))
            break
    if len(a) != len(b):
        problem("globals hold %d records, were %d" % (len(b), len(a)))
if [x[0] for x in sheets0] != [x[0] for x in sheets1]:
    problem("sheets %s became %s" % ([x[0] for x in sheets0], [x[0] for x in sheets1]))

# Where each record of the list's first column now stands.
rowMap = {}
l0, l1 = b0.sheet_by_name(listSheet), b1.sheet_by_name(listSheet)
newRowOf = {}
for r in range(l1.nrows):
    newRowOf.setdefault(str(l1.cell_value(r, 0)), r)
for r in range(l0.nrows):
    key = str(l0.cell_value(r, 0))
    rowMap[r] = newRowOf.get(key, r)
if sorted(rowMap.values()) != list(range(l0.nrows)):
    problem("the rows' first cells do not match one to one")
moved = sum(1 for r in rowMap if rowMap[r] != r)
if (moved > 0) != (sys.argv[5] == "moved"):
    problem("%d rows moved" % moved)

def mapped(r):
    return rowMap.get(r, r)

counts = {"cells": 0, "formulas": 0, "notes": 0, "merges": 0, "links": 0}
for (name0, at0, flags0), (name1, at1, flags1) in zip(sheets0, sheets1):
    if flags0 != flags1:
        problem("the sheet %s changed its visibility or kind" % name0)
    r0, r1 = records(s0, at0), records(s1, at1)
    if not r1 or r1[0][1] != 0x0809:
        problem("the sheet %s does not start where its entry says" % name1)
        continue
    # The index records of the rows' blocks point at them.
    for at, t, b in r1:
        if t == 0x020B:
            for k in range(16 if biff8 else 12, len(b), 4):
                p = u32(b, k)
                if p + 4 > len(s1) or u16(s1, p) != 0x00D7:
                    problem("an INDEX entry of %s does not point at a DBCELL record" % name1)
        if t == 0x00D7 and u32(b, 0) and u16(s1, at - u32(b, 0)) != 0x0208:
            problem("a DBCELL record of %s does not point back at a ROW record" % name1)
    isList = name0 == listSheet
    m = mapped if isList else (lambda r: r)
    c0, c1 = cells_of(r0, sst0), cells_of(r1, sst1)
    for (r, c), v in c0.items():
        if isList and sortFirst <= c <= sortLast:
            continue
        counts["cells"] += 1
        if v[0] == "formula":
            counts["formulas"] += 1
        w = c1.get((m(r), c))
        if w != v:
            problem("%s cell %d,%d (now row %d): %s -> %s" % (name0, r, c, m(r), v, w))
    kept = {(m(r), c) for (r, c) in c0}
    for (r, c) in c1:
        if not (isList and sortFirst <= c <= sortLast) and (r, c) not in kept:
            problem("%s gained cell %d,%d" % (name1, r, c))
    rows0 = {u16(b, 0): b[6:] for at, t, b in r0 if t == 0x0208}
    rows1 = {u16(b, 0): b[6:] for at, t, b in r1 if t == 0x0208}
    for r, v in rows0.items():
        if rows1.get(m(r)) != v:
            problem("%s row %d lost its height or format" % (name0, r))
    def ranges(recs):
        out = []
        for at, t, b in recs:
            if t == 0x00E5:
                for k in range(u16(b, 0)):
                    out.append(struct.unpack_from("<HHHH", b, 2 + 8 * k))
        return out
    merges0 = sorted((m(a), m(b_), c, d) for a, b_, c, d in ranges(r0))
    if merges0 != sorted(ranges(r1)):
        problem("%s merges %s became %s" % (name0, merges0, sorted(ranges(r1))))
    counts["merges"] += len(merges0)
    links0 = sorted((m(u16(b, 0)), m(u16(b, 2)), b[4:]) for at, t, b in r0 if t == 0x01B8)
    links1 = sorted((u16(b, 0), u16(b, 2), b[4:]) for at, t, b in r1 if t == 0x01B8)
    if links0 != links1:
        problem("%s hyperlinks did not follow their rows" % name0)
    counts["links"] += len(links0)
    notes0 = sorted((m(u16(b, 0)), b[2:]) for at, t, b in r0 if t == 0x001C and u16(b, 0) != 0xFFFF)
    notes1 = sorted((u16(b, 0), b[2:]) for at, t, b in r1 if t == 0x001C and u16(b, 0) != 0xFFFF)
    if notes0 != notes1:
        problem("%s notes did not follow their rows" % name0)
    counts["notes"] += len(notes0)
    def others(recs, list_sheet):
        out = []
        for at, t, b in recs:
            if t in SKIPPED and (list_sheet or t in (0x020B, 0x00D7) or t == 0x0006):
                continue
            out.append((t, anchors_masked(b) if t == 0x00EC else b))
        return out
    o0, o1 = others(r0, isList), others(r1, isList)
    if o0 != o1:
        for i, (x, y) in enumerate(zip(o0, o1)):
            if x != y:
                problem("%s record %d changed: %04X %s -> %04X %s" % (name0, i, x[0], x[1][:24].hex(), y[0], y[1][:24].hex()))
                break
        if len(o0) != len(o1):
            problem("%s holds %d other records, was %d" % (name0, len(o1), len(o0)))
for line in problems:
    print(line)
print("kept: %(cells)d cells, %(formulas)d formulas, %(notes)d notes, %(merges)d merges, %(links)d hyperlinks" % counts, file=sys.stderr)
)PY");

// The differences biffCompareScript finds (none: empty), and on standard error what it compared.
std::pair<std::string, std::string> recordDifferences(const QString& written, const QString& prepared, const char* rows)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), biffCompareScript, written, prepared,
                                                        QStringLiteral("Mailing"), QStringLiteral("8-11"),
                                                        QString::fromLatin1(rows)});
    EXPECT_TRUE(python.waitForFinished(60000));
    return {python.readAllStandardOutput().toStdString(), python.readAllStandardError().trimmed().toStdString()};
}

// The workbook as the office computes it, described by record as describeScript describes it.
std::string computedRecords(Office& office, const QString& book, const QString& computed)
{
    const QMap<QString, QString> made = office.convert(
        {{book, QString(), {}, computed, QStringLiteral("Calc MS Excel 2007 XML"), {}}});
    EXPECT_EQ(made.value(computed).toStdString(), "stored") << book.toStdString();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), describeScript, computed, computed});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput().toStdString();
}

// Runs a Python script that writes a workbook; false (with a failure) when it fails.
bool runPython(const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

const QString spreadsheetConverter = QStringLiteral("/usr/bin/ssconvert");

// Conditional formats and a validation over whole columns of records (formulaListScript's extra
// lines): each record evaluates them for itself, so they stay as they are when the rows move.
const QString wholeColumnRules = QStringLiteral(R"PY(
from openpyxl.formatting.rule import CellIsRule, FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
red = PatternFill(start_color="FFC7CE", end_color="FFC7CE", fill_type="solid")
ws.conditional_formatting.add("M2:M%d" % last, CellIsRule(operator="greaterThan", formula=["30000"], fill=red))
ws.conditional_formatting.add("A2:H%d" % last, FormulaRule(formula=["$G2>20000"], fill=red))
dv = DataValidation(type="whole", operator="greaterThan", formula1="0")
ws.add_data_validation(dv)
dv.add("G2:G%d" % last)
)PY");

} // namespace

TEST_F(OfficeRoundTrip, XlsWorkbooksWithFormulasNotesLinksAndMergesMoveTheirRowsAndComputeWhatTheyComputedBefore)
{
    if (!QFile::exists(spreadsheetConverter))
        GTEST_SKIP() << "gnumeric's ssconvert, which writes Excel 5.0/95 workbooks, is not installed";
    Office office(path(QStringLiteral("office")));
    const QString csv = path(QStringLiteral("mailing.csv"));
    testsupport::writeFile(csv, commaList(plainHeading));
    // The list with formulas as openpyxl writes it, with conditional formats and a validation over
    // whole columns of records, saved as Excel 97 by the office and as Excel 5.0/95 by another
    // spreadsheet program (this office only reads that format); and as xlwt writes it.
    const QString made = path(QStringLiteral("formulas.xlsx")), plain = path(QStringLiteral("plain.xlsx"));
    ASSERT_TRUE(runPython({QStringLiteral("-c"), formulaListScript, csv, made, wholeColumnRules}));
    // (Excel 5.0/95 had no conditional formats or validations.)
    ASSERT_TRUE(runPython({QStringLiteral("-c"), formulaListScript, csv, plain}));
    const QString office97 = path(QStringLiteral("office97.xls")), old = path(QStringLiteral("excel95.xls"));
    ASSERT_EQ(office.convert({{made, QStringLiteral("Calc MS Excel 2007 XML"), {}, office97, QStringLiteral("MS Excel 97"), {}}})
                  .value(office97)
                  .toStdString(),
              "stored");
    {
        QProcess convert;
        convert.setProcessEnvironment(testsupport::programEnvironment(path(QStringLiteral("office"))));
        convert.start(spreadsheetConverter, {QStringLiteral("-T"), QStringLiteral("Gnumeric_Excel:excel_biff7"), plain, old});
        ASSERT_TRUE(convert.waitForFinished(120000));
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(runPython({QStringLiteral("-c"), xlwtFormulaListScript, csv, path(QStringLiteral("xlwt.xls"))}));

    const struct {
        const char* name;
        const char* answers; // an Excel 5.0/95 workbook is warned of first
        const char* kept;    // what the record lister compared
    } cases[] = {
        {"office97.xls", "Yes\nOK\nNo\n", "kept: 452 cells, 149 formulas, 3 notes, 1 merges, 2 hyperlinks"},
        {"excel95.xls", "OK\nYes\nOK\nNo\n", "kept: 419 cells, 149 formulas, 3 notes, 1 merges, 0 hyperlinks"},
        {"xlwt.xls", "Yes\nOK\nNo\n", "kept: 448 cells, 149 formulas, 0 notes, 1 merges, 0 hyperlinks"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        const ProgramRun run = prepare(path(name), name, c.answers, {QStringLiteral("NOSTOP"), QStringLiteral("Mailing")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
        EXPECT_TRUE(run.log.contains("\tZelmoro has sorted and added tracking numbers to the worksheet named"
                                     " \"Mailing\", in the file named \"" + name.toUtf8() + "\", and is now ready to print "
                                     "your shipping labels.\\n\\nIf you want"))
            << run.log.toStdString();
        const QString prepared = path(QStringLiteral("prepared-") + name);
        EXPECT_NE(exceltest::sheetRows(prepared, QStringLiteral("Mailing")).value(1).section(u'|', 0, 0).toStdString(),
                  "Ann Lee");

        // Record by record, only the sort cells, the rows' places and what names them changed.
        const auto [differences, compared] = recordDifferences(path(name), prepared, "moved");
        EXPECT_EQ(differences, "");
        EXPECT_EQ(compared, c.kept);

        // Computed anew by the office, every record computes what it computed before.
        const std::string was = computedRecords(office, path(name), path(QStringLiteral("before-") + name + QStringLiteral(".xlsx")));
        EXPECT_NE(was.find("Bob Ray|Ray & Sons|5 Main St|Houston|TX|77019-1234|10470|"), std::string::npos) << was;
        EXPECT_NE(was.find("|20940|Bob-77019-1234|"), std::string::npos) << was;
        EXPECT_NE(was.find("summary ['José Núñez 10460', '512266', '31471', "), std::string::npos) << was;
        EXPECT_EQ(computedRecords(office, prepared, path(QStringLiteral("after-") + name + QStringLiteral(".xlsx"))), was);
    }
}

TEST_F(OfficeRoundTrip, AnXlsWorkbookWhoseRowsCannotFollowKeepsThemInListOrderAndSaysWhy)
{
    Office office(path(QStringLiteral("office")));
    const QString csv = path(QStringLiteral("mailing.csv"));
    testsupport::writeFile(csv, commaList(plainHeading));
    const struct {
        const char* name;
        const char* python;
        const char* because;
    } cases[] = {
        {"partial.xls", "s['A4'] = '=SUM(Mailing!G3:G10)'",
         "the formula in cell A4 of the worksheet \"Summary\" refers to some of the rows being sorted but not to all of them"},
        {"merged.xls", "ws.merge_cells('T21:T23')", "cells T21:T23 are merged across rows being sorted"},
        {"array.xls", "ws['T5'] = '=G5:G6*2'\nws.formula_attributes['T5'] = {'t': 'array', 'ref': 'T5:T6'}",
         "the worksheet \"Mailing\" holds an array formula on the rows being sorted"},
        {"format.xls",
         "from openpyxl.formatting.rule import CellIsRule\nfrom openpyxl.styles import PatternFill\n"
         "ws.conditional_formatting.add('M3:M10', CellIsRule(operator='greaterThan', formula=['30000'], "
         "fill=PatternFill(start_color='FFC7CE', end_color='FFC7CE', fill_type='solid')))",
         "the conditional format of cells M3:M10 refers to some of the rows being sorted but not to all of them"},
        {"chart.xls",
         "from openpyxl.chart import BarChart, Reference\nchart = BarChart()\n"
         "chart.add_data(Reference(ws, min_col=7, min_row=1, max_row=last), titles_from_data=True)\nws.add_chart(chart, 'T3')",
         "a picture or chart lies on the rows being sorted"},
    };
    std::vector<Conversion> conversions;
    for (const auto& c : cases) {
        const QString xlsx = path(QString::fromLatin1(c.name) + QStringLiteral("x"));
        ASSERT_TRUE(runPython({QStringLiteral("-c"), formulaListScript, csv, xlsx, QString::fromUtf8(c.python)}));
        conversions.push_back({xlsx, QStringLiteral("Calc MS Excel 2007 XML"), {}, path(QString::fromLatin1(c.name)),
                               QStringLiteral("MS Excel 97"), {}});
    }
    const QMap<QString, QString> made = office.convert(conversions);
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(made.value(path(name)).toStdString(), "stored");
        const ProgramRun run = prepare(path(name), name, "Yes\nOK\nNo\n", {QStringLiteral("NOSTOP"), QStringLiteral("Mailing")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << run.log.toStdString();
        EXPECT_TRUE(run.log.contains(
            "\tZelmoro has saved your sorting information and tracking numbers in the worksheet named \"Mailing\", in the "
            "file named \"" + name.toUtf8() + "\", and is now ready to print your shipping labels.\\n\\nThe rows were left in "
            "their list order, as " + QByteArray(c.because) + ". Sort the worksheet by its sequence column to put them in "
            "mailing order.\\n\\nIf you want to print your labels now, click Yes."))
            << run.log.toStdString();
        // The records keep their rows and every other record of the workbook, with their sort values.
        const auto [differences, compared] = recordDifferences(path(name), path(QStringLiteral("prepared-") + name), "stayed");
        EXPECT_EQ(differences, "") << compared;
        const QStringList after = exceltest::sheetRows(path(QStringLiteral("prepared-") + name), QStringLiteral("Mailing"));
        EXPECT_TRUE(after.value(1).startsWith(QStringLiteral("Ann Lee|"))) << after.value(1).toStdString();
        EXPECT_TRUE(after.value(1).section(u'|', 10, 10).startsWith(QStringLiteral("SEQUENCE"))) << after.value(1).toStdString();
    }
}
