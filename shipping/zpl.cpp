#include "shipping/zpl.h"

#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/wholefile.h"
#include "shipping/labelprint.h"

#include <QProcess>

namespace shipping {

QString zplField(const QString& text)
{
    QString out = QStringLiteral("^FH^FD");
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '_' || c == '^' || c == '~')
            out += u'_' + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        else
            out += QChar(byte);
    }
    return out + QStringLiteral("^FS");
}

namespace {

// One label's ZPL as it is written: the piece's fields, the header and the texts of its class.
struct ZplLabel {
    const jobdata::Settings& settings;
    QStringList& lines;
    const QStringList& f;
    const QStringList& header;
    const QString classCode;
    ClassTexts texts;
    const bool testRun;

    // A text at a place in a font ("0N,30": font 0, normal, 30 dots high).
    void text(int x, int y, const char* font, const QString& value)
    {
        lines << QStringLiteral("^FO%1,%2^A%3").arg(x).arg(y).arg(QLatin1String(font)) << zplField(value);
    }
    // A text set in a one-line block of the given width, aligned "L", "C" or "R".
    void block(int x, int y, const char* font, int width, char align, const QString& value)
    {
        lines << QStringLiteral("^FO%1,%2^A%3").arg(x).arg(y).arg(QLatin1String(font))
              << QStringLiteral("^FB%1,1,,%2").arg(width).arg(QLatin1Char(align)) << zplField(value);
    }
    // A text field of a piece or header line, in the column of the label it belongs to.
    void rows(int x, int& y, int step, const char* font, const QStringList& values)
    {
        for (const QString& value : values) {
            if (value.isEmpty())
                continue;
            text(x, y, font, value);
            y += step;
        }
    }
};

// The class icon of First-Class (an "F" in a frame) and of Bound Printed Matter and Parcel Select
// Lightweight (a black square); the banners of these classes differ from the canvas label's.
void zplClassIcon(ZplLabel& l)
{
    if (l.classCode == u"1") {
        l.lines << QStringLiteral("^FO0,0^GB203,204,5^FS") << QStringLiteral("^FO42,25^GB23,152,28^FS")
                << QStringLiteral("^FO68,25^GB85,25,23^FS") << QStringLiteral("^FO68,90^GB59,25,23^FS");
        l.texts.banner = QStringLiteral("USPS FIRST CLASS PKG");
    } else if (l.classCode == u"3" || l.classCode == u"4") {
        l.lines << QStringLiteral("^FO0,0^GB,,204^FS");
        if (l.classCode == u"4")
            l.texts.banner = QStringLiteral("USPS PS LIGHTWEIGHT\u00A9");
    }
}

// The permit imprint in its frame at the top right, for imprint payment and test runs.
void zplImprint(ZplLabel& l)
{
    if (l.header.value(labels::HeaderPaymentMethod) != u"imprint" && !l.testRun)
        return;
    const QStringList imprint =
        imprintLines(l.texts.imprintLine1, l.header.value(labels::HeaderPermitCity),
                     l.header.value(labels::HeaderPermitState), l.header.value(labels::HeaderPermitNumber));
    for (int k = 0; k < imprint.size(); ++k)
        l.block(485, 33 + 30 * k, "QN,28", 240, 'C', imprint.at(k));
    l.lines << QStringLiteral("^FO483,20^GB244,163,5^FS");
}

// The class banner between two rules; First-Class carries the trademark sign after it.
void zplClassBanner(ZplLabel& l)
{
    l.lines << QStringLiteral("^FO0,203^GB812,,3^FS");
    l.block(0, 220, "0N,56", 812, 'C', l.texts.banner);
    if (l.classCode == u"1")
        l.lines << QStringLiteral("^FO690,217") << QStringLiteral("^GSN,56,56^FDC^FS");
    l.lines << QStringLiteral("^FO0,275^GB812,,3^FS");
}

// The return address, packed from the top, then the endorsement and the extra services from a
// fixed line, packed too.
void zplSender(ZplLabel& l)
{
    int y = 301;
    QStringList address;
    for (int k = labels::HeaderReturnName; k <= labels::HeaderReturnCityStZip; ++k)
        address << l.header.value(k);
    l.rows(34, y, 31, "0N,30", address);
    y = 444;
    l.rows(34, y, 31, "0N,30", {l.header.value(labels::HeaderEndorsement)});
    if (jobdata::extras::returnReceipt.isTrue(l.settings)
        || jobdata::extras::returnReceiptMerchandise.isTrue(l.settings)) {
        l.lines << QStringLiteral("^FO34,%1^A0N,30").arg(y) << QStringLiteral("^FDRETURN RECEIPT REQUESTED^FS");
        y += 31;
    }
    if (jobdata::extras::restrictedDelivery.isTrue(l.settings))
        l.lines << QStringLiteral("^FO34,%1^A0N,30").arg(y) << QStringLiteral("^FDRESTRICTED DELIVERY^FS");
}

// The package label, right-aligned with stars in front to 20 characters.
void zplPackageLabel(ZplLabel& l)
{
    if (l.f.at(labels::FieldPackageLabel).isEmpty())
        return;
    l.block(300, 520, "0N,30", 448, 'R', (u' ' + l.f.at(labels::FieldPackageLabel)).rightJustified(20, u'*'));
}

// The recipient between corner marks: the name line (always, even empty), the company and the
// address lines that are filled, the city line.
void zplRecipient(ZplLabel& l)
{
    const QStringList& f = l.f;
    l.lines << QStringLiteral("^FO94,557^GB38,,10^FS") << QStringLiteral("^FO94,557^GB0,38,10^FS");
    int y = 579;
    const QString& fullName = f.at(labels::FieldFullName);
    l.text(113, y, "0N,36",
           fullName.isEmpty() ? f.at(labels::FieldFirstName) + u' ' + f.at(labels::FieldLastName) : fullName);
    if (!fullName.isEmpty() || !f.at(labels::FieldFirstName).isEmpty() || !f.at(labels::FieldLastName).isEmpty())
        y += 41;
    l.rows(113, y, 41, "0N,36", {f.at(labels::FieldCompany), f.at(labels::FieldAddress), f.at(labels::FieldAddress2)});
    const CityLine city = cityLine(f);
    l.text(113, y, "0N,36", city.city + u' ' + city.state + u' ' + city.zip);
    l.lines << QStringLiteral("^FO780,767^GB0,38,10^FS") << QStringLiteral("^FO752,795^GB38,,10^FS");
    l.lines << QStringLiteral("^FO0,827^GB812,,10^FS");
}

// The service banner; certified and registered mail carry the trademark sign after it.
void zplServiceBanner(ZplLabel& l)
{
    const QString banner = l.header.value(labels::HeaderBanner);
    l.block(0, 850, "0N,30", 812, 'C', banner);
    if (banner == u"USPS CERTIFIED MAIL" || banner == u"USPS REGISTERED MAIL")
        l.lines << QStringLiteral("^FO554,850") << QStringLiteral("^GSN,32,32^FDC^FS");
}

// The barcode: subset C, FNC1, routing part, FNC1, package code; the printer adds the check
// character. Only digits go into the field. The package code in groups below it, then a rule.
void zplBarcode(ZplLabel& l)
{
    QString digits;
    for (const QChar c : l.f.at(labels::FieldTracking))
        if (c >= u'0' && c <= u'9')
            digits += c;
    l.lines << QStringLiteral("^FO39,911^A0N,24") << QStringLiteral("^BY3,4,152") << QStringLiteral("^BCN,152,N,N,,")
            << QStringLiteral("^FD>;>8") + digits.left(12) + QStringLiteral(">8") + digits.mid(12) + QStringLiteral("^FS");
    l.block(0, 1103, "0N,30", 812, 'C', groupedPackageCode(digits));
    l.lines << QStringLiteral("^FO0,1144^GB812,,10^FS");
}

// The order information with the sack and sheet, right-aligned at the foot.
void zplFooter(ZplLabel& l, int sheet)
{
    l.block(0, 1176, "0N,24", 753, 'R', l.f.at(labels::FieldOrderInfo) + footerText(l.f, l.classCode, sheet, l.testRun));
}

} // namespace

void labelDetailsZebra(const jobdata::Settings& settings, QStringList& lines, const QString& pieceLine,
                       const QStringList& header, int sheet, bool testRun)
{
    const QStringList f = labels::splitLabelLine(pieceLine, labels::labelFieldCount);
    const QString classCode = header.value(labels::HeaderClass);
    ZplLabel l{settings, lines, f, header, classCode, classTexts(settings, classCode), testRun};
    lines << QStringLiteral("^XA") << QStringLiteral("^CI28") << QStringLiteral("^LH9,9");
    for (const auto step : {zplClassIcon, zplImprint, zplClassBanner, zplSender, zplPackageLabel, zplRecipient,
                            zplServiceBanner, zplBarcode})
        step(l);
    zplFooter(l, sheet);
    lines << QStringLiteral("^XZ");
}

QString zebraLabelFilePath()
{
    return platform::folders().supportFolder + QStringLiteral("zebraLabelFile.txt");
}

void saveZebraFile(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toLatin1();
        bytes += '\n';
    }
    // The program's own file: a link planted in its place is replaced, never written through.
    platform::writeWholeFile(zebraLabelFilePath(), bytes, platform::AtLink::replace);
}

QString sendRawToPrinter(const QString& printer, const QString& path)
{
    QProcess lp;
    lp.setProcessChannelMode(QProcess::MergedChannels);
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), printer, QStringLiteral("-o"), QStringLiteral("raw"), path});
    if (!lp.waitForStarted(10000))
        return QStringLiteral("The print command \"lp\" could not be started (%1).").arg(lp.errorString());
    if (!lp.waitForFinished(60000)) {
        lp.kill();
        lp.waitForFinished();
        return QStringLiteral("The print command \"lp\" did not finish.");
    }
    const QString output = QString::fromLocal8Bit(lp.readAll()).trimmed();
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("The print command \"lp\" failed (status %1).").arg(lp.exitCode())
                                : output;
    return {};
}

} // namespace shipping
