// The three papers of a mailing agree at every weight where a price changes: the light and heavy
// sides of the 3.3-ounce boundary, each ounce step, the half-pound steps and the one-pound minimum
// of Bound Printed Matter, the top of each table; for every class and kind, commercial and
// nonprofit, machinable and irregular, across the entries and payments each class allows. Each
// mailing is prepared by the real program from the sample list; the instructions and the postage
// statement are read back from their printed PDFs to the last printed digit, the manifest from its
// records. A new weight to try is one line of the table.
#include "programhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

struct Sweep {
    const char* what;
    const char* mailClass;  // mailtype line 1: 0 Marketing Mail, 1 First-Class, 3 Bound Printed Matter, 4 Lightweight
    const char* nonprofit;  // line 2
    const char* size;       // line 3: 3 Marketing Parcels, 4 other
    const char* irregular;  // line 8
    const char* ounces;     // line 5
    const char* entry;      // mailer line 4: 0 local, 1 SCF, 2 NDC
    const char* payment;    // statement line 6
    // The price the instructions print on the mixed NDC line (First-Class: the single-piece line),
    // from the price tables by hand; empty for Bound Printed Matter, whose instructions have no lines.
    const char* mixedNdcPrice;
    int records = 0;  // records of the sample list to mail; 0 all of them (325 valid pieces)
};

// clang-format off
const Sweep sweeps[] = {
    // Marketing Parcels, commercial: light up to 3.3 oz, piece plus pound price above.
    {"Marketing Parcels 0.1 oz",            "0", "0", "3", "0", "0.1",     "2", "imprint", "1.577"},
    {"Marketing Parcels 1 oz",              "0", "0", "3", "0", "1.0000",  "1", "meter",   "1.577"},
    {"Marketing Parcels 2 oz",              "0", "0", "3", "0", "2",       "0", "precancel", "1.577"},
    {"Marketing Parcels 3.3 oz",            "0", "0", "3", "0", "3.3",     "2", "imprint", "1.577"},
    {"Marketing Parcels 3.3001 oz",         "0", "0", "3", "0", "3.3001",  "2", "imprint", "1.340"},
    {"Marketing Parcels 3.3001 oz meter",   "0", "0", "3", "0", "3.3001",  "1", "meter",   "1.578"},
    {"Marketing Parcels 3.4 oz",            "0", "0", "3", "0", "3.4",     "0", "precancel", "1.585"},
    {"Marketing Parcels 8.7 oz",            "0", "0", "3", "0", "8.7",     "1", "imprint", "1.340"},
    {"Marketing Parcels 15.99 oz",          "0", "0", "3", "0", "15.99",   "2", "meter",   "2.490"},
    // Marketing Parcels, nonprofit.
    {"nonprofit Marketing Parcels 1 oz",    "0", "1", "3", "0", "1",       "2", "imprint", "1.440"},
    {"nonprofit Marketing Parcels 2 oz",    "0", "1", "3", "0", "2.0000",  "2", "meter",   "1.440"},
    {"nonprofit Marketing Parcels 3.3 oz",  "0", "1", "3", "0", "3.3",     "1", "meter",   "1.440"},
    {"nonprofit Marketing Parcels 3.3001",  "0", "1", "3", "0", "3.3001",  "1", "imprint", "1.246"},
    {"nonprofit Marketing Parcels 11.3 oz", "0", "1", "3", "0", "11.3",    "0", "meter",   "1.911"},
    // Irregular parcels: nonprofit only.
    {"irregular 1 oz",                      "0", "1", "4", "1", "1",       "2", "imprint", "1.637"},
    {"irregular 2 oz",                      "0", "1", "4", "1", "2",       "1", "meter",   "1.637"},
    {"irregular 3.3 oz",                    "0", "1", "4", "1", "3.3",     "1", "imprint", "1.637"},
    {"irregular 3.3001 oz",                 "0", "1", "4", "1", "3.3001",  "2", "imprint", "1.419"},
    {"irregular 3.3001 oz meter",           "0", "1", "4", "1", "3.3001",  "2", "meter",   "1.638"},
    {"irregular 6.1 oz",                    "0", "1", "4", "1", "6.1",     "0", "imprint", "1.419"},
    {"irregular 15.99 oz",                  "0", "1", "4", "1", "15.99",   "1", "meter",   "2.476"},
    // Machinable parcels: the piece and pound prices of their own row at every weight.
    {"machinable 0.1 oz",                   "0", "1", "4", "0", "0.1",     "2", "meter",   "1.315"},
    {"machinable 1 oz",                     "0", "1", "4", "0", "1",       "2", "imprint", "1.308"},
    {"machinable 1 oz meter",               "0", "0", "4", "0", "1",       "2", "meter",   "1.375"},
    {"machinable 2 oz",                     "0", "1", "4", "0", "2",       "1", "imprint", "1.308"},
    {"machinable 3.3 oz",                   "0", "1", "4", "0", "3.3",     "1", "meter",   "1.527"},
    {"machinable 3.3001 oz",                "0", "0", "4", "0", "3.3001",  "2", "precancel", "1.527"},
    {"machinable 9.9 oz",                   "0", "1", "4", "0", "9.9",     "0", "imprint", "1.308"},
    {"machinable 15.99 oz",                 "0", "1", "4", "0", "15.99",   "2", "meter",   "2.365"},
    // First-Class Package Service: a price per whole ounce, the irregular surcharge on top.
    {"First-Class 0.5 oz",                  "1", "0", "4", "0", "0.5",     "1", "imprint", "2.66"},
    {"First-Class 4 oz",                    "1", "0", "4", "0", "4",       "2", "meter",   "2.66"},
    {"First-Class 4.01 oz",                 "1", "0", "4", "1", "4.01",    "0", "imprint", "2.79"},
    {"First-Class 12.5 oz irregular",       "1", "0", "4", "1", "12.5",    "1", "meter",   "4.10"},
    {"First-Class 15.99 oz",                "1", "0", "4", "0", "15.99",   "1", "imprint", "4.94"},
    // Parcel Select Lightweight: a price per whole ounce, level and entry.
    {"Lightweight 1 oz",                    "4", "0", "4", "0", "1",       "2", "imprint", "3.22"},
    {"Lightweight 4 oz",                    "4", "0", "4", "1", "4",       "1", "imprint", "3.22"},
    {"Lightweight 4.01 oz",                 "4", "0", "4", "1", "4.01",    "1", "meter",   "3.40"},
    {"Lightweight 8.5 oz machinable",       "4", "0", "4", "0", "8.5",     "0", "imprint", "3.88"},
    {"Lightweight 15.99 oz",                "4", "0", "4", "1", "15.99",   "2", "imprint", "4.72"},
    // Bound Printed Matter, presorted (more than 299 pieces): at least one pound is charged.
    {"Bound Printed Matter 8 oz presorted", "3", "0", "4", "0", "8",       "1", "imprint", ""},
    {"Bound Printed Matter 16 oz",          "3", "0", "4", "0", "16",      "2", "imprint", ""},
    {"Bound Printed Matter 16.01 oz",       "3", "0", "4", "1", "16.01",   "0", "meter",   ""},
    {"Bound Printed Matter 15 lb",          "3", "0", "4", "0", "240",     "2", "imprint", ""},
    // Not presorted (fewer than 300 pieces): the half-pound steps up to 5 lb, whole pounds above.
    {"Bound Printed Matter 1 lb, 150 pieces",    "3", "0", "4", "0", "16",    "0", "imprint", "", 150},
    {"Bound Printed Matter 1.5 lb, 150 pieces",  "3", "0", "4", "0", "24",    "0", "imprint", "", 150},
    {"Bound Printed Matter 24.01 oz, 150",       "3", "0", "4", "0", "24.01", "0", "meter",   "", 150},
    {"Bound Printed Matter 5 lb, 150 pieces",    "3", "0", "4", "1", "80",    "0", "imprint", "", 150},
    {"Bound Printed Matter 80.01 oz, 150",       "3", "0", "4", "1", "80.01", "0", "imprint", "", 150},
    {"Bound Printed Matter 15 lb, 150 pieces",   "3", "0", "4", "0", "240",   "0", "imprint", "", 150},
};
// clang-format on

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A printed amount as its digits: "$1,234.5670" and "1234.5670" alike, ".912" and "0.912" alike;
// every printed decimal is kept, so amounts agree only to the last printed digit.
QString digits(QString text)
{
    text.remove(u'$').remove(u',');
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return text;
}

bool isAmount(const QString& word)
{
    static const QRegularExpression amount(QStringLiteral(R"(^\$?[\d,]*\.?\d+$)"));
    return amount.match(word).hasMatch();
}

// A line of the instructions' postage table with the line under it that adds its pounds.
struct InstructionsLine {
    QString entry;    // None, DNDC, DSCF; empty for First-Class
    QString label;    // NDC, Mixed NDC, 5-digit, SCF, Single-Piece, Parcel Surcharge
    QStringList amounts;  // every amount of both lines, in print order
    qint64 pieces() const { return amounts.size() > 1 ? amounts[1].toLongLong() : -1; }
    QString postage() const { return amounts.isEmpty() ? QString() : amounts.last(); }
};

struct Instructions {
    std::vector<InstructionsLine> lines;
    QString part;
    QString total;
};

Instructions instructionsLines(const QString& text)
{
    Instructions out;
    const QStringList rows = text.split(u'\n');
    qsizetype i = 0;
    while (i < rows.size() && !rows[i].contains(QLatin1String("Postage Computation - Enter in Part")))
        ++i;
    if (i == rows.size())
        return out;
    out.part = rows[i].section(QStringLiteral("Part "), 1).left(1);
    QString entry;
    for (++i; i < rows.size(); ++i) {
        const QString row = rows[i].simplified();
        if (row.isEmpty() || row.contains(QLatin1String("Price Category")) || row.startsWith(QLatin1String("Number of")))
            continue;
        if (row.startsWith(QLatin1String("Part ")) && row.contains(QLatin1String("Total:"))) {
            out.total = digits(row.section(u' ', -1));
            break;
        }
        QStringList words = row.split(u' ');
        QStringList label;
        QStringList amounts;
        for (const QString& w : words)
            (isAmount(w) ? amounts : label) << w;
        if (!label.isEmpty() && (label[0] == u"None" || label[0] == u"DNDC" || label[0] == u"DSCF"))
            entry = label.takeFirst();
        for (QString& a : amounts)
            a = digits(a);
        if (label.join(u' ') == u"plus pounds" && !out.lines.empty()) {
            out.lines.back().amounts += amounts;
            continue;
        }
        out.lines.push_back({entry, label.join(u' '), amounts});
    }
    return out;
}

struct Statement {
    std::vector<QStringList> lines;  // the amounts of each price line that prints any, in order
    QString total;
};

// The price lines of the statement's part page (the page whose total is not that of Part S).
Statement statementLines(const QString& text)
{
    Statement out;
    static const QRegularExpression totalOfPart(QStringLiteral(R"(Total of part ([A-Z])\s+(\S+))"));
    static const QRegularExpression lineNumber(QStringLiteral(R"(^Line \d+$)"));
    for (const QString& page : text.split(u'\f')) {
        const QRegularExpressionMatch total = totalOfPart.match(page);
        if (!total.hasMatch() || total.captured(1) == u"S")
            continue;
        out.total = digits(total.captured(2));
        for (const QString& row : page.split(u'\n')) {
            const QStringList words = row.simplified().split(u' ');
            if (words.size() < 3 || !lineNumber.match(words[0] + u' ' + words[1]).hasMatch())
                continue;
            QStringList amounts;
            for (qsizetype w = 2; w < words.size(); ++w)
                if (isAmount(words[w]))
                    amounts << digits(words[w]);
            if (!amounts.isEmpty())
                out.lines.push_back(amounts);
        }
        break;
    }
    return out;
}

// Tenths of a cent of a printed amount, rounded half up (an amount of 4 decimals to its tenth).
qint64 tenths(const QString& amount)
{
    const qsizetype point = amount.indexOf(u'.');
    const QString whole = point < 0 ? amount : amount.left(point);
    const QString decimals = (point < 0 ? QString() : amount.mid(point + 1)).leftJustified(4, u'0');
    const qint64 tenThousandths = whole.toLongLong() * 10000 + decimals.left(4).toLongLong();
    return (tenThousandths + 5) / 10;
}

struct ManifestGroup {
    qint64 pieces = 0;
    qint64 tenths = 0;  // postage in tenths of a cent
};

// The manifest's pieces by their price level and entry as the instructions name them.
std::map<std::pair<QString, QString>, ManifestGroup> manifestGroups(const QByteArray& manifest, qint64* all)
{
    static const std::map<QByteArray, QString> levels = {
        {"MB", "Mixed NDC"}, {"NM", "Mixed NDC"}, {"BB", "Mixed NDC"}, {"BM", "NDC"}, {"ND", "NDC"},
        {"DC", "NDC"},       {"3D", "SCF"},       {"NT", "SCF"},       {"DE", "SCF"}, {"5D", "5-digit"},
        {"N5", "5-digit"},   {"DF", "5-digit"},   {"SP", "Single-Piece"}};
    static const std::map<char, QString> entries = {{'N', "None"}, {'B', "DNDC"}, {'S', "DSCF"}};
    std::map<std::pair<QString, QString>, ManifestGroup> out;
    *all = 0;
    for (const QByteArray& r : manifest.split('\n')) {
        if (!r.startsWith("D1") || r.size() < 375)
            continue;
        ++*all;
        const auto level = levels.find(r.mid(372, 2));
        const auto entry = entries.find(r.at(374));
        const QString levelName = level == levels.end() ? QString::fromLatin1(r.mid(372, 2)) : level->second;
        const QString entryName = entry == entries.end() ? QString(QLatin1Char(r.at(374))) : entry->second;
        ManifestGroup& g = out[{entryName, levelName}];
        ++g.pieces;
        g.tenths += r.mid(317, 7).toLongLong();
    }
    return out;
}

class WeightSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        program.setSetting("mailer.dat", 6, "123456");
        program.setSetting("statement.dat", 8, "correct");
        program.setSetting("mailtype.dat", 4, "1");
        // The instructions and the statement are the papers read; the labels are not printed.
        program.setSetting("prefs.dat", 18, "f");
        program.setSetting("prefs.dat", 19, "f");
        for (int n = 1; n <= 10; ++n)
            program.setSetting("extras.dat", n, "f");
        sample = testsupport::readFile(QStringLiteral(ZELMORO_BIN_DIR "/../share/zelmoro/sample-mailing.csv"));
    }

    // Prepares the mailing; false (with the failure recorded) when the program did not finish it.
    bool prepare(const Sweep& s)
    {
        program.setSetting("mailtype.dat", 1, s.mailClass);
        program.setSetting("mailtype.dat", 2, s.nonprofit);
        program.setSetting("mailtype.dat", 3, s.size);
        program.setSetting("mailtype.dat", 5, s.ounces);
        program.setSetting("mailtype.dat", 8, s.irregular);
        program.setSetting("mailer.dat", 4, s.entry);
        program.setSetting("statement.dat", 6, s.payment);
        for (const QString& old : QDir(program.documents()).entryList({QStringLiteral("Zelmoro *.pdf")}, QDir::Files))
            QFile::remove(program.documents() + old);
        QByteArray list = sample;
        if (s.records > 0)
            list = sample.split('\n').mid(0, s.records + 1).join('\n') + '\n';
        testsupport::writeFile(listPath(), list);

        QProcess run;
        // Yes replaces the last mailing's unsent manifest; OK prints the reports; Cancel the labels.
        program.prepare(run, program.replacingAnswers() + "OK\nCancel\n");
        run.start(e2e::ProgramHome::program(), {listPath(), QStringLiteral("NOWARN")});
        EXPECT_TRUE(run.waitForFinished(300000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        return run.exitCode() == 0;
    }

    QString printed(const char* name) const
    {
        const QStringList found =
            QDir(program.documents()).entryList({QLatin1String(name) + QStringLiteral("*.pdf")}, QDir::Files);
        EXPECT_EQ(found.size(), 1) << name;
        return found.isEmpty() ? QString() : pdfText(program.documents() + found[0]);
    }

    QString listPath() const { return program.documents() + QStringLiteral("sweep.csv"); }

    e2e::ProgramHome program;
    QByteArray sample;
};

TEST_F(WeightSweep, InstructionsStatementAndManifestAgreeAtEveryPriceStep)
{
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.what);
        if (!prepare(s))
            continue;
        const Statement statement = statementLines(printed("Zelmoro Postage Statement"));
        ASSERT_FALSE(statement.total.isEmpty());
        qint64 manifestPieces = 0;
        const auto groups =
            manifestGroups(testsupport::readFile(program.support() + QStringLiteral("ssfFile.manifest")), &manifestPieces);
        ASSERT_GT(manifestPieces, 100);

        if (!*s.mixedNdcPrice) {
            // Bound Printed Matter: the statement prices by zone; the manifest, piece by piece, no
            // less and at most a tenth of a cent a piece more (each zone amount within half a cent).
            qint64 manifest = 0;
            for (const auto& [key, g] : groups)
                manifest += g.tenths;
            const qint64 total = tenths(statement.total);
            EXPECT_GE(manifest, total - 5 * 24) << "statement $" << statement.total.toStdString();
            EXPECT_LE(manifest, total + manifestPieces + 5 * 24) << "statement $" << statement.total.toStdString();
            continue;
        }

        const Instructions instructions = instructionsLines(printed("Zelmoro Mail Preparation Instructions"));
        ASSERT_FALSE(instructions.lines.empty());
        // The price the weight selects, on the mixed NDC (or single-piece) line.
        bool priced = false;
        for (const InstructionsLine& l : instructions.lines) {
            if (l.label == u"Mixed NDC" || l.label == u"Single-Piece") {
                priced = true;
                EXPECT_EQ(l.amounts.value(0), digits(QString::fromLatin1(s.mixedNdcPrice))) << l.label.toStdString();
            }
        }
        EXPECT_TRUE(priced);

        // The statement prints each line's amounts as the instructions print them, to the last digit.
        EXPECT_EQ(statement.total, instructions.total) << "part " << instructions.part.toStdString();
        ASSERT_EQ(statement.lines.size(), instructions.lines.size());
        for (std::size_t i = 0; i < statement.lines.size(); ++i) {
            const InstructionsLine& l = instructions.lines[i];
            const std::set<QString> printedThere(l.amounts.begin(), l.amounts.end());
            for (const QString& amount : statement.lines[i])
                EXPECT_TRUE(printedThere.count(amount))
                    << "statement line " << i + 1 << " prints " << amount.toStdString() << "; the instructions' "
                    << l.entry.toStdString() << " " << l.label.toStdString() << " line prints "
                    << l.amounts.join(u' ').toStdString();
            EXPECT_EQ(statement.lines[i].last(), l.postage()) << l.entry.toStdString() << " " << l.label.toStdString();
        }

        // Each piece of the manifest pays its line's price, rounded up to a tenth of a cent.
        qint64 matched = 0;
        for (const auto& [key, g] : groups) {
            qint64 pieces = 0;
            qint64 postage = 0;
            for (const InstructionsLine& l : instructions.lines) {
                // First-Class: one price for every piece, the surcharge on top of it.
                if (key.second == u"Single-Piece" ? !l.entry.isEmpty() : (l.entry != key.first || l.label != key.second))
                    continue;
                pieces = l.pieces();
                postage += tenths(l.postage());
            }
            EXPECT_EQ(g.pieces, pieces) << key.first.toStdString() << " " << key.second.toStdString();
            EXPECT_GE(g.tenths, postage) << key.first.toStdString() << " " << key.second.toStdString();
            EXPECT_LE(g.tenths, postage + g.pieces) << key.first.toStdString() << " " << key.second.toStdString();
            matched += g.pieces;
        }
        EXPECT_EQ(matched, manifestPieces);
    }
}

} // namespace
