// A mailing whose texts are in scripts no installed font covers is saved as PDF whole: the list's
// file name on the instructions' "File:" line, a rejected record's ZIP text in the reject listing
// and the permit holder's company on the statement each print as the boxes Qt draws for them, and
// each reads back from the file as it was typed.
#include "programhome.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Mailing {
    const char* script;
    const char16_t* listName;   // the list's file name, without ".csv"
    const char16_t* zipText;    // the ZIP of the record the job rejects
    const char16_t* company;    // the permit holder's name
};

// The eight scripts, each in one of the three places at least once.
const Mailing mailings[] = {
    {"Devanagari, Bengali, Tamil", u"डाक सूची", u"7700২ বাংলা", u"தமிழ் அஞ்சல்"},
    {"Gujarati, Gurmukhi, Kannada", u"ગુજરાતી યાદી", u"ਪੰਜਾਬੀ 77002", u"ಕನ್ನಡ ಅಂಚೆ"},
    {"Sinhala, Khmer, Devanagari", u"සිංහල ලැයිස්තුව", u"ខ្មែរ", u"हिन्दी डाक सेवा"},
};

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The one PDF of the documents folder whose name begins with name.
QString printed(const QString& folder, const char* name)
{
    const QStringList found = QDir(folder).entryList({QLatin1String(name) + QStringLiteral("*.pdf")}, QDir::Files);
    EXPECT_EQ(found.size(), 1) << name;
    return found.isEmpty() ? QString() : folder + found[0];
}

} // namespace

TEST(UncoveredScripts, AMailingInScriptsNoFontCoversIsSavedAsPdfWhole)
{
    e2e::ProgramHome program;
    program.houstonMailing();
    for (const Mailing& m : mailings) {
        SCOPED_TRACE(m.script);
        const QString company = QString::fromUtf16(m.company);
        const QString zip = QString::fromUtf16(m.zipText);
        program.setSetting("statement.dat", 1, company.toUtf8().constData());
        for (const QString& old : QDir(program.documents()).entryList({QStringLiteral("*")}, QDir::Files))
            QFile::remove(program.documents() + old);
        const QString listName = QString::fromUtf16(m.listName) + QStringLiteral(".csv");
        testsupport::writeFile(program.documents() + listName,
                               "NAME,ADDRESS,CITY,STATE,ZIP\n"
                               "AL COLE,2 MAIN ST,HOUSTON,TX,77002\n"
                               "BO DEE,3 MAIN ST,HOUSTON,TX,77002\n"
                               "CY EVE,4 MAIN ST,HOUSTON,TX,"
                                   + zip.toUtf8()
                                   + "\n"
                                     "DI FAY,5 MAIN ST,HOUSTON,TX,77005\n");

        QProcess job;
        // Print every paper, set the labels' paper and leave the upload for later.
        program.prepare(job, program.replacingAnswers() + "OK\nOK\nOK\nOK\nNo\n");
        job.start(e2e::ProgramHome::program(), {program.documents() + listName, QStringLiteral("NOWARN")});
        ASSERT_TRUE(job.waitForFinished(300000));
        ASSERT_EQ(job.exitStatus(), QProcess::NormalExit) << job.readAllStandardError().toStdString();
        ASSERT_EQ(job.exitCode(), 0) << job.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(job.readAllStandardOutput()).contains(QStringLiteral("rejected:         1\n")));

        const QString instructions = printed(program.documents(), "Zelmoro Mail Preparation Instructions");
        const QString statement = printed(program.documents(), "Zelmoro Postage Statement");
        const QString labels = printed(program.documents(), "Zelmoro Shipping Labels");
        for (const QString& pdf : {instructions, statement, labels}) {
            int status = -1;
            const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &status);
            EXPECT_EQ(status, 0) << pdf.toStdString() << "\n" << check.toStdString();
        }
        const QStringList lines = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), instructions, QStringLiteral("-")})
                                      .split(u'\n');
        EXPECT_TRUE(lines.contains(QRegularExpression(QStringLiteral("^\\s+File: %1$").arg(QRegularExpression::escape(listName)))))
            << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(QRegularExpression(
            QStringLiteral("^\\s*\\d+\\s+%1\\s+rejected\\s+Zip code is too long or too short\\.$").arg(QRegularExpression::escape(zip)))))
            << lines.join(u'\n').toStdString();
        const QString statementText = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), statement, QStringLiteral("-")});
        EXPECT_TRUE(statementText.contains(QRegularExpression(QStringLiteral("^\\s*%1\\s{2,}Mailing agent")
                                                                  .arg(QRegularExpression::escape(company)),
                                                              QRegularExpression::MultilineOption)))
            << statementText.toStdString();
    }
}
