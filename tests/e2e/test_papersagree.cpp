// The money of a mailing agrees on the three papers a clerk compares: the instructions' total to
// enter on the form, the postage statement's total and the manifest's postage plus extra-service
// fees. Each mailing of the table is prepared by the real program from the sample list; the papers
// are read back from the printed PDFs and the manifest file.
#include "programhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

using Setting = std::pair<int, const char*>;  // line number, value

struct Mailing {
    const char* what;
    std::initializer_list<Setting> mailtype;  // 1 class, 2 price category, 3 size, 5 ounces, 8 irregular
    const char* entry;                        // mailer line 4: 0 local, 1 SCF, 2 NDC
    const char* payment;                      // statement line 6
    std::initializer_list<Setting> extras;    // the services ticked ("t") and the values
    const char* statementPart;                // the instructions' part ("" for Bound Printed Matter: no total)
};

// Every class, entry and payment kind, and the service combinations the extra services rules allow.
const Mailing mailings[] = {
    {"Marketing Parcels 3 oz, SCF, imprint, tracking", {{1, "0"}, {2, "0"}, {3, "3"}, {5, "3.0000"}}, "1", "imprint",
     {{1, "t"}}, "G"},
    {"nonprofit Marketing Parcels 8 oz, NDC, meter, tracking", {{1, "0"}, {2, "1"}, {3, "3"}, {5, "8.0000"}}, "2",
     "meter", {{1, "t"}}, "G"},
    {"Marketing Parcels 6 oz, local, precancelled stamps", {{1, "0"}, {2, "0"}, {3, "3"}, {5, "6.0000"}}, "0",
     "precancel", {}, "G"},
    {"irregular Marketing parcels 5 oz, insurance over $500 with restricted delivery",
     {{1, "0"}, {2, "1"}, {3, "4"}, {5, "5.0000"}, {8, "1"}}, "1", "imprint", {{3, "t"}, {7, "t"}, {11, "650.00"}}, "J"},
    {"irregular Marketing parcels 3 oz, tracking", {{1, "0"}, {2, "1"}, {3, "4"}, {5, "3.0000"}, {8, "1"}}, "1",
     "imprint", {{1, "t"}}, "J"},
    {"machinable Marketing parcels 8 oz, tracking, insurance and merchandise receipt",
     {{1, "0"}, {2, "1"}, {3, "4"}, {5, "8.0000"}, {8, "0"}}, "2", "meter",
     {{1, "t"}, {2, "t"}, {8, "t"}, {11, "120.00"}}, "I"},
    {"First-Class 6 oz, certified mail with restricted delivery", {{1, "1"}, {3, "4"}, {5, "6.0000"}, {8, "0"}}, "1",
     "imprint", {{5, "t"}, {7, "t"}}, "C"},
    {"First-Class irregular 10 oz, registered mail and signature with restricted delivery",
     {{1, "1"}, {3, "4"}, {5, "10.0000"}, {8, "1"}}, "1", "meter", {{4, "t"}, {6, "t"}, {7, "t"}, {12, "1500.00"}},
     "C"},
    {"First-Class 3 oz, insurance, signature with restricted delivery, return receipt",
     {{1, "1"}, {3, "4"}, {5, "3.0000"}, {8, "0"}}, "0", "imprint",
     {{2, "t"}, {4, "t"}, {7, "t"}, {9, "t"}, {11, "100.00"}}, "C"},
    {"First-Class 12 oz, insurance over $500 with restricted delivery, return receipt",
     {{1, "1"}, {3, "4"}, {5, "12.0000"}, {8, "0"}}, "1", "meter", {{3, "t"}, {7, "t"}, {9, "t"}, {11, "800.00"}}, "C"},
    {"First-Class 4 oz, certified mail with both return receipts", {{1, "1"}, {3, "4"}, {5, "4.0000"}, {8, "0"}}, "2",
     "imprint", {{5, "t"}, {9, "t"}, {10, "t"}}, "C"},
    {"First-Class 2 oz, tracking", {{1, "1"}, {3, "4"}, {5, "2.0000"}, {8, "0"}}, "1", "imprint", {{1, "t"}}, "C"},
    {"Lightweight 9 oz, insurance over $500 with restricted delivery, return receipt",
     {{1, "4"}, {3, "4"}, {5, "9.0000"}, {8, "0"}}, "1", "imprint", {{3, "t"}, {7, "t"}, {9, "t"}, {11, "650.00"}},
     "E"},
    {"Lightweight irregular 4 oz, NDC, signature with restricted delivery, return receipt",
     {{1, "4"}, {3, "4"}, {5, "4.0000"}, {8, "1"}}, "2", "imprint", {{4, "t"}, {7, "t"}, {9, "t"}}, "E"},
    {"Lightweight irregular 15.5 oz, local, insurance and signature with restricted delivery",
     {{1, "4"}, {3, "4"}, {5, "15.5000"}, {8, "1"}}, "0", "imprint", {{2, "t"}, {4, "t"}, {7, "t"}, {11, "300.00"}},
     "E"},
    {"Lightweight 8 oz, insurance over $500, signature and restricted delivery",
     {{1, "4"}, {3, "4"}, {5, "8.0000"}, {8, "1"}}, "1", "imprint",
     {{3, "t"}, {4, "t"}, {7, "t"}, {11, "600.01"}}, "E"},
    {"Lightweight 1 oz, tracking", {{1, "4"}, {3, "4"}, {5, "1.0000"}, {8, "0"}}, "1", "imprint", {{1, "t"}}, "E"},
    {"Bound Printed Matter 20 oz, signature with restricted delivery, return receipt",
     {{1, "3"}, {3, "4"}, {5, "20.0000"}, {8, "0"}}, "1", "imprint", {{4, "t"}, {7, "t"}, {9, "t"}}, ""},
    {"Bound Printed Matter irregular 40 oz, NDC, insurance over $500 with restricted delivery",
     {{1, "3"}, {3, "4"}, {5, "40.0000"}, {8, "1"}}, "2", "imprint", {{3, "t"}, {7, "t"}, {11, "2000.00"}}, ""},
    {"Bound Printed Matter 16 oz, merchandise return receipt", {{1, "3"}, {3, "4"}, {5, "16.0000"}, {8, "0"}}, "1",
     "imprint", {{8, "t"}}, ""},
};

// "$1,234.5678" as a whole number of cents, halves up.
qint64 cents(QString amount)
{
    amount.remove(u'$').remove(u',');
    const qsizetype point = amount.indexOf(u'.');
    const QString decimals = (point < 0 ? QString() : amount.mid(point + 1)).leftJustified(4, u'0');
    const qint64 tenThousandths = amount.left(point < 0 ? amount.size() : point).toLongLong() * 10000 + decimals.left(4).toLongLong();
    return (tenThousandths + 50) / 100;
}

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PapersAgree, InstructionsStatementAndManifestChargeTheSameMoney)
{
    e2e::ProgramHome program;
    program.setSetting("mailer.dat", 6, "123456");
    program.setSetting("statement.dat", 8, "correct");
    const QString list = program.documents() + QStringLiteral("sample-mailing.csv");
    for (const Mailing& m : mailings) {
        SCOPED_TRACE(m.what);
        // The settings of this mailing, everything else at its default.
        for (int n = 1; n <= 10; ++n)
            program.setSetting("extras.dat", n, "f");
        program.setSetting("extras.dat", 11, "");
        program.setSetting("extras.dat", 12, "");
        for (const Setting& s : m.extras)
            program.setSetting("extras.dat", s.first, s.second);
        program.setSetting("mailtype.dat", 2, "0");
        program.setSetting("mailtype.dat", 8, "0");
        for (const Setting& s : m.mailtype)
            program.setSetting("mailtype.dat", s.first, s.second);
        program.setSetting("mailer.dat", 4, m.entry);
        program.setSetting("statement.dat", 6, m.payment);
        for (const QString& old : QDir(program.documents()).entryList({QStringLiteral("Zelmoro *.pdf")}, QDir::Files))
            QFile::remove(program.documents() + old);
        QFile::remove(list);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELMORO_BIN_DIR "/../share/zelmoro/sample-mailing.csv"), list));

        QProcess run;
        // Yes lets each mailing replace the one before, whose manifest was not sent.
        program.prepare(run, program.replacingAnswers() + "OK\n");
        run.start(e2e::ProgramHome::program(), {list, QStringLiteral("NOWARN")});
        ASSERT_TRUE(run.waitForFinished(300000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

        const auto printed = [&](const char* name) {
            const QStringList found =
                QDir(program.documents()).entryList({QLatin1String(name) + QStringLiteral("*.pdf")}, QDir::Files);
            EXPECT_EQ(found.size(), 1) << name;
            return found.isEmpty() ? QString() : pdfText(program.documents() + found[0]);
        };
        // The statement's total: the first amount of page 1 in whole cents (its subtotal).
        const QString statement = printed("Zelmoro Postage Statement");
        const QRegularExpressionMatch total =
            QRegularExpression(QStringLiteral(R"(\$[\d,]+\.\d\d(?!\d))")).match(statement.section(u'\f', 0, 0));
        ASSERT_TRUE(total.hasMatch()) << statement.toStdString();
        const qint64 statementCents = cents(total.captured(0));

        // The instructions' total to enter on the form: the subtotal with extra services, or the part
        // total rounded to cents.
        if (*m.statementPart) {
            const QString instructions = printed("Zelmoro Mail Preparation Instructions");
            QRegularExpressionMatch front = QRegularExpression(QStringLiteral(R"(Enter on front of form:\s*(\$[\d,.]+)\*\*)"))
                                                .match(instructions);
            if (!front.hasMatch())
                front = QRegularExpression(QStringLiteral(R"(Part %1 Total:\s*(\$[\d,.]+))").arg(QLatin1String(m.statementPart)))
                            .match(instructions);
            ASSERT_TRUE(front.hasMatch()) << instructions.toStdString();
            EXPECT_EQ(cents(front.captured(1)), statementCents) << front.captured(1).toStdString() << " on the instructions, "
                                                                << total.captured(0).toStdString() << " on the statement";
        }

        // The manifest: each piece's postage in tenths of a cent, rounded up, and its five fees in cents.
        const QList<QByteArray> records =
            testsupport::readFile(program.support() + QStringLiteral("ssfFile.manifest")).split('\n');
        qint64 tenths = 0;
        qint64 pieces = 0;
        for (const QByteArray& r : records) {
            if (!r.startsWith("D1"))
                continue;
            ASSERT_EQ(r.size(), 888);
            ++pieces;
            tenths += r.mid(317, 7).toLongLong();
            for (int j = 0; j < 5; ++j)
                tenths += 10 * r.mid(401 + 9 * j, 6).toLongLong();
        }
        ASSERT_GT(pieces, 300);
        // No less than the statement, and no more than a tenth of a cent a piece above it (each
        // within half a cent of the statement's rounding to cents).
        EXPECT_GE(tenths, statementCents * 10 - 5) << "manifest " << tenths << " tenths of a cent, statement "
                                                    << total.captured(0).toStdString();
        EXPECT_LE(tenths, statementCents * 10 + pieces + 5) << "manifest " << tenths << " tenths of a cent, statement "
                                                             << total.captured(0).toStdString();
    }
}
