#pragma once
// What the report tests share: the printing test home (no printer, PDFs in Documents, a fixed
// clock), settings at their defaults with a company and a Mailer ID, the fixture reference tables
// in force, and a job table of containers that a test fills.
#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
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
        for (jobdata::SettingsList* list : jobdata::allSettingsLists()) {
            m_saved.append(list->lines());
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        }
        platform::Folders& f = platform::folders();
        f.userTablesFolder = home.path() + QStringLiteral("/support/tables/");
        f.supportFolder = home.path() + QStringLiteral("/support/");
        QDir().mkpath(f.userTablesFolder);
        m_savedCategory = jobdata::mailCategory;
        jobdata::mailCategory = QStringLiteral("SMP");
        jobdata::setMailtypeCategories();
        jobdata::mailtype::mailClass.set(QStringLiteral("0"));
        jobdata::mailer::mailerId.set(QStringLiteral("123456"));
        jobdata::statement::holderName.set(QStringLiteral("Acme Parcels"));
        jobdata::mailer::postOfficeCity.set(QStringLiteral("HOUSTON"));
        jobdata::mailer::postOfficeState.set(QStringLiteral("TX"));
        jobdata::mailer::postOfficeZip.set(QStringLiteral("77001"));
        jobdata::mailer::entryKind.set(QStringLiteral("0"));
        presort::installTableSet(jobdata::currentContext().references, presort::readTableSet(testsupport::fixture(QStringLiteral("tables/firsttables/"))));
        m_savedFirstSerial = jobdata::firstBagSerial;
        m_savedJobId = jobdata::jobId;
        jobdata::emptyJobTables();
        jobdata::firstBagSerial = 1200;
        jobdata::jobId.clear();
        reports::printAllMode = false;
        reports::setCommandLineWord({});
        reports::setPrintSelectAnswer({});
    }

    void TearDown() override
    {
        int i = 0;
        for (jobdata::SettingsList* list : jobdata::allSettingsLists())
            list->setLines(m_saved.at(i++));
        jobdata::emptyJobTables();
        jobdata::firstBagSerial = m_savedFirstSerial;
        jobdata::jobId = m_savedJobId;
        jobdata::mailCategory = m_savedCategory;
        jobdata::setMailtypeCategories();
        reports::printAllMode = false;
        reports::setCommandLineWord({});
        reports::setPrintSelectAnswer({});
    }

    // Appends a container of one package.
    static void addContainer(const char* level, const char* label, int pieces, const char* type = "S",
                             const char* price = "5D")
    {
        jobdata::Package p;
        p.pkgLevel = QString::fromLatin1(level);
        p.pkgPrice = QString::fromLatin1(price);
        const int package = jobdata::appendPackage(p);
        jobdata::package(package).pkgCount = pieces;
        jobdata::Bag b;
        b.bagLevel = QString::fromLatin1(level);
        b.bagLabel = QString::fromLatin1(label);
        b.bagType = QString::fromLatin1(type);
        b.bagEntry = QStringLiteral("None");
        b.bagCount = pieces;
        jobdata::appendBag(b, {package});
    }

    // The PDFs of the Documents folder.
    QStringList pdfs() const
    {
        QStringList out;
        for (const QString& name : QDir(documentsFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            out << documentsFolder() + name;
        return out;
    }

private:
    QList<QStringList> m_saved;
    QString m_savedCategory;
    QString m_savedJobId;
    int m_savedFirstSerial = 0;
};

} // namespace reportstest
