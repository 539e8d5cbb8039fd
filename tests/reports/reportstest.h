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
        presort::installTableSet(presort::readTableSet(testsupport::fixture(QStringLiteral("tables/firsttables/"))));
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
