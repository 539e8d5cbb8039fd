// A list holding fields far longer than any label line, prepared by the zelmoro program itself as
// a command line prepares it: the mailing completes, its labels are printed to PDF, and each long
// field reads back cut at the label's edge as an ordinary long field of the same start is.
#include "programhome.h"

#include <QDir>
#include <QProcess>

namespace {

QByteArray repeatedTo(const QByteArray& words, qsizetype size)
{
    return words.repeated(size / words.size() + 1).left(size);
}

// The text in one label's place (1 to 4) on the first sheet of the labels' PDF.
QString labelText(const QString& pdf, int position)
{
    const int x = position == 1 || position == 3 ? 19 : 309;
    const int y = position <= 2 ? 73 : 508;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                          QStringLiteral("-x"), QString::number(x), QStringLiteral("-y"), QString::number(y),
                                          QStringLiteral("-W"), QStringLiteral("286"), QStringLiteral("-H"), QStringLiteral("430"),
                                          QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The line of a label's text that holds the start, trimmed; empty when none does.
QString lineWith(const QString& label, const QString& start)
{
    for (const QString& line : label.split(u'\n'))
        if (line.contains(start))
            return line.trimmed();
    return {};
}

} // namespace

TEST(LongFields, AFiftyThousandCharacterNameAndATwoMegabyteAddressPrintTheirLabelsCutAsOrdinaryOnes)
{
    e2e::ProgramHome program;
    program.houstonMailing();
    const QByteArray name = "ALEXANDRA ";
    const QByteArray street = "1234 NORTHWEST MAIN STREET ";
    // The same starts in an ordinary long record and in one of a 50,000-character first name and
    // a 2 MB address line, among ordinary records.
    const QByteArray list = "FIRST NAME,LAST NAME,ADDRESS,CITY,STATE,ZIP\n"
                            "ANN,LEE,1 MAIN ST,HOUSTON,TX,77002\n"
                            + repeatedTo(name, 150) + ",SMITH," + repeatedTo(street, 150) + ",HOUSTON,TX,77002\n"
                            + repeatedTo(name, 50000) + ",SMITH," + repeatedTo(street, 2 << 20) + ",HOUSTON,TX,77002\n"
                            "BOB,RAY,2 MAIN ST,HOUSTON,TX,77002\n";
    const QString path = program.documents() + QStringLiteral("long.csv");
    testsupport::writeFile(path, list);

    QProcess job;
    // The reports' print dialog, the labels' print dialog, the legal-paper message, the page setup.
    program.prepare(job, program.replacingAnswers() + "OK\nOK\nOK\nOK\n");
    job.start(e2e::ProgramHome::program(), {path, QStringLiteral("NOWARN")});
    ASSERT_TRUE(job.waitForFinished(600000));
    const QString out = QString::fromUtf8(job.readAllStandardOutput());
    const QString messages = QString::fromUtf8(testsupport::readFile(program.log()));
    ASSERT_EQ(job.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(job.exitCode(), 0) << job.readAllStandardError().toStdString() << messages.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("  pieces read:      4\n"))) << out.toStdString();

    // The list is written back with its long fields whole.
    const QByteArray written = testsupport::readFile(path);
    const QByteArray longRecord = "\"" + repeatedTo(name, 50000) + "\",\"SMITH\",\"" + repeatedTo(street, 2 << 20) + "\",";
    EXPECT_TRUE(written.contains(longRecord)) << written.left(300).toStdString();

    const QStringList pdfs = QDir(program.documents()).entryList({QStringLiteral("Zelmoro Shipping Labels *.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1) << messages.toStdString();
    const QString pdf = program.documents() + pdfs[0];
    EXPECT_TRUE(out.contains(QStringLiteral("  printed:          ") + pdf + u'\n')) << out.toStdString();

    // The two SMITH labels, in whichever places the sort gave them, carry the same cut lines.
    QStringList names, streets;
    for (int position = 1; position <= 4; ++position) {
        const QString label = labelText(pdf, position);
        const QString nameLine = lineWith(label, QStringLiteral("ALEXANDRA"));
        if (nameLine.isEmpty())
            continue;
        names << nameLine;
        streets << lineWith(label, QStringLiteral("1234 NORTHWEST"));
    }
    ASSERT_EQ(names.size(), 2) << names.join(u'\n').toStdString();
    EXPECT_EQ(names[0], names[1]);
    EXPECT_EQ(streets[0], streets[1]);
    // Cut to a start of the field, the last name kept after it.
    EXPECT_TRUE(names[0].endsWith(QStringLiteral(" SMITH"))) << names[0].toStdString();
    const QString firstName = names[0].chopped(6);
    EXPECT_GT(firstName.size(), 9);
    EXPECT_TRUE(QString::fromLatin1(repeatedTo(name, 150)).startsWith(firstName)) << firstName.toStdString();
    EXPECT_GT(streets[0].size(), 9);
    EXPECT_LT(streets[0].size(), 150);
    EXPECT_TRUE(QString::fromLatin1(repeatedTo(street, 150)).startsWith(streets[0])) << streets[0].toStdString();
}
