#pragma once
// What the printing tests share: a temporary home with no printer installed and the PDF
// destination active, a fixed clock, and the tools that read a PDF back (poppler, zbar, zint).
#include "platform/clock.h"
#include "printing/printercanvas.h"
#include "printing/printing.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace printingtest {

// Runs a program and returns its standard output; the exit code goes to *exitCode when asked.
inline QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// The number of pages pdfinfo reports (-1 when it cannot read the file).
inline int pdfPages(const QString& pdf)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(^Pages:\s+(\d+)$)"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// pdfinfo's "Page size" line, e.g. "612 x 792 pts (letter)".
inline QString pdfPageSize(const QString& pdf)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(^Page size:\s+(.*)$)"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The text of a PDF as pdftotext -layout reads it, pages separated by form feeds.
inline QString pdfLayoutText(const QString& pdf)
{
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

// One word of a PDF with its box in points from the paper's top-left corner.
struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};

inline std::vector<Word> pdfWords(const QString& pdf)
{
    const QString html = QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression pageOrWord(
        QStringLiteral(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Word> out;
    int page = 0;
    for (auto it = pageOrWord.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        out.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble(), m.captured(5)});
    }
    return out;
}

// What a reader would call a broken page: words whose boxes overlap (text drawn over text) and
// words that leave the paper, as pdftotext -bbox reads them, one line each with page and boxes.
// Empty when every word stands clear of the others and on the paper.
inline QStringList pdfCollisions(const QString& pdf)
{
    const QString html = QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression pageSize(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    std::vector<QSizeF> sizes;
    for (auto it = pageSize.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    const std::vector<Word> words = pdfWords(pdf);
    const auto describe = [](const Word& w) {
        return QStringLiteral("'%1' (%2, %3)-(%4, %5)").arg(w.text).arg(w.xMin).arg(w.yMin).arg(w.xMax).arg(w.yMax);
    };
    QStringList out;
    if (sizes.empty() || words.empty())
        return {QStringLiteral("no text read from ") + pdf};
    // pdftotext rounds its boxes to a tenth of a point or so: touching is not overlapping.
    constexpr double slack = 0.05;
    for (size_t i = 0; i < words.size(); ++i) {
        const Word& a = words[i];
        const QSizeF paper = a.page >= 1 && size_t(a.page) <= sizes.size() ? sizes[size_t(a.page - 1)] : QSizeF();
        if (a.xMin < 0 || a.yMin < 0 || a.xMax > paper.width() || a.yMax > paper.height())
            out << QStringLiteral("page %1: %2 leaves the paper").arg(a.page).arg(describe(a));
        for (size_t j = i + 1; j < words.size() && words[j].page == a.page; ++j) {
            const Word& b = words[j];
            if (std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin) > slack
                && std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin) > slack)
                out << QStringLiteral("page %1: %2 overlaps %3").arg(a.page).arg(describe(a), describe(b));
        }
    }
    return out;
}

// The files of a folder, hidden ones included.
inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A temporary home without printers: documents go to <home>/Documents as PDF files. The clock is
// fixed at 2026-12-12 14:03:07 so file names are known.
class PrintingTest : public ::testing::Test {
protected:
    PrintingTest()
    {
        printing::setInstalledPrinters(printing::InstalledPrinters{});
        printing::setActiveDestination(QString());
        printing::setActiveCanvas(nullptr);
        // The process's printer canvas outlives each test: its colours start as a new canvas's,
        // whatever the test before drew with.
        printing::activeCanvas().setFillColor(Qt::black);
        printing::activeCanvas().setStroke(printing::Stroke());
        printing::takePrintedFiles();
        printing::printCancelled = false;
        printing::cancelPrintClicked = false;
        platform::setClock(QDateTime(QDate(2026, 12, 12), QTime(14, 3, 7)));
    }
    ~PrintingTest() override
    {
        printing::setActiveCanvas(nullptr);
        // The process's printer canvas outlives the test: a file typed into this test's print
        // dialog (in this test's home, gone after it) is not the file of the next test's documents.
        if (auto* printer = dynamic_cast<printing::PrinterCanvas*>(&printing::activeCanvas()))
            printer->forgetDialogFile();
        printing::setActiveDestination(QString());
        printing::setInstalledPrinters(std::nullopt);
        printing::takePrintedFiles();
    }
    QString documentsFolder() const { return home.path() + QStringLiteral("/Documents/"); }
    platform::ScriptedPrompts& prompts() { return home.prompts(); }

    testsupport::TempHome home;
};

} // namespace printingtest
