#include "shipping/labelprint.h"

#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/platform.h"
#include "printing/fitting.h"
#include "reports/printselect.h"
#include "shipping/labelbarcode.h"
#include "shipping/zpl.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

namespace shipping {

namespace {

const QString arial = QStringLiteral("Arial");

// The hourglass while labels print, the arrow again however the run ends.
struct BusyCursor {
    BusyCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

// Cuts a text from the end to the longest start that fits says fits (the empty text, at worst).
// However long the field, it is measured only in starts about as long as a label line holds.
QString shortened(const QString& text, const std::function<bool(const QString&)>& fits)
{
    return printing::fittedStart(text, fits);
}

// Sets the font, made smaller in steps of a quarter point while the text is wider than maxWidth
// (device units): a banner or imprint line never runs over the label's edge. Ends at 4 points.
void setFittedFont(printing::Canvas& c, const QString& family, double size, printing::FontStyles style,
                   const QString& text, int maxWidth)
{
    c.setFont(family, size, style);
    c.setFittedSize(QStringLiteral("label width %1 ").arg(maxWidth) + text, [&] {
        while (size > 4 && c.RndTextWidth(text) > maxWidth) {
            size -= 0.25;
            c.setFont(family, size, style);
        }
    });
}

} // namespace

ClassTexts classTexts(const jobdata::Settings& settings, const QString& classCode)
{
    if (classCode == u"1")
        return {QStringLiteral("USPS FIRST CLASS PKG\u2122"), QStringLiteral("FIRST CLASS MAIL")};
    if (classCode == u"0")
        return {QStringLiteral("USPS STANDARD MAIL"), jobdata::mailtype::priceCategory.text(settings) == u"0"
                                                          ? QStringLiteral("PRSRT STD")
                                                          : QStringLiteral("NONPROFIT ORG")};
    if (classCode == u"3")
        return {QStringLiteral("USPS BOUND PRINTED MATTER"), QStringLiteral("BOUND PRINTED")};
    if (classCode == u"4")
        return {QStringLiteral("USPS PS LIGHTWEIGHT\u00AE"), QStringLiteral("PARCEL SELECT")};
    return {};
}

QStringList imprintLines(const QString& imprintLine1, const QString& permitCity, const QString& permitState,
                         const QString& permitNumber)
{
    QString line2 = QStringLiteral("U.S. POSTAGE");
    QString line3 = QStringLiteral("PAID");
    if (imprintLine1 == u"PARCEL SELECT") {
        line2 = QStringLiteral("LIGHTWEIGHT");
        line3 = QStringLiteral("U.S. POSTAGE PAID");
    } else if (imprintLine1 == u"BOUND PRINTED") {
        line2 = QStringLiteral("MATTER");
        line3 = QStringLiteral("U.S. POSTAGE PAID");
    }
    return {imprintLine1, line2, line3, permitCity + u' ' + permitState, QStringLiteral("PERMIT NO ") + permitNumber};
}

CityLine cityLine(const QStringList& f)
{
    CityLine out{f.at(labels::FieldCity), f.at(labels::FieldState), {}};
    const QString& combined = f.at(labels::FieldCityState);
    if (!combined.isEmpty()) {
        out.city = combined.left(qMax(0, int(combined.size()) - 3));
        if (out.city.endsWith(u','))
            out.city.chop(1);
        out.state = combined.right(2);
    }
    if (!f.at(labels::FieldZip).isEmpty())
        out.zip = f.at(labels::FieldZip);
    else if (!f.at(labels::FieldZip4).isEmpty())
        out.zip = f.at(labels::FieldZip5) + u'-' + f.at(labels::FieldZip4);
    else
        out.zip = f.at(labels::FieldZip5);
    return out;
}

QString footerText(const QStringList& f, const QString& classCode, int sheet, bool testRun)
{
    QString text;
    if (classCode != u"1" && !testRun) {
        text = QStringLiteral("Sack ") + f.at(labels::FieldContainer) + QStringLiteral(", Sheet ") + QString::number(sheet);
        if (!f.at(labels::FieldPackage).isEmpty())
            text = QStringLiteral(" Bundle ") + f.at(labels::FieldPackage) + QStringLiteral(", ") + text;
    } else {
        text = QStringLiteral("Sheet ") + QString::number(sheet);
    }
    if (!f.at(labels::FieldOrderInfo).isEmpty())
        text = QStringLiteral(" - ") + text;
    return text;
}

QString groupedPackageCode(const QString& tracking)
{
    const QString code = tracking.mid(12, 22);
    QStringList groups;
    for (int k = 0; k < code.size(); k += 4)
        groups << code.mid(k, 4);
    return groups.join(u' ');
}

namespace {

// A rectangle of the label in points from its top left corner.
struct LabelBox {
    double x1, y1, x2, y2;
};

// The First-Class icon: a frame with a bold "F" in it.
constexpr LabelBox firstClassFrame{0, 0, 72, 72};
constexpr LabelBox firstClassLetter[] = {{15, 9, 24, 63}, {24, 9, 54, 18}, {24, 32, 45, 41}};
// Bound Printed Matter and Parcel Select Lightweight: a black square.
constexpr LabelBox blackSquare{0, 0, 72, 72};
constexpr LabelBox labelFrame{0, 0, 285.84, 429.84};
constexpr LabelBox imprintFrame{180, 7.2, 266.4, 64.8};
// The room a text keeps from the border around it (the label's edge, the imprint's frame), points.
constexpr double borderMargin = 4;
// The label's middle, on which the banners are centred.
constexpr double labelMiddle = 285.84 / 2;
// The thick rules above the service banner and below the package code.
constexpr LabelBox bannerRule{0, 291.6, 285.84, 295.2};
constexpr LabelBox footerRule{0, 403.92, 285.84, 407.52};

// One label on the canvas as it is drawn: its top left corner in device units, and y, the line
// where the next of the packed blocks (return address, services, recipient) begins.
struct CanvasLabel {
    const jobdata::Settings& settings;
    printing::Canvas& c;
    const printing::PrintScale& s;
    const QStringList& f;
    const QStringList& header;
    const QString classCode;
    const ClassTexts texts;
    const bool testRun;
    int lx = 0;
    int ly = 0;
    int y = 0;

    int X(double p) const { return lx + s.dx(p); }
    QRect rect(const LabelBox& b) const
    {
        return QRect(QPoint(X(b.x1), ly + s.dy(b.y1)), QPoint(X(b.x2) - 1, ly + s.dy(b.y2) - 1));
    }
    // A text centred on a point cx of the label's width.
    void centred(double cx, int atY, const QString& text)
    {
        c.textOut(printing::roundHalfEven(lx + cx * double(s.x)) - printing::roundHalfEven(c.RndTextWidth(text) / 2.0),
                  atY, text);
    }
    void rule(int atY) { c.drawLine(QPoint(lx, atY), QPoint(X(285.84), atY)); }
};

// The frame of the label and the icon of its class.
void drawClassIcon(CanvasLabel& l)
{
    l.c.setFillColor(Qt::black);
    l.c.setStroke(printing::Stroke{Qt::black, 1.0, Qt::SolidLine});
    l.c.setFont(arial, 12, printing::Regular);
    l.c.drawRect(l.rect(labelFrame));
    if (l.classCode == u"1") {
        l.c.drawRect(l.rect(firstClassFrame));
        for (const LabelBox& b : firstClassLetter)
            l.c.fillRect(l.rect(b));
    } else if (l.classCode == u"3" || l.classCode == u"4") {
        l.c.fillRect(l.rect(blackSquare));
    }
}

// The permit imprint in its frame at the top right, for imprint payment and test runs.
void drawImprint(CanvasLabel& l)
{
    if (l.header.value(labels::HeaderPaymentMethod) != u"imprint" && !l.testRun)
        return;
    l.c.drawRect(l.rect(imprintFrame));
    const QStringList imprint =
        imprintLines(l.texts.imprintLine1, l.header.value(labels::HeaderPermitCity),
                     l.header.value(labels::HeaderPermitState), l.header.value(labels::HeaderPermitNumber));
    // One size for the whole imprint: the largest that lets its widest line fit the box and
    // each line the 10 points to the next. "U.S. POSTAGE PAID" is no smaller than the rest.
    l.c.setFont(arial, 32.0 / 3, printing::Bold);
    printing::shrinkToLineStep(l.c, l.s.dy(10));
    printing::shrinkToWidth(l.c, imprint, l.s.dx(imprintFrame.x2 - imprintFrame.x1 - 2 * borderMargin));
    int y = l.ly + l.s.dy(10.8);
    for (const QString& line : imprint) {
        l.centred((imprintFrame.x1 + imprintFrame.x2) / 2, y, line);
        y += l.s.dy(10);
    }
}

// The class banner between two rules, set smaller where it would run over the label's edge.
void drawClassBanner(CanvasLabel& l)
{
    l.y = l.ly + l.s.dy(72);
    l.rule(l.y);
    l.y += l.s.dy(5);
    setFittedFont(l.c, l.texts.banner == u"USPS BOUND PRINTED MATTER" ? QStringLiteral("Arial Narrow") : arial,
                  80.0 / 3, printing::Regular, l.texts.banner, l.s.dx(labelFrame.x2 - 2 * borderMargin));
    l.centred(labelMiddle, l.y, l.texts.banner);
    l.y += l.s.dy(25);
    l.rule(l.y);
}

// The return address: always four line places, 11 points apart, set small enough to keep apart.
void drawReturnAddress(CanvasLabel& l)
{
    l.c.setFont(arial, 12, printing::Regular);
    printing::shrinkToLineStep(l.c, l.s.dy(11));
    l.y += l.s.dy(10);
    int empty = 0;
    for (int k = labels::HeaderReturnName; k <= labels::HeaderReturnCityStZip; ++k) {
        if (l.header.value(k).isEmpty()) {
            ++empty;
            continue;
        }
        l.c.textOut(l.X(10.8), l.y, l.header.value(k));
        l.y += l.s.dy(11);
    }
    l.y += empty * l.s.dy(11);
    l.y += l.s.dy(11);
    l.y += l.s.dy(0.25);
}

// The endorsement and the extra services, packed; what follows stays in place.
void drawServices(CanvasLabel& l)
{
    const QString endorsement = l.header.value(labels::HeaderEndorsement);
    const bool receipt = jobdata::extras::returnReceipt.isTrue(l.settings)
                         || jobdata::extras::returnReceiptMerchandise.isTrue(l.settings);
    if (!endorsement.isEmpty()) {
        l.c.textOut(l.X(10.8), l.y, endorsement);
        l.y += l.s.dy(11);
    }
    if (receipt) {
        l.c.textOut(l.X(10.8), l.y, QStringLiteral("RETURN RECEIPT REQUESTED"));
        l.y += l.s.dy(11);
    }
    if (jobdata::extras::restrictedDelivery.isTrue(l.settings))
        l.c.textOut(l.X(10.8), l.y, QStringLiteral("RESTRICTED DELIVERY"));
    if (endorsement.isEmpty())
        l.y += l.s.dy(11);
    if (!receipt)
        l.y += l.s.dy(11);
    l.y += l.s.dy(5);
}

// The package label, right-aligned, stars in front up to 108 points.
void drawPackageLabel(CanvasLabel& l)
{
    if (l.f.at(labels::FieldPackageLabel).isEmpty())
        return;
    QString text = u' ' + l.f.at(labels::FieldPackageLabel);
    while (l.c.RndTextWidth(text) < 108 * double(l.s.x))
        text.prepend(u'*');
    l.c.textOut(l.X(265.464) - l.c.RndTextWidth(text), l.y, text);
}

// The recipient's name, cut from the end to fit: a full name whole, else the first name first
// and then the last name.
QString fittedName(const QStringList& f, const std::function<bool(const QString&)>& fits)
{
    const QString& fullName = f.at(labels::FieldFullName);
    if (!fullName.isEmpty())
        return shortened(fullName, fits);
    const QString last = f.at(labels::FieldLastName);
    // The first name is cut to leave room for the last: a start of the last name one character
    // longer than fits on its own tells that as well as the whole name would, at the cost of a
    // short text however long the name.
    const qsizetype fitting = shortened(last, fits).size();
    qsizetype probe = std::min(last.size(), fitting + 1);
    if (probe < last.size() && last.at(probe - 1).isHighSurrogate())
        ++probe;
    const QString lastStart = last.left(probe);
    const QString first =
        shortened(f.at(labels::FieldFirstName), [&](const QString& t) { return fits(t + u' ' + lastStart); });
    return first + u' ' + shortened(last, [&](const QString& t) { return fits(first + u' ' + t); });
}

// The recipient's lines, 14 points apart, each cut to the width between the corner marks; the
// city line gives way before the state and ZIP.
void drawRecipientLines(CanvasLabel& l, int tx)
{
    const QStringList& f = l.f;
    const int w = l.s.dx(277.2) + l.lx - l.s.dx(3.6) - l.s.dx(7) - tx;
    const auto fits = [&](const QString& t) { return l.c.RndTextWidth(t) <= w; };
    l.c.textOut(tx, l.y, fittedName(f, fits));
    if (!f.at(labels::FieldFullName).isEmpty() || !f.at(labels::FieldFirstName).isEmpty()
        || !f.at(labels::FieldLastName).isEmpty())
        l.y += l.s.dy(14);
    for (const int k : {labels::FieldCompany, labels::FieldAddress, labels::FieldAddress2}) {
        if (f.at(k).isEmpty())
            continue;
        l.c.textOut(tx, l.y, shortened(f.at(k), fits));
        l.y += l.s.dy(14);
    }
    const CityLine city = cityLine(f);
    // A state too long for the line beside its ZIP code gives way before the ZIP code does.
    const QString state = shortened(city.state, [&](const QString& t) { return fits(u' ' + t + u' ' + city.zip); });
    const QString stateZip = u' ' + state + u' ' + city.zip;
    const QString cityText = shortened(city.city, [&](const QString& t) { return fits(t + stateZip); });
    l.c.textOut(tx, l.y, cityText + u' ' + state + u' ');
    l.c.textOut(tx + l.c.RndTextWidth(cityText + u' ' + state + u' '), l.y, city.zip);
}

// The recipient between corner marks.
void drawRecipient(CanvasLabel& l)
{
    const printing::PrintScale& s = l.s;
    l.y += s.dy(13);
    l.c.fillRect(QRect(QPoint(l.X(32), l.y), QPoint(l.X(45.536) - 1, l.y + s.dy(3.6) - 1)));
    l.c.fillRect(QRect(QPoint(l.X(32), l.y), QPoint(l.X(35.6) - 1, l.y + s.dy(13.536) - 1)));
    l.y += s.dy(7);
    l.c.setFont(arial, 44.0 / 3, printing::Regular);
    // The lines stand 14 points apart: the size keeps them from running into each other.
    printing::shrinkToLineStep(l.c, s.dy(14));
    drawRecipientLines(l, l.X(39));
    l.y += s.dy(18);
    l.c.fillRect(QRect(QPoint(l.X(275.4), l.y - s.dy(13.536)), QPoint(l.X(279) - 1, l.y - 1)));
    l.c.fillRect(QRect(QPoint(l.X(265.464), l.y - s.dy(3.6)), QPoint(l.X(279) - 1, l.y - 1)));
}

// The service banner, the barcode and its digits between thick rules.
void drawServiceBanner(CanvasLabel& l)
{
    l.c.fillRect(l.rect(bannerRule));
    QString banner = l.header.value(labels::HeaderBanner);
    if (banner == u"USPS CERTIFIED MAIL" || banner == u"USPS REGISTERED MAIL")
        banner += QStringLiteral("\u2122");
    setFittedFont(l.c, arial, 12, printing::Bold, banner, l.s.dx(labelFrame.x2 - 2 * borderMargin));
    l.centred(labelMiddle, l.ly + l.s.dy(298.8), banner);
    const QString& tracking = l.f.at(labels::FieldTracking);
    code128labels(l.settings, l.c, l.s, tracking, printing::roundHalfEven(l.lx + 144 * double(l.s.x)),
                  l.ly + l.s.dy(320.76));
    l.centred(144, l.ly + l.s.dy(387.72), groupedPackageCode(tracking));
    l.c.fillRect(l.rect(footerRule));
}

// The footer, right-aligned; the order information gives way to the sack and sheet.
void drawFooter(CanvasLabel& l, int sheet)
{
    l.c.setFont(arial, 32.0 / 3, printing::Regular);
    const QString footer = footerText(l.f, l.classCode, sheet, l.testRun);
    const int footerWidth = l.c.RndTextWidth(footer);
    const QString order = shortened(l.f.at(labels::FieldOrderInfo), [&](const QString& t) {
        return t.isEmpty() || l.c.RndTextWidth(t) + footerWidth <= l.s.dx(270);
    });
    const int orderWidth = order.isEmpty() ? 0 : l.c.RndTextWidth(order);
    l.c.textOut(l.X(279) - orderWidth - footerWidth, l.ly + l.s.dy(415.52), order + footer);
}

} // namespace

void labelDetails(const jobdata::Settings& settings, printing::Canvas& c, const printing::PrintScale& s,
                  const QString& pieceLine, const QStringList& header, int position, int sheet, bool testRun)
{
    const QStringList f = labels::splitLabelLine(pieceLine, labels::labelFieldCount);
    const QString classCode = header.value(labels::HeaderClass);
    const QPointF off = c.getoffsets();
    CanvasLabel l{settings, c, s, f, header, classCode, classTexts(settings, classCode), testRun};
    l.lx = s.dx(position == 1 || position == 3 ? 19 : 309) - s.dx(off.x());
    l.ly = s.dy(position <= 2 ? 73 : 508) - s.dy(off.y());
    for (const auto step : {drawClassIcon, drawImprint, drawClassBanner, drawReturnAddress, drawServices,
                            drawPackageLabel, drawRecipient, drawServiceBanner})
        step(l);
    drawFooter(l, sheet);
}

QString noLabelFileMessage()
{
    return QStringLiteral("Zelmoro could not find a label file to print. You must prepare a mailing list before you "
                          "can print labels.\r\rIf you want to print a sample label, you can do that from the File "
                          "menu above.");
}

QString noDefaultPrinterMessage()
{
    return QStringLiteral("Sorry, no printer is selected as default. Please set a default printer in your system "
                          "preferences and try again.");
}

QString noLabelsInRangeMessage(int fromPage, int toPage, int labelPages)
{
    const QString filled = labelPages == 1 ? QStringLiteral("page 1")
                                           : QStringLiteral("pages 1 to ") + QString::number(labelPages);
    return QStringLiteral("Sorry, the pages you chose (%1 to %2) hold no labels: the labels of this mailing fill %3."
                          " Nothing was printed.\r\rPlease print the labels again and choose pages within those.")
        .arg(fromPage)
        .arg(toPage)
        .arg(filled);
}

QString labelsNotPrintedMessage()
{
    return QStringLiteral("The shipping labels were not printed, because the page setup was cancelled.\r\rYou can "
                          "print them later with \"Print Shipping Labels\" in the File menu, which then offers to "
                          "upload your tracking file to USPS.");
}

QString legalPaperMessage()
{
    return QStringLiteral("Please click OK on the next window to set the paper size to legal.");
}

QString uploadQuestion(bool testRun)
{
    if (testRun)
        return QStringLiteral("USPS must approve your electronic tracking file (\"Shipping Services File\") before "
                              "you submit your labels.  Would you like to upload your file to USPS now?");
    return QStringLiteral("USPS requires you to upload your electronic tracking file (\"Shipping Services File\") to "
                          "USPS before you arrive at the post office with your mailing.\r\rIf you are sure that your "
                          "labels are correct, and would you like to upload your file to USPS now, click Yes.\r\rIf "
                          "you would rather upload your file later, you can click No and then upload it later from "
                          "the File menu above.");
}

bool isLabelPrinter(const QString& printerName)
{
    const QString upper = printerName.toUpper();
    return upper.contains(u"ZEBRA") || upper.contains(u"ZDESIGNER");
}

namespace {

// The printer, range and scale of a label printout, chosen by the user; false when nothing is to
// be printed (the dialog cancelled, or no printer usable, the warning shown).
struct LabelPrinter {
    printing::Printout out{printing::ScaleModule::Labels};
    bool zebra = false;
    QString printerName;
    printing::PageSetup savedSetup;
    bool setupChanged = false;
    bool pageSetupCancelled = false;   // the legal-paper page setup was cancelled

    ~LabelPrinter()
    {
        if (setupChanged)
            out.canvas().setPageSetup(savedSetup);
    }

    // labelCount: the labels of the document, so that the print dialog offers its pages (a label
    // printer prints a label a page, a sheet takes four); 0 for a sample, whose one sheet is printed
    // whatever pages are chosen.
    bool choose(const QString& title, const QString& legalMessage, int labelCount = 0)
    {
        try {
            if (labelPrinterInstalled()) {
                if (!chooseLabelPrinter())
                    return false;
                printerName = printing::activeDestination();
                zebra = isLabelPrinter(printerName);
            }
            if (!(labelCount > 0 ? out.askRange(title, std::max(1, labelPages(labelCount, zebra))) : out.askRange(title)))
                return false;
            if (zebra)
                return true;
            printing::Canvas& canvas = out.canvas();
            savedSetup = canvas.pageSetup();
            setupChanged = true;
            // Labels are placed from the paper's edge of a legal sheet.
            canvas.setPageSetup(printing::PageSetup{printing::Paper::Legal, false, QMarginsF(0, 0, 0, 0), true});
            if (!jobdata::legalSizeAsked) {
                platform::information(legalMessage);
                // Cancel there is the user's word not to print now: nothing is printed. A run
                // nobody attends keeps the legal paper set above.
                if (!printing::askPageSetup() && !platform::runIsUnattended()) {
                    pageSetupCancelled = true;
                    return false;
                }
                jobdata::legalSizeAsked = true;
                canvas.setPageSetup(printing::PageSetup{printing::Paper::Legal, false, QMarginsF(0, 0, 0, 0), true});
            }
            return out.GetPrinterDPI();
        } catch (const printing::PrintError&) {
            platform::warning(noDefaultPrinterMessage());
            return false;
        }
    }

    static bool labelPrinterInstalled()
    {
        const QStringList names = printing::installedPrinters().names;
        return std::any_of(names.begin(), names.end(), isLabelPrinter);
    }

    // With a label printer installed the user says which printer takes the labels; the print
    // selection dialog's caption is put back afterwards for the reports that share it.
    static bool chooseLabelPrinter()
    {
        reports::TPrintSelectDlog& dialog = reports::printSelectDlog();
        const int savedTag = dialog.Tag;
        const QString savedCaption = dialog.windowTitle();
        const auto restore = qScopeGuard([&] {
            dialog.Tag = savedTag;
            dialog.setWindowTitle(savedCaption);
        });
        dialog.Tag = reports::TPrintSelectDlog::PrinterMode;
        dialog.setWindowTitle(QStringLiteral("Choose the printer to print your labels."));
        return dialog.showModal() == QDialog::Accepted;
    }

    // Writes and sends the ZPL of one copy; false (the reason shown) when it could not be printed.
    bool sendZebra(const QStringList& lines) const
    {
        try {
            saveZebraFile(lines);
        } catch (const platform::FileError& e) {
            platform::warning(QString::fromStdString(e.what()));
            return false;
        }
        const QString failure = sendRawToPrinter(printerName, zebraLabelFilePath());
        if (!failure.isEmpty()) {
            platform::warning(QStringLiteral("The labels could not be sent to the printer \"%1\".\r\r%2")
                                  .arg(printerName, failure));
            return false;
        }
        return true;
    }
};

QString trackingFailure(const std::exception& e)
{
    return QStringLiteral("The labels could not be printed: %1.").arg(QString::fromStdString(e.what()));
}

} // namespace

int labelPages(int labelCount, bool labelPrinter)
{
    return labelPrinter ? labelCount : (labelCount + 3) / 4;
}

int labelsInPages(int labelCount, bool labelPrinter, int fromPage, int toPage)
{
    const qint64 perPage = labelPrinter ? 1 : 4;
    const qint64 first = (qint64(std::max(fromPage, 1)) - 1) * perPage;          // labels before the range
    const qint64 last = std::min<qint64>(qint64(std::max(toPage, 0)) * perPage, labelCount);
    return int(std::max<qint64>(0, last - first));
}

QString labelsLeftOutMessage(int leftOut, int labelCount, int fromPage, int toPage)
{
    return QStringLiteral("%1 of the %2 shipping labels were not printed, because the pages you chose (%3 to %4) "
                          "leave them out.\r\rYou can print them with \"Print Shipping Labels\" in the File menu.")
        .arg(leftOut)
        .arg(labelCount)
        .arg(fromPage)
        .arg(toPage);
}

namespace {

// The number of labels in the label data file; none (the reason shown) when it cannot be read.
std::optional<int> countLabels(const jobdata::Mailing& mailing)
{
    if (!QFile::exists(labels::labelFilePath(mailing))) {
        platform::warning(noLabelFileMessage());
        return std::nullopt;
    }
    try {
        return labels::labelLineCount(mailing);
    } catch (const platform::FileError& e) {
        platform::warning(QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

QString labelsTitle(const jobdata::Settings& settings)
{
    const QString jobId = jobdata::mailer::jobId.text(settings);
    return jobId.isEmpty() ? QStringLiteral("Zelmoro Shipping Labels")
                           : QStringLiteral("Job ") + jobId + QStringLiteral(" Shipping Labels");
}

// The lines of the label data file; none (the reason shown) when it cannot be read.
std::optional<QStringList> readLabelLines(const jobdata::Mailing& mailing)
{
    try {
        return labels::loadLabelFile(mailing);
    } catch (const platform::FileError& e) {
        platform::warning(QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

// The header of the label data file, and for a test run (class "USPS") the class and services of
// each test piece in turn; the saved settings come back when the run ends.
class LabelHeader {
public:
    LabelHeader(jobdata::Mailing& mailing, jobdata::Settings& settings, const QString& headerLine)
        : mailing_(mailing),
          settings_(settings),
          fields_(labels::splitLabelLine(headerLine, labels::headerFieldCount)),
          testRun_(fields_.at(labels::HeaderClass) == u"USPS")
    {
        if (testRun_)
            mailing_.uspsTestMode = true;
        snapshot_ = labels::takeTestCycleSnapshot(mailing_.category, settings_);
    }
    ~LabelHeader()
    {
        if (testRun_)
            labels::restoreTestCycleSnapshot(mailing_.category, settings_, snapshot_, false);
    }
    LabelHeader(const LabelHeader&) = delete;
    LabelHeader& operator=(const LabelHeader&) = delete;

    // The header for the piece of line i of the label data file.
    const QStringList& forPiece(int i)
    {
        if (testRun_) {
            labels::uspstestcycle(mailing_.category, settings_, labels::testCycleNumber(mailing_.pieces, i));
            fields_[labels::HeaderClass] = jobdata::mailtype::mailClass.text(settings_);
            fields_[labels::HeaderBanner] = labels::createbarcodebanner(settings_);
        }
        return fields_;
    }
    // The labels are those of the USPS test run.
    bool testRun() const { return mailing_.uspsTestMode; }
    // The settings the labels are printed with (a test piece's own while it is printed).
    const jobdata::Settings& settings() const { return settings_; }

private:
    jobdata::Mailing& mailing_;
    jobdata::Settings& settings_;
    QStringList fields_;
    bool testRun_;
    labels::TestCycleSnapshot snapshot_;
};

// Each copy of the labels of the pages chosen, one label a page, sent to the label printer.
void printZebraLabels(LabelPrinter& printer, const QStringList& lines, LabelHeader& header)
{
    const printing::PageRange& range = printer.out.range;
    printing::cancelPrintClicked = false;
    for (int copy = 1; copy <= range.copies; ++copy) {
        QStringList zpl;
        int sheet = 1;
        for (int i = 1; i < lines.size() && sheet <= range.toPage; ++i) {
            if (lines.at(i).isEmpty())
                continue;
            const QStringList& fields = header.forPiece(i);
            if (sheet >= range.fromPage)
                labelDetailsZebra(header.settings(), zpl, lines.at(i), fields, sheet, header.testRun());
            ++sheet;
        }
        if (!printer.sendZebra(zpl))
            break;
    }
}

// Each copy of the labels, four to a legal sheet, up to the last sheet chosen.
void printSheetLabels(printing::Printout& out, const QString& title, const QStringList& lines, LabelHeader& header)
{
    out.printCopies(title, false, [&] {
        int position = 1;
        int sheet = 1;
        for (int i = 1; i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            if (position == 1) {
                if (sheet > out.range.toPage)
                    break;
                out.startPage(sheet == 1);
            }
            const QStringList& fields = header.forPiece(i);
            if (out.drawing())
                labelDetails(header.settings(), out.canvas(), out.scale, lines.at(i), fields, position, sheet,
                             header.testRun());
            if (++position > 4) {
                position = 1;
                ++sheet;
            }
        }
    });
}

// Prints the labels on the printer chosen; false (the reason shown) when the run failed.
bool printLabelLines(LabelPrinter& printer, const QString& title, const QStringList& lines, LabelHeader& header)
{
    try {
        if (printer.zebra)
            printZebraLabels(printer, lines, header);
        else
            printSheetLabels(printer.out, title, lines, header);
    } catch (const printing::PrintError& e) {
        platform::warning(e.message());
        return false;
    } catch (const std::exception& e) {
        platform::warning(trackingFailure(e));
        return false;
    }
    return true;
}

// After the labels: pages that leave labels out are the user's choice, but a mailing short of
// labels must not go unnoticed. Then the upload question, when a manifest waits.
UploadChoice afterLabels(const LabelPrinter& printer, int labelCount, bool answerUploadYes, bool testRun)
{
    const printing::PageRange& range = printer.out.range;
    const int leftOut = labelCount - labelsInPages(labelCount, printer.zebra, range.fromPage, range.toPage);
    if (leftOut > 0 && !printing::cancelPrintClicked)
        platform::information(labelsLeftOutMessage(leftOut, labelCount, range.fromPage, range.toPage));

    if (!QFile::exists(platform::folders().supportFolder + QStringLiteral("ssfFile.manifest")))
        return UploadChoice::NotAsked;
    if (answerUploadYes)
        return UploadChoice::Now;
    // Enter never uploads: the file goes to USPS only when the user says so.
    return platform::information(uploadQuestion(testRun), platform::PromptButtons::YesNo,
                                 platform::PromptDefault::Neutral) == platform::Answer::Yes
               ? UploadChoice::Now
               : UploadChoice::Later;
}

} // namespace

UploadChoice PrintLabels(jobdata::Mailing& mailing, jobdata::Settings& settings, bool appendStatus,
                         bool answerUploadYes)
{
    // Counted before the print dialog, which offers every page the labels take; the lines are read
    // only for a print that goes ahead (a whole mailing's labels are tens of megabytes as text).
    const std::optional<int> labelCount = countLabels(mailing);
    if (!labelCount)
        return UploadChoice::NotAsked;
    const QString title = labelsTitle(settings);
    LabelPrinter printer;
    if (!printer.choose(title, legalPaperMessage(), std::max(1, *labelCount))) {
        // A mailing left without labels says so, and how to print them, before anything else.
        if (printer.pageSetupCancelled) {
            if (appendStatus)
                jobdata::addStatusLine(QStringLiteral("Shipping Labels Not Printed"));
            else
                jobdata::setStatusText(QStringLiteral("Shipping Labels Not Printed"));
            platform::information(labelsNotPrintedMessage());
        }
        return UploadChoice::NotAsked;
    }
    // A range past the last label would send an empty job to the printer (which a print queue
    // refuses with a message of its own): say so instead.
    const printing::PageRange& range = printer.out.range;
    const int filledPages = labelPages(*labelCount, printer.zebra);
    if (range.fromPage > filledPages) {
        platform::warning(noLabelsInRangeMessage(range.fromPage, range.toPage, filledPages));
        return UploadChoice::NotAsked;
    }

    if (appendStatus)
        jobdata::addStatusLine(QStringLiteral("Printing Shipping Labels"));
    else
        jobdata::setStatusText(QStringLiteral("Printing Shipping Labels"));
    BusyCursor busy;
    const std::optional<QStringList> lines = readLabelLines(mailing);
    if (!lines)
        return UploadChoice::NotAsked;
    // A test run's settings come back only once the run is over, the upload question included.
    LabelHeader header(mailing, settings, lines->value(0));
    if (!printLabelLines(printer, title, *lines, header))
        return UploadChoice::NotAsked;
    return afterLabels(printer, *labelCount, answerUploadYes, header.testRun());
}

QString sampleBarcodeData(const jobdata::Settings& settings)
{
    QString mailerId = jobdata::mailer::mailerId.text(settings).rightJustified(6, u'0');
    if (mailerId.size() == 7 || mailerId.size() == 8)
        mailerId = mailerId.rightJustified(9, u'0');
    const QString serial =
        jobdata::mailtype::nextSerial.text(settings).rightJustified(mailerId.size() == 9 ? 7 : 10, u'0');
    const QString text = QStringLiteral("42077002970292") + labels::createStc(settings, true) + mailerId + serial;
    return text + labels::mod10checksum(text);
}

QString samplePieceLine(const jobdata::Settings& settings)
{
    return QStringLiteral("JOHN\tSMITH\t\tBEST MANUFACTURING INC\t101 MAIN STREET\tSTE 305\tHOUSTON\tTX\t\t77002-9702"
                          "\t\t\t\tORDER 3556\t1\t\t")
           + sampleBarcodeData(settings) + u'\t';
}

void PrintSample(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    QString line;
    try {
        line = samplePieceLine(settings);
    } catch (const std::exception& e) {
        platform::warning(trackingFailure(e));
        return;
    }
    const QStringList header{jobdata::mailtype::mailClass.text(settings),
                             labels::createbarcodebanner(settings),
                             jobdata::extras::endorsement.text(settings),
                             jobdata::mailer::returnName.text(settings),
                             jobdata::mailer::returnAddress1.text(settings),
                             jobdata::mailer::returnAddress2.text(settings),
                             jobdata::mailer::returnCityStZip.text(settings),
                             jobdata::postageType(settings),
                             jobdata::mailer::permitCity.text(settings),
                             jobdata::mailer::permitState.text(settings),
                             jobdata::mailer::permitNumber.text(settings),
                             jobdata::prefs::nextContainerSerial.text(settings)};
    const QString title = QStringLiteral("Sample Parcel Label");
    LabelPrinter printer;
    if (!printer.choose(title, legalPaperMessage()
                        + QStringLiteral(" Also, make sure you have legal size paper in your printer.\r\rLabels are "
                                         "formatted for four 4\"x6\" labels per legal size sheet, such as Quill "
                                         "#710776.")))
        return;
    BusyCursor busy;
    printing::Printout& out = printer.out;
    // A sample is one sheet, whatever pages were chosen.
    out.range.fromPage = 1;
    out.range.toPage = 9999;
    try {
        if (printer.zebra) {
            for (int copy = 1; copy <= out.range.copies; ++copy) {
                QStringList zpl;
                labelDetailsZebra(settings, zpl, line, header, 1, mailing.uspsTestMode);
                if (!printer.sendZebra(zpl))
                    break;
            }
        } else {
            out.printCopies(title, false, [&] {
                out.startPage(true);
                for (int position = 1; position <= 4; ++position)
                    labelDetails(settings, out.canvas(), out.scale, line, header, position, 1, mailing.uspsTestMode);
            });
        }
    } catch (const printing::PrintError& e) {
        platform::warning(e.message());
    } catch (const std::exception& e) {
        platform::warning(trackingFailure(e));
    }
}

} // namespace shipping
