// The postal sorting lists: a reference table of the table set in force printed as a list, every
// label with the 3-digit ZIP prefixes that belong to it, condensed into runs.
#include "reports/reports.h"

#include "jobdata/settingslines.h"
#include "platform/clock.h"
#include "presort/referencetables.h"

#include <QLocale>
#include <cstdlib>

namespace reports {

namespace {

struct SortingList {
    QStringList list;
    std::vector<int> chart;
};

// The zone chart's lines as numbers (a line that is not a number belongs to no label).
std::vector<int> zoneChartValues(const QStringList& zoneChart)
{
    std::vector<int> chart(presort::chartLines, 0);
    for (int p = 0; p < presort::chartLines && p < zoneChart.size(); ++p)
        chart[std::size_t(p)] = zoneChart.at(p).trimmed().toInt();
    return chart;
}

// Copies of the list and chart of a kind, so that nothing that changes the tables in force
// during the printout changes the list half-way.
SortingList tablesOf(const jobdata::ReferenceTables& references, int kind)
{
    switch (kind) {
    case 1: return {references.threeDigitList, references.threeDigitChart};
    case 2: return {references.threeSchemeList, references.threeSchemeChart};
    case 4: return {references.scfList, references.scfChart};
    case 5: return {references.adcList, references.adcChart};
    case 13: return {references.madcList, references.madcChart};
    case 17: return {references.ndcList, references.ndcChart};
    case 18: return {references.asfList, references.asfChart};
    case 19: return {references.zoneList, zoneChartValues(references.zoneChart)};
    default: return {};
    }
}

// Splits a prefix list too wide for half the line into lines at its commas.
QStringList wrapZips(const QString& zips, int width, int halfLine)
{
    if (width <= halfLine || halfLine <= 0)
        return {zips};
    const int n = width / halfLine + 1;
    const int length = int(zips.size());
    QStringList lines;
    int previous = 0;  // characters taken so far
    for (int k = 1; k < n; ++k) {
        const int p0 = k * length / n;  // a 1-based position
        int cut = p0;
        for (int c = std::max(p0, 1); c <= length - 2; ++c) {
            if (zips.at(c - 1) == u',') {
                cut = c + 1;  // after the blank that follows the comma
                break;
            }
        }
        cut = std::clamp(cut, previous, length);
        lines << zips.mid(previous, cut - previous);
        previous = cut;
    }
    lines << zips.mid(previous);
    return lines;
}

void printListPages(printing::Printout& out, const QString& title, const SortingList& tables, int kind)
{
    printing::Canvas& canvas = out.canvas();
    canvas.setFont(QStringLiteral("Roboto"), 16, printing::Bold);
    canvas.setFillColor(Qt::black);
    canvas.setStroke(printing::Stroke{});
    out.startPage(true);
    if (out.drawing()) {
        const QString line = title + QStringLiteral(" - ")
                             + QLocale::system().toString(platform::today(), QLocale::ShortFormat);
        // The zone list's title is wider than the page at this size: it is set smaller to fit.
        printing::shrinkToWidth(canvas, {line}, canvas.pageWidth());
        canvas.textOut((canvas.pageWidth() - canvas.RndTextWidth(line)) / 2, out.dy(36), line);
    }
    canvas.setFont(QStringLiteral("Roboto"), 13, printing::Regular);
    // Wrapped lines stand 12 points apart, closer than the list's type: they are set smaller, at one
    // size worked out once for the whole list.
    printing::shrinkToLineStep(canvas, out.dy(12));
    const double wrappedSize = canvas.fontSize();
    canvas.setFontSize(13);
    int curX = out.dx(36);
    int curY = out.dy(72);
    const int right = canvas.pageWidth() - out.dx(36);
    for (int l = 1; l < tables.list.size() && !printing::printCancelled; ++l) {
        QString zips = BuildZipList(l, tables.chart);
        if (zips.isEmpty())
            zips = QStringLiteral("No Zips Shown For This Label");
        const QStringList lines = wrapZips(zips, canvas.RndTextWidth(zips), right / 2);
        const int n = int(lines.size());
        const int advance = out.dy(12) * (n - 1) + out.dy(24);
        // A label whose prefixes wrap onto many lines moves to the next page whole.
        const int block = std::max(out.dy(48), advance + out.dy(24));
        switch (out.pageBreak(curY, block)) {
        case printing::Printout::Break::Fits: break;
        case printing::Printout::Break::NewPage: header(out, title, false, curX, curY); break;
        case printing::Printout::Break::RangeEnded: return;
        }
        QString label = tables.list.at(l);
        if (label.isEmpty())
            label = QStringLiteral("Blank Label");
        if (kind == 4)
            label = QStringLiteral("SCF ") + label;
        QString extra;
        if (kind != 1) {
            if (const qsizetype star = label.indexOf(u'*'); star >= 0) {
                extra = label.mid(star + 1);
                label.truncate(star);
            }
        }
        if (out.drawing()) {
            if (n > 1)
                canvas.setFontSize(wrappedSize);
            for (int k = 0; k < n; ++k)
                canvas.textOut(out.dx(36), curY + k * out.dy(12), lines.at(k));
            canvas.setFontSize(13);
            canvas.textOut(right - canvas.RndTextWidth(label), curY, label);
            if (!extra.isEmpty())
                canvas.textOut(right / 2, curY, kind == 2 ? QStringLiteral("SCHEME ") + extra : extra);
        }
        curY += advance;
        curX = out.dx(36);
    }
}

} // namespace

QString BuildZipList(int line, const std::vector<int>& chart)
{
    QStringList runs;
    const auto belongs = [&](int p) {
        return p < int(chart.size()) && std::abs(chart[std::size_t(p)]) == line;
    };
    const auto three = [](int p) { return QStringLiteral("%1").arg(p, 3, 10, QLatin1Char('0')); };
    for (int p = 1; p <= 999; ++p) {
        if (!belongs(p))
            continue;
        int last = p;
        while (last + 1 <= 999 && belongs(last + 1))
            ++last;
        runs << (last > p ? three(p) + u'-' + three(last) : three(p));
        p = last;
    }
    return runs.join(QStringLiteral(", "));
}

QString sortingListTitle(const jobdata::Context& context, int kind)
{
    const jobdata::ReferenceTables& references = context.references;
    const auto version = [](const QStringList& list) {
        return QStringLiteral(" - ") + presort::listLine(list, 0) + QStringLiteral(" Version");
    };
    switch (kind) {
    case 1: return QStringLiteral("Three-Digit Areas") + version(references.threeDigitList);
    case 2: return QStringLiteral("Three-Digit Scheme Sacks") + version(references.threeSchemeList);
    case 4: return QStringLiteral("SCFs") + version(references.scfList);
    case 5: return QStringLiteral("ADCs - Marketing Mail") + version(references.adcList);
    case 13: return QStringLiteral("Mixed ADCs") + version(references.madcList);
    case 17: return QStringLiteral("NDCs") + version(references.ndcList);
    case 18: return QStringLiteral("ASFs") + version(references.asfList);
    case 19:
        return QStringLiteral("Zones for Zip ") + jobdata::mailer::postOfficeZip.text(context.settings)
               + QStringLiteral(" - Periodicals & Bound Printed Matter - ")
               + references.zoneChart.value(1000) + QStringLiteral(" Version");
    default: return QString();
    }
}

void printLabelLists(const jobdata::Context& context, int kind)
{
    const QString title = sortingListTitle(context, kind);
    if (title.isEmpty())
        return;
    const SortingList tables = tablesOf(context.references, kind);
    const QString document = QStringLiteral("Postal Sorting List - ") + title;
    printing::Printout out(printing::ScaleModule::Reports);
    if (!out.askRange(document))
        return;
    if (!out.GetPrinterDPI())
        return;
    out.printCopies(document, false,
                    [&] { printListPages(out, title, tables, kind); });
}

} // namespace reports
