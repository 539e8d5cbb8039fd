#include "shipping/zpl.h"

#include "jobdata/jobdata.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/folders.h"
#include "platform/text.h"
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

void labelDetailsZebra(QStringList& lines, const QString& pieceLine, const QStringList& header, int sheet)
{
    const QStringList f = labels::splitLabelLine(pieceLine, labels::labelFieldCount);
    const QString classCode = header.value(labels::HeaderClass);
    const QString& tracking = f.at(labels::FieldTracking);
    const auto at = [](int x, int y) { return QStringLiteral("^FO%1,%2").arg(x).arg(y); };

    lines << QStringLiteral("^XA") << QStringLiteral("^CI28") << QStringLiteral("^LH9,9");

    // Class icon and texts.
    ClassTexts texts = classTexts(classCode);
    if (classCode == u"1") {
        lines << QStringLiteral("^FO0,0^GB203,204,5^FS") << QStringLiteral("^FO42,25^GB23,152,28^FS")
              << QStringLiteral("^FO68,25^GB85,25,23^FS") << QStringLiteral("^FO68,90^GB59,25,23^FS");
        texts.banner = QStringLiteral("USPS FIRST CLASS PKG");
    } else if (classCode == u"3" || classCode == u"4") {
        lines << QStringLiteral("^FO0,0^GB,,204^FS");
        if (classCode == u"4")
            texts.banner = QStringLiteral("USPS PS LIGHTWEIGHT\u00A9");
    }

    // Permit imprint.
    if (header.value(labels::HeaderPaymentMethod) == u"imprint" || jobdata::uspsTestMode) {
        const QStringList imprint =
            imprintLines(texts.imprintLine1, header.value(labels::HeaderPermitCity),
                         header.value(labels::HeaderPermitState), header.value(labels::HeaderPermitNumber));
        for (int k = 0; k < imprint.size(); ++k)
            lines << QStringLiteral("^FO485,%1^AQN,28").arg(33 + 30 * k) << QStringLiteral("^FB240,1,,C")
                  << zplField(imprint.at(k));
        lines << QStringLiteral("^FO483,20^GB244,163,5^FS");
    }
    lines << QStringLiteral("^FO0,203^GB812,,3^FS");

    // Class banner.
    lines << QStringLiteral("^FO0,220^A0N,56") << QStringLiteral("^FB812,1,,C") << zplField(texts.banner);
    if (classCode == u"1")
        lines << QStringLiteral("^FO690,217") << QStringLiteral("^GSN,56,56^FDC^FS");
    lines << QStringLiteral("^FO0,275^GB812,,3^FS");

    // Return address, packed.
    int y = 301;
    for (int k = labels::HeaderReturnName; k <= labels::HeaderReturnCityStZip; ++k) {
        if (header.value(k).isEmpty())
            continue;
        lines << at(34, y) + QStringLiteral("^A0N,30") << zplField(header.value(k));
        y += 31;
    }

    // Endorsement and extra services.
    y = 444;
    const QString endorsement = header.value(labels::HeaderEndorsement);
    if (!endorsement.isEmpty()) {
        lines << at(34, y) + QStringLiteral("^A0N,30") << zplField(endorsement);
        y += 31;
    }
    if (jobdata::extras::returnReceipt.isTrue() || jobdata::extras::returnReceiptMerchandise.isTrue()) {
        lines << at(34, y) + QStringLiteral("^A0N,30") << QStringLiteral("^FDRETURN RECEIPT REQUESTED^FS");
        y += 31;
    }
    if (jobdata::extras::restrictedDelivery.isTrue())
        lines << at(34, y) + QStringLiteral("^A0N,30") << QStringLiteral("^FDRESTRICTED DELIVERY^FS");

    // Package label.
    if (!f.at(labels::FieldPackageLabel).isEmpty()) {
        const QString text = (u' ' + f.at(labels::FieldPackageLabel)).rightJustified(20, u'*');
        lines << QStringLiteral("^FO300,520^A0N,30") << QStringLiteral("^FB448,1,,R") << zplField(text);
    }

    // Recipient between corner marks.
    lines << QStringLiteral("^FO94,557^GB38,,10^FS") << QStringLiteral("^FO94,557^GB0,38,10^FS");
    y = 579;
    const QString& fullName = f.at(labels::FieldFullName);
    const QString name = fullName.isEmpty()
                             ? f.at(labels::FieldFirstName) + u' ' + f.at(labels::FieldLastName)
                             : fullName;
    lines << at(113, y) + QStringLiteral("^A0N,36") << zplField(name);
    if (!fullName.isEmpty() || !f.at(labels::FieldFirstName).isEmpty() || !f.at(labels::FieldLastName).isEmpty())
        y += 41;
    for (const int k : {labels::FieldCompany, labels::FieldAddress, labels::FieldAddress2}) {
        if (f.at(k).isEmpty())
            continue;
        lines << at(113, y) + QStringLiteral("^A0N,36") << zplField(f.at(k));
        y += 41;
    }
    const CityLine city = cityLine(f);
    lines << at(113, y) + QStringLiteral("^A0N,36") << zplField(city.city + u' ' + city.state + u' ' + city.zip);
    lines << QStringLiteral("^FO780,767^GB0,38,10^FS") << QStringLiteral("^FO752,795^GB38,,10^FS");
    lines << QStringLiteral("^FO0,827^GB812,,10^FS");

    // Service banner.
    const QString banner = header.value(labels::HeaderBanner);
    lines << QStringLiteral("^FO0,850^A0N,30") << QStringLiteral("^FB812,1,,C") << zplField(banner);
    if (banner == u"USPS CERTIFIED MAIL" || banner == u"USPS REGISTERED MAIL")
        lines << QStringLiteral("^FO554,850") << QStringLiteral("^GSN,32,32^FDC^FS");

    // Barcode: subset C, FNC1, routing part, FNC1, package code; the printer adds the check
    // character. Only digits go into the field.
    QString digits;
    for (const QChar c : tracking)
        if (c >= u'0' && c <= u'9')
            digits += c;
    lines << QStringLiteral("^FO39,911^A0N,24") << QStringLiteral("^BY3,4,152") << QStringLiteral("^BCN,152,N,N,,")
          << QStringLiteral("^FD>;>8") + digits.left(12) + QStringLiteral(">8") + digits.mid(12) + QStringLiteral("^FS");
    lines << QStringLiteral("^FO0,1103^A0N,30") << QStringLiteral("^FB812,1,,C") << zplField(groupedPackageCode(digits));
    lines << QStringLiteral("^FO0,1144^GB812,,10^FS");

    // Footer.
    lines << QStringLiteral("^FO0,1176^A0N,24") << QStringLiteral("^FB753,1,,R")
          << zplField(f.at(labels::FieldOrderInfo) + footerText(f, classCode, sheet));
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
    platform::writeFileAtomically(zebraLabelFilePath(), bytes);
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
