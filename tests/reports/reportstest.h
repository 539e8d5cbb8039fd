#pragma once
// What the report tests share: the printing test home (no printer, PDFs in Documents, a fixed
// clock), a mailing and a context of the test's own (settings at their defaults with a company and
// a Mailer ID, the fixture reference tables in force), and a job table of containers that a test
// fills.
#include "jobdata/context.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/folders.h"
#include "presort/referencetables.h"
#include "printing/printingtest.h"
#include "reports/printselect.h"
#include "reports/reports.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include <QTemporaryDir>
#include <QRegularExpression>

namespace reportstest {

// A PDF's text without blanks: pdftotext sets neighbouring columns apart by a varying number of
// blanks, or none where they nearly touch; the words and their order on a line remain.
inline QString noBlanks(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    // The fonts print "ffi", "fi" and "fl" as one glyph each.
    return QString(text)
        .remove(blanks)
        .replace(QChar(0xFB03), QStringLiteral("ffi"))
        .replace(QChar(0xFB01), QStringLiteral("fi"))
        .replace(QChar(0xFB02), QStringLiteral("fl"));
}

// The barcodes zbarimg reads from every page of a PDF (or only the given page) rendered at 300 dpi.
inline QStringList decodedBarcodes(const QString& pdf, int onlyPage = 0)
{
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png")};
    if (onlyPage > 0)
        arguments << QStringLiteral("-f") << QString::number(onlyPage) << QStringLiteral("-l") << QString::number(onlyPage);
    printingtest::run(QStringLiteral("pdftoppm"), arguments << pdf << dir.path() + QStringLiteral("/page"));
    QStringList codes;
    for (const QString& png : QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QString out = QString::fromUtf8(printingtest::run(
            QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), dir.path() + u'/' + png}));
        codes << out.split(u'\n', Qt::SkipEmptyParts);
    }
    return codes;
}

// The words of a PDF, and whether the cells of one printed line stand apart.
class PrintedWords {
public:
    explicit PrintedWords(const QString& pdf) : m_words(printingtest::pdfWords(pdf))
    {
        // The fonts print "ffi", "fi" and "fl" as one glyph each.
        for (printingtest::Word& w : m_words)
            w.text.replace(QChar(0xFB03), QStringLiteral("ffi")).replace(QChar(0xFB01), QStringLiteral("fi"))
                .replace(QChar(0xFB02), QStringLiteral("fl"));
    }

    // Finds a line whose words, left to right, are the words of the cells (a cell may hold several
    // words) and checks that neighbouring cells keep at least minGap points apart. Returns what
    // is wrong, or an empty text.
    std::string checkLine(const QStringList& cells, double minGap) const
    {
        return problemOf(cells, minGap).toStdString();
    }

private:
    QString problemOf(const QStringList& cells, double minGap) const
    {
        std::vector<std::pair<QString, int>> wanted;  // word, cell
        for (int c = 0; c < cells.size(); ++c)
            for (const QString& w : cells[c].split(u' ', Qt::SkipEmptyParts))
                wanted.push_back({w, c});
        if (wanted.empty())
            return QString();
        QString closest = QStringLiteral("no line begins with \"%1\"").arg(wanted.front().first);
        for (const printingtest::Word& first : m_words) {
            if (first.text != wanted.front().first)
                continue;
            std::vector<const printingtest::Word*> line;
            for (const printingtest::Word& w : m_words)
                if (w.page == first.page && std::abs(w.yMax - first.yMax) < 2 && w.xMin >= first.xMin - 0.01)
                    line.push_back(&w);
            std::sort(line.begin(), line.end(), [](auto* a, auto* b) { return a->xMin < b->xMin; });
            QStringList got;
            for (size_t i = 0; i < line.size() && i < wanted.size(); ++i)
                got << line[i]->text;
            bool same = line.size() >= wanted.size();
            for (size_t i = 0; same && i < wanted.size(); ++i)
                same = line[i]->text == wanted[i].first;
            if (!same) {
                closest = QStringLiteral("the line reads \"%1\"").arg(got.join(u' '));
                continue;
            }
            for (size_t i = 1; i < wanted.size(); ++i) {
                const double gap = line[i]->xMin - line[i - 1]->xMax;
                if (wanted[i].second != wanted[i - 1].second && gap < minGap)
                    return QStringLiteral("\"%1\" and \"%2\" are %3 pt apart")
                        .arg(line[i - 1]->text, line[i]->text)
                        .arg(gap, 0, 'f', 1);
            }
            return QString();
        }
        return closest;
    }

    std::vector<printingtest::Word> m_words;
};

class ReportsTest : public printingtest::PrintingTest {
protected:
    void SetUp() override
    {
        for (jobdata::SettingsList* list : settings().all())
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        platform::Folders& f = platform::folders();
        f.userTablesFolder = home.path() + QStringLiteral("/support/tables/");
        f.supportFolder = home.path() + QStringLiteral("/support/");
        QDir().mkpath(f.userTablesFolder);
        setCategory("SMP");
        set(jobdata::mailtype::mailClass, "0");
        set(jobdata::mailer::mailerId, "123456");
        set(jobdata::statement::holderName, "Acme Parcels");
        set(jobdata::mailer::postOfficeCity, "HOUSTON");
        set(jobdata::mailer::postOfficeState, "TX");
        set(jobdata::mailer::postOfficeZip, "77001");
        set(jobdata::mailer::entryKind, "0");
        presort::installTableSet(context.references, presort::readTableSet(testsupport::fixture(QStringLiteral("tables/firsttables/"))));
        mailing.tables.firstBagSerial = 1200;
        reports::setCommandLineWord({});
        reports::setPrintSelectAnswer({});
    }

    void TearDown() override
    {
        reports::setCommandLineWord({});
        reports::setPrintSelectAnswer({});
    }

    jobdata::Settings& settings() { return context.settings; }
    // Sets a line of the settings.
    void set(const jobdata::SettingsLine& line, const QString& value) { line.set(context.settings, value); }
    void set(const jobdata::SettingsLine& line, const char* value) { set(line, QString::fromUtf8(value)); }
    // Makes the mailing one of a mail category ("SMP", "BIP", ...) with its class flags.
    void setCategory(const char* category)
    {
        mailing.category.mailCategory = jobdata::categoryFromText(QString::fromLatin1(category));
        jobdata::setMailtypeCategories(mailing.category);
    }

    // Appends a container of one package.
    void addContainer(const char* level, const char* label, int pieces, const char* type = "S",
                      const char* price = "5D")
    {
        jobdata::Package p;
        p.pkgLevel = jobdata::levelFromText(QString::fromLatin1(level));
        p.pkgPrice = jobdata::priceLevelFromText(QString::fromLatin1(price));
        const int package = mailing.tables.appendPackage(p);
        mailing.tables.package(package).pkgCount = pieces;
        jobdata::Bag b;
        b.bagLevel = jobdata::levelFromText(QString::fromLatin1(level));
        b.bagLabel = QString::fromLatin1(label);
        b.bagType = jobdata::containerKindFromText(QString::fromLatin1(type));
        b.bagEntry = jobdata::DestinationEntry::None;
        b.bagCount = pieces;
        mailing.tables.appendBag(b, {package});
    }

    // Each report printed from a menu command: a print run of its own.
    void printMailPrep(bool instructions)
    {
        printing::PrintRun alone;
        reports::PrintMailPrep(mailing, context, instructions, alone);
    }
    void qualification()
    {
        printing::PrintRun alone;
        reports::qualification(mailing, context, alone);
    }
    void traySackTags()
    {
        printing::PrintRun alone;
        traySackTags(alone);
    }
    // The tags printed in a run the test holds.
    void traySackTags(printing::PrintRun& run)
    {
        reports::traySackTags(mailing, context, run);
    }

    // The mailing the reports print, and the settings, price and reference tables they print it
    // with (a test that prints prices loads them).
    jobdata::Mailing mailing;
    jobdata::Context context;

    // The PDFs of the Documents folder.
    QStringList pdfs() const
    {
        QStringList out;
        for (const QString& name : QDir(documentsFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            out << documentsFolder() + name;
        return out;
    }
};

} // namespace reportstest
