// The pending manifest: its header and detail records, the postage, rate indicator, entry, zone
// and extra-service fields of each piece, and the writing of the file.
#include "shipping/manifest.h"

#include "jobdata/jobtables.h"
#include "jobdata/piecetable.h"
#include "jobdata/pricetables.h"
#include "jobdata/runstate.h"
#include "jobdata/settingslines.h"
#include "labels/labels.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "presort/referencetables.h"
#include "presort/sortresults.h"
#include "presort/zones.h"

#include <QFile>
#include <QSaveFile>
#include <functional>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace shipping {

ManifestError::ManifestError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

const QChar blank(u' ');

// Places a field into the record in place (the record is at least `last` characters long).
void place(QString& r, QStringView value, int first, int last)
{
    const int width = last - first + 1;
    QChar* out = r.data() + (first - 1);
    const qsizetype n = std::min<qsizetype>(value.size(), width);
    const QChar* in = value.constData();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = in[i];
    for (qsizetype i = n; i < width; ++i)
        out[i] = u' ';
}

QString zeroFilled(const QString& text, int width)
{
    return text.rightJustified(width, u'0');
}

QString zeroFilled(qint64 value, int width)
{
    return zeroFilled(QString::number(value), width);
}

// Money is held exactly: amounts in millionths of a dollar, read from the decimal price texts.
using Micros = qint64;

// A decimal text in dollars ("2.66", ".39", "0") as millionths; nullopt when it is no number
// (the empty text of a price that does not exist included).
std::optional<Micros> microsOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype point = t.indexOf(u'.');
    const QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    if (fraction.size() > 6)
        return std::nullopt;
    fraction = fraction.leftJustified(6, u'0');
    bool okWhole = true;
    const qint64 w = whole.isEmpty() ? 0 : whole.toLongLong(&okWhole);
    bool okFraction = true;
    const qint64 f = fraction.toLongLong(&okFraction);
    if (!okWhole || !okFraction || w < 0 || whole.startsWith(u'+') || fraction.startsWith(u'+')
        || fraction.startsWith(u'-'))
        return std::nullopt;
    return w * 1000000 + f;
}

// A price table cell; 0 for a cell that holds no price.
Micros price(const jobdata::PriceTable& table, int cell)
{
    return microsOf(jobdata::priceEntry(table, cell)).value_or(0);
}

// The mailing's class and the terms of its pieces that the settings give.
struct Terms {
    QString mailClass;       // mailtype line 1
    bool nonprofit = false;  // line 2 "1"
    QString size;            // line 3
    bool irregular = false;  // line 8 "1"
    QString ounces;          // line 5
    QString extras;          // the codes of the chosen extra services
    QString fees;            // their fees, six digits each, for the first five codes
    QString insuredValue;    // positions 444-450
};

bool isMarketing(const Terms& t) { return t.mailClass == u"0"; }
bool isFirstClass(const Terms& t) { return t.mailClass == u"1"; }
bool isBoundPrinted(const Terms& t) { return t.mailClass == u"3"; }
bool isLightweight(const Terms& t) { return t.mailClass == u"4"; }

// A dollar value of the extra services (insured or registered) in whole cents.
std::optional<qint64> centsOfValue(const jobdata::SettingsLine& line)
{
    double value = 0;
    if (line.text().trimmed().isEmpty() || !platform::tryDecimal(line.text().trimmed(), &value) || value < 0)
        return std::nullopt;
    return qint64(platform::roundHalfEven(value * 100.0));
}

QString insuredValueField()
{
    if (!jobdata::extras::insuredUpTo500.isTrue() && !jobdata::extras::insuredOver500.isTrue())
        return QStringLiteral("0000000");
    if (jobdata::extras::insuredValue.text().isEmpty())
        return QStringLiteral("0000000");
    const std::optional<qint64> cents = centsOfValue(jobdata::extras::insuredValue);
    if (!cents)
        throw ManifestError(QStringLiteral("The insured value in the extra services (%1) is not an amount "
                                           "of money, so the manifest could not be written.")
                                .arg(jobdata::extras::insuredValue.text()));
    return zeroFilled(*cents, 7);
}

Terms currentTerms()
{
    Terms t;
    t.mailClass = jobdata::mailtype::mailClass.text();
    t.nonprofit = jobdata::mailtype::priceCategory.text() == u"1";
    t.size = jobdata::mailtype::sizeCategory.text();
    t.irregular = jobdata::mailtype::machinability.text() == u"1";
    t.ounces = jobdata::mailtype::pieceWeight.text();
    t.extras = createExtras();
    for (int j = 0; j < 5; ++j) {
        const QString code = t.extras.mid(3 * j, 3);
        t.fees += code.size() == 3 ? extrasRate(code) : QStringLiteral("000000");
    }
    t.insuredValue = insuredValueField();
    return t;
}

// Entry row of a container's destination entry: None 0, DNDC 1, DSCF 2.
int entryRow(const QString& entry)
{
    if (entry == u"DNDC")
        return 1;
    if (entry == u"DSCF")
        return 2;
    return 0;
}

// Column of a price level: MNDC 0, NDC 1, SCF 2, 5D 3; -1 for a level without a price.
int levelColumn(const QString& level)
{
    if (level == u"MNDC")
        return 0;
    if (level == u"NDC")
        return 1;
    if (level == u"SCF")
        return 2;
    if (level == u"5D")
        return 3;
    return -1;
}

// What a piece takes from its container: the destination entry and the price level of the first
// package in it.
struct ContainerTerms {
    QString entry;
    QString level;
    // The postage of its pieces, the same for all of them outside Bound Printed Matter (whose
    // price depends on each piece's zone); kept once worked out while one file is written.
    mutable std::optional<QString> postage;
};

// The terms of every container of the sort, by number (entry 0 unused).
std::vector<ContainerTerms> containerTerms()
{
    std::vector<ContainerTerms> out(std::size_t(std::max(jobdata::bagCounter(), 1)));
    for (int b = 1; b < jobdata::bagCounter(); ++b)
        out[std::size_t(b)].entry = jobdata::bag(b).bagEntry;
    std::vector<bool> found(out.size(), false);
    for (int p = 1; p < jobdata::pkgCounter(); ++p) {
        const jobdata::Package& pkg = jobdata::package(p);
        if (pkg.pkgBag >= 1 && pkg.pkgBag < int(out.size()) && !found[std::size_t(pkg.pkgBag)]) {
            found[std::size_t(pkg.pkgBag)] = true;
            out[std::size_t(pkg.pkgBag)].level = pkg.pkgPrice;
        }
    }
    return out;
}

// The container of a piece line; a number the sort does not have means the label data is not
// this sort's, and a manifest from it would describe another mailing.
const ContainerTerms& containerOf(const std::vector<ContainerTerms>& containers, const QString& number)
{
    int n = 0;
    if (!platform::tryInteger(number.trimmed(), &n) || n < 1 || n >= int(containers.size()))
        throw ManifestError(QStringLiteral("The label data file names container \"%1\", which the sorted "
                                           "mailing does not have, so no manifest was written. Please sort "
                                           "the mailing list again.")
                                .arg(number));
    return containers[std::size_t(n)];
}

// Weight in ten-thousandths of a pound from the nine-digit weight text.
qint64 weightTenThousandths(const QString& weight)
{
    int value = 0;
    if (!platform::tryInteger(weight, &value))
        throw platform::ConversionError(QStringLiteral("\"%1\" is not a weight.").arg(weight));
    return value;
}

// The piece weight in whole ounces, a fraction rounded up.
int wholeOunces(const QString& ounces)
{
    const double value = platform::decimalValue(ounces);
    // Half a millionth of an ounce is no real weight: a weight typed as 4.0000 stays 4.
    return int(std::ceil(value - 1e-9));
}

// The zone of a destination ZIP as the chart gives it ("1" to "9").
QString zoneOf(const QString& zip)
{
    return presort::zoneFinder(platform::integerValue(zip), false);
}

// A price made of a piece price and a pound price, in units of 1e-10 dollars.
using Fine = qint64;

Fine piecePlusPounds(Micros piece, Micros perPound, qint64 tenThousandths)
{
    return piece * 10000 + perPound * tenThousandths;
}

Fine ratePrice(const Terms& t, const ContainerTerms& c, const QString& zip, qint64 w, int count)
{
    const int e = entryRow(c.entry);
    const int col = levelColumn(c.level);
    const qint64 maxLight = 2063;  // 0.2063 lb, 3.3 ounces
    if (isMarketing(t)) {
        static const bool priced[3][4] = {
            {true, true, false, false},   // None: MNDC, NDC
            {false, true, true, true},    // DNDC: NDC, SCF, 5D
            {false, false, true, true},   // DSCF: SCF, 5D
        };
        if (col < 0 || !priced[e][col])
            return 0;
        const int np = t.nonprofit ? 10 : 0;
        if (w <= maxLight) {
            if (t.size == u"3")
                return price(jobdata::mmParcelPrices, 4 * np + 4 * e + col) * 10000;
            if (t.size == u"4")
                return price(jobdata::mmOtherParcelPrices, 40 + 4 * e + col) * 10000;
            return 0;
        }
        int row = 0;
        if (t.size == u"3")
            row = 4 + np;
        else if (t.size == u"4" && t.irregular)
            row = 15;
        else if (t.size == u"4") {
            if (col == 2)
                return 0;  // machinable parcels have no SCF price
            row = 16;
        } else
            return 0;
        return piecePlusPounds(price(jobdata::mmHeavyPrices, 7 * row + col),
                               price(jobdata::mmHeavyPrices, 7 * row + 4 + e), w);
    }
    if (isFirstClass(t)) {
        const int n = wholeOunces(t.ounces);
        Micros p = price(jobdata::fcPackagePrices, n - 1);
        if (t.irregular)
            p += price(jobdata::fcPackagePrices, 17);
        return p * 10000;
    }
    if (isBoundPrinted(t)) {
        int z = platform::integerValue(zoneOf(zip));
        z = std::clamp(z, 2, 8);
        if (count - 1 > 299)
            return piecePlusPounds(price(jobdata::bpmParcelPiecePrices, e),
                                   price(jobdata::bpmParcelPoundPrices, 8 * e + z - 1), std::max<qint64>(w, 10000));
        qint64 n = (w + 9999) / 10000;  // whole pounds, rounded up
        int h = 1;
        const qint64 fraction = w % 10000;
        if (w > 10000 && w < 50000 && fraction > 0 && fraction <= 5000) {
            h = 2;
            n -= 1;
        }
        return price(jobdata::bpmNonPresortPrices, int(16 * (n - 1) + 8 * (h - 1) + z - 1)) * 10000;
    }
    if (isLightweight(t)) {
        int k = -1;
        if (e == 0 && col == 0)
            k = 0;
        else if (e == 0 && col == 1)
            k = 1;
        else if (e == 1 && col == 1)
            k = 2;
        else if (e == 1 && col == 2)
            k = 3;
        else if (e == 2 && col == 2)
            k = 4;
        else if (e == 1 && col == 3)
            k = 5;
        else if (e == 2 && col == 3)
            k = 6;
        if (k < 0)
            return 0;
        const int n = wholeOunces(t.ounces);
        return price(jobdata::pslwPrices, 7 * (n - 1) + k) * 10000;
    }
    return 0;
}

// Tenths of a cent, rounded up unless the price lies within 0.00001 dollars above a whole tenth.
QString postageField(Fine p)
{
    const qint64 tenth = 10000000;  // 0.001 dollars
    qint64 s = (p + tenth / 2) / tenth;
    if (p > s * tenth + 100000)
        s += 1;
    return zeroFilled(s, 7);
}

QString rateIndicator(const Terms& t, const QString& level, int count)
{
    static const char* const marketing[2][4] = {{"MB", "BM", "3D", "5D"}, {"NM", "ND", "NT", "N5"}};
    static const char* const lightweight[4] = {"BB", "DC", "DE", "DF"};
    const int col = levelColumn(level);
    if (isMarketing(t))
        return col < 0 ? QString() : QString::fromLatin1(marketing[t.nonprofit ? 1 : 0][col]);
    if (isLightweight(t))
        return col < 0 ? QString() : QString::fromLatin1(lightweight[col]);
    if (isFirstClass(t))
        return QStringLiteral("SP");
    if (isBoundPrinted(t))
        return count - 1 > 299 ? QStringLiteral("PR") : QStringLiteral("NP");
    return QString();
}

QString mailClassCode(const Terms& t)
{
    if (isMarketing(t))
        return t.size == u"3" ? QStringLiteral("S2") : QStringLiteral("SA");
    if (isFirstClass(t))
        return QStringLiteral("FC");
    if (isBoundPrinted(t))
        return QStringLiteral("BB");
    if (isLightweight(t))
        return QStringLiteral("LW");
    return QString();
}

// The entry facility type of the mailing: blank at a post office, "S" at the SCF, and at the
// home ZIP's second facility "F" for an ASF, "B" for an NDC.
QString entryFacilityType()
{
    const QString kind = jobdata::mailer::entryKind.text();
    if (kind == u"1")
        return QStringLiteral("S");
    if (kind != u"2")
        return QString();
    int home = 0;
    const QString homeZip = jobdata::mailer::homeZip.text();
    if (homeZip.size() == 5 && platform::tryInteger(homeZip, &home)) {
        const int prefix = home / 100;
        if (presort::chartValue(presort::asfChart, prefix) > 0)
            return QStringLiteral("F");
        if (presort::chartValue(presort::ndcChart, prefix) > 0)
            return QStringLiteral("B");
    }
    return QStringLiteral("F");
}

// The fields of a detail record that are the same for every piece of the mailing.
QString detailTemplate(const Terms& t)
{
    QString r(detailLength, blank);
    const auto put = [&r](const QString& value, int first, int last) { r = fixedinsert(value, r, first, last); };
    put(QStringLiteral("D1"), 1, 2);
    put(mailClassCode(t), 37, 38);
    put(QStringLiteral("C01 "), 43, 46);
    put(entryFacilityType(), 56, 56);
    const QString owner = jobdata::mailer::ownerMailerId.text();
    if (!owner.isEmpty() && owner != jobdata::mailer::mailerId.text())
        put(owner, 84, 92);
    put(QStringLiteral("SK"), 127, 128);
    put(jobdata::statement::ownerCrid.text(), 201, 215);
    put(QStringLiteral("00000000"), 261, 268);
    put(QStringLiteral("000000"), 269, 274);
    const QString payment = jobdata::statement::postageType.text();
    if (payment == u"imprint") {
        // The permit of the permit office; the statement's permit number when the mailer has none.
        QString permit = jobdata::mailer::permitNumber.text();
        if (permit.isEmpty())
            permit = jobdata::statement::permitNo.text();
        put(zeroFilled(permit, 10), 275, 284);
        put(QStringLiteral("01"), 285, 286);
    } else if (payment == u"meter") {
        put(QStringLiteral("06"), 285, 286);
        put(zeroFilled(jobdata::mailer::meterSerial.text(), 20), 292, 311);
    } else if (payment == u"precancel") {
        put(QStringLiteral("07"), 285, 286);
    }
    put(jobdata::mailer::permitZip.text(), 287, 291);
    put(QStringLiteral("P"), 325, 325);
    put(QStringLiteral("1"), 362, 362);
    put(t.size == u"3" || jobdata::uspsTestMode ? QStringLiteral("3") : QStringLiteral("4"), 372, 372);
    put(QStringLiteral("00"), 376, 377);
    put(QStringLiteral("00000"), 378, 382);
    put(QStringLiteral("00000"), 383, 387);
    put(QStringLiteral("00000"), 388, 392);
    put(QStringLiteral("000000"), 393, 398);
    for (int j = 0; j < 5; ++j) {
        const QString code = t.extras.mid(3 * j, 3);
        put(code, 399 + 9 * j, 401 + 9 * j);
        put(t.fees.mid(6 * j, 6), 402 + 9 * j, 407 + 9 * j);
    }
    put(t.insuredValue, 444, 450);
    put(QStringLiteral("000000"), 451, 456);
    put(QStringLiteral("0000"), 457, 460);
    put(QStringLiteral("0000000"), 463, 469);
    put(QStringLiteral("0000000"), 472, 478);
    put(QStringLiteral("0000000"), 483, 489);
    put(QStringLiteral("000000000"), 490, 498);
    put(QStringLiteral("1"), 500, 500);
    put(QStringLiteral("N"), 503, 503);
    put(QStringLiteral("1"), 505, 505);
    put((jobdata::mailer::returnAddress1.text() + blank + jobdata::mailer::returnAddress2.text()).trimmed(), 703,
        750);
    // The last line of the return address: city, state and ZIP code, perhaps with its add-on.
    const QString last = jobdata::mailer::returnCityStZip.text();
    const int n = int(last.size());
    const bool plus4 = platform::charsFromTo(last, n - 4, n - 4) == u"-";
    const int cityLength = plus4 ? n - 14 : n - 9;
    const int statePos = plus4 ? n - 12 : n - 7;
    const int zipPos = plus4 ? n - 9 : n - 4;
    put(platform::firstChars(last, cityLength), 751, 778);
    put(statePos >= 1 ? platform::charsFromTo(last, statePos, statePos + 1) : QString(), 779, 780);
    put(zipPos >= 1 ? platform::charsFromTo(last, zipPos, zipPos + 4) : QString(), 781, 785);
    return r;
}

// A piece line is either text or, as the manifest of a sort reads it, the label data file's own
// Windows-1252 bytes: a hundred thousand lines need not be decoded only to be encoded again.
bool isNoName(QStringView value)
{
    if (value.size() != 19 && value.size() != 8)
        return false;
    const QString upper = value.toString().toUpper();
    return upper == u"OR CURRENT RESIDENT" || upper == u"OCCUPANT";
}

// No other character of the code page turns into an ASCII letter when set in capitals, so
// comparing the ASCII letters alone finds the same names.
bool isNoName(QByteArrayView value)
{
    return (value.size() == 19 && qstrnicmp(value.data(), 19, "OR CURRENT RESIDENT", 19) == 0)
           || (value.size() == 8 && qstrnicmp(value.data(), 8, "OCCUPANT", 8) == 0);
}

QString textOf(QStringView value)
{
    return value.toString();
}

QString textOf(QByteArrayView value)
{
    return platform::fromWindows1252(value);
}

// Characters from..from+n-1 (0-based) of a text, clamped to the text.
template <class View>
View part(View s, qsizetype from, qsizetype n)
{
    if (from >= s.size() || n <= 0)
        return {};
    return s.sliced(from, std::min(n, s.size() - from));
}

// Two texts with a blank between them.
QString joined(QStringView a, QStringView b)
{
    QString s;
    s.reserve(a.size() + 1 + b.size());
    s.append(a).append(blank).append(b);
    return s;
}

QByteArray joined(QByteArrayView a, QByteArrayView b)
{
    QByteArray s;
    s.reserve(a.size() + 1 + b.size());
    s.append(a).append(' ').append(b);
    return s;
}

// The 19 fields of a piece line, as splitLabelLine gives them, as views into the line.
template <class View>
std::array<View, labels::labelFieldCount> fieldsOf(View line)
{
    std::array<View, labels::labelFieldCount> f{};
    int n = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size() && n < labels::labelFieldCount; ++i) {
        if (i == line.size() || line[i] == u'\t' || line[i] == u'|') {
            f[std::size_t(n++)] = line.sliced(start, i - start);
            start = i + 1;
        }
    }
    return f;
}

// The piece's own fields, each handed to put(value, first, last).
template <class View, class Put>
void pieceFields(Put&& put, const Terms& t, const std::vector<ContainerTerms>& containers, View line,
                 const QString& weight, int count, bool samePostagePerContainer)
{
    std::array<View, labels::labelFieldCount> f = fieldsOf(line);
    for (int i = labels::FieldFirstName; i <= labels::FieldCompany; ++i)
        if (isNoName(f[std::size_t(i)]))
            f[std::size_t(i)] = View();
    const auto field = [&f](labels::LabelField n) { return f[std::size_t(n)]; };

    const View tracking = field(labels::FieldTracking);
    put(tracking, 3, 36);
    put(part(tracking, 14, 3), 39, 41);

    QString five;
    QString addOn;
    if (!field(labels::FieldZip).isEmpty()) {
        QString z = textOf(field(labels::FieldZip));
        if (z.size() == 5)
            z += QStringLiteral("-    ");
        else if (z.size() == 6)
            z += QStringLiteral("    ");
        five = z.left(5);
        addOn = z.size() == 10 ? platform::charsFromTo(z, 7, 10) : platform::charsFromTo(z, 6, 9);
    } else {
        five = textOf(field(labels::FieldZip5));
        addOn = textOf(field(labels::FieldZip4));
    }
    put(five, 47, 51);
    put(addOn, 52, 55);

    if (!isFirstClass(t))
        put(field(labels::FieldContainerCode), 93, 126);

    const ContainerTerms& c = containerOf(containers, textOf(field(labels::FieldContainer)));
    if (samePostagePerContainer && !isBoundPrinted(t)) {
        if (!c.postage)
            c.postage = postageField(ratePrice(t, c, five, weightTenThousandths(weight), count));
        put(*c.postage, 318, 324);
    } else {
        put(postageField(ratePrice(t, c, five, weightTenThousandths(weight), count)), 318, 324);
    }
    put(weight, 363, 371);
    put(rateIndicator(t, c.level, count), 373, 374);
    put(c.entry == u"DSCF" ? u"S" : c.entry == u"DNDC" ? u"B" : u"N", 375, 375);
    if (isBoundPrinted(t))
        put(platform::firstChars(u'0' + zoneOf(five), 2), 376, 377);

    put(field(labels::FieldDeliveryPoint), 506, 507);
    if (!field(labels::FieldFullName).isEmpty())
        put(field(labels::FieldFullName), 579, 626);
    else if (field(labels::FieldLastName).isEmpty())
        put(field(labels::FieldCompany), 579, 626);
    else
        put(joined(field(labels::FieldFirstName), field(labels::FieldLastName)), 579, 626);
    if (field(labels::FieldAddress2).isEmpty())
        put(field(labels::FieldAddress), 627, 674);
    else
        put(joined(field(labels::FieldAddress), field(labels::FieldAddress2)), 627, 674);
}

// The piece's record over the mailing's template.
QString detailOfPiece(QString r, const Terms& t, const std::vector<ContainerTerms>& containers, const QString& line,
                      const QString& weight, int count)
{
    pieceFields([&r](QStringView value, int first, int last) { place(r, value, first, last); }, t, containers,
                QStringView(line), weight, count, false);
    return r;
}

// A byte of a name or address as the manifest carries it: the five bytes the code page leaves
// undefined (control characters when read as text) become '?', since USPS reads the file as text.
char manifestByte(char c)
{
    const bool undefined = c == '\x81' || c == '\x8D' || c == '\x8F' || c == '\x90' || c == '\x9D';
    return undefined ? '?' : c;
}

// Places a field into a record already in the file's single-byte code page.
void placeBytes(char* r, QStringView value, int first, int last)
{
    const int width = last - first + 1;
    char* out = r + (first - 1);
    const qsizetype n = std::min<qsizetype>(value.size(), width);
    const QChar* in = value.constData();
    bool plain = true;
    for (qsizetype i = 0; i < n && plain; ++i)
        plain = in[i].unicode() < 0x80;
    qsizetype written = n;
    if (plain) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(in[i].unicode());
    } else {
        const QByteArray bytes = platform::toWindows1252(value.left(n).toString());
        written = std::min<qsizetype>(bytes.size(), width);
        std::transform(bytes.constData(), bytes.constData() + written, out, manifestByte);
    }
    std::fill(out + written, out + width, ' ');
}

// The same for a field still in the label data file's bytes, which are the record's code page.
void placeBytes(char* r, QByteArrayView value, int first, int last)
{
    const int width = last - first + 1;
    char* out = r + (first - 1);
    const qsizetype n = std::min<qsizetype>(value.size(), width);
    std::transform(value.data(), value.data() + n, out, manifestByte);
    std::fill(out + n, out + width, ' ');
}

} // namespace

QString pendingManifestPath()
{
    return platform::folders().supportFolder + QStringLiteral("ssfFile.manifest");
}

QString fixedinsert(const QString& value, const QString& record, int first, int last)
{
    if (first < 1 || last < first)
        return record;
    QString r = record;
    if (r.size() < last)
        r = r.leftJustified(last, blank);
    const int width = last - first + 1;
    r.replace(first - 1, width, value.left(width).leftJustified(width, blank));
    return r;
}

QString manifestWeightText()
{
    if (jobdata::uspsTestMode)
        return QStringLiteral("000005000");
    const QString ounces = jobdata::mailtype::pieceWeight.text();
    if (ounces.isEmpty())
        return QStringLiteral("000000000");
    QString text = platform::decimalText(platform::decimalValue(ounces) / 16.0 + 0.000001, 4);
    text.remove(text.size() - 5, 1);
    return zeroFilled(text, 9);
}

QString ssfheader(int count)
{
    const QString mid = jobdata::mailer::mailerId.text();
    const bool six = mid.size() == 6;
    const QDateTime now = platform::now();
    const QString stamp = zeroFilled(now.date().dayOfYear(), 3) + zeroFilled(now.time().hour(), 2)
        + zeroFilled(now.time().minute(), 2);
    QString r(headerLength, blank);
    const auto put = [&r](const QString& value, int first, int last) { r = fixedinsert(value, r, first, last); };
    put(QStringLiteral("H1"), 1, 2);
    put(six ? QStringLiteral("93") : QStringLiteral("92"), 3, 4);
    put(QStringLiteral("750"), 5, 7);
    if (six) {
        put(mid, 8, 13);
        put(QStringLiteral("000") + stamp, 14, 23);
    } else {
        put(mid, 8, 16);
        put(stamp, 17, 23);
    }
    put(labels::mod10checksum(platform::charsFromTo(r, 3, 23)), 24, 24);
    put(QStringLiteral("2"), 37, 37);
    put(entryFacilityType(), 52, 52);
    put(jobdata::mailer::postOfficeZip.text(), 53, 57);
    put(QStringLiteral("0000"), 58, 61);
    put(QStringLiteral("000000"), 67, 72);
    put(QStringLiteral("017"), 75, 77);
    put(presort::ssfTransactionNumber, 78, 89);
    put(QStringLiteral("9130"), 90, 93);
    put(u'M' + jobdata::versionNumber, 94, 101);
    put(zeroFilled(count, 9), 102, 110);
    put(mid, 111, six ? 116 : 119);
    return r;
}

QString ssfdetail(const QString& line, const QString& weight, int count)
{
    const Terms t = currentTerms();
    return detailOfPiece(detailTemplate(t), t, containerTerms(), line, weight, count);
}

QString ssfRateCalc(const QString& container, const QString& zip, const QString& weight, int count)
{
    const Terms t = currentTerms();
    const std::vector<ContainerTerms> containers = containerTerms();
    return postageField(ratePrice(t, containerOf(containers, container), zip, weightTenThousandths(weight), count));
}

QString createExtras()
{
    using namespace jobdata::extras;
    const bool restricted = restrictedDelivery.isTrue();
    QString codes;
    if (tracking.isTrue())
        codes += QStringLiteral("920");
    if (insuredUpTo500.isTrue())
        codes += QStringLiteral("930");
    if (insuredOver500.isTrue())
        codes += restricted ? QStringLiteral("934") : QStringLiteral("931");
    if (signature.isTrue())
        codes += restricted && !registered.isTrue() ? QStringLiteral("924") : QStringLiteral("921");
    if (certified.isTrue())
        codes += restricted ? QStringLiteral("911") : QStringLiteral("910");
    if (registered.isTrue())
        codes += restricted ? QStringLiteral("941") : QStringLiteral("940");
    if (returnReceiptMerchandise.isTrue())
        codes += QStringLiteral("960");
    if (returnReceipt.isTrue())
        codes += QStringLiteral("955");
    if (electronicReturnReceipt.isTrue())
        codes += QStringLiteral("957");
    return codes;
}

QString extrasRate(const QString& code)
{
    const jobdata::PriceTable& p = jobdata::extraServicePrices;
    const auto valueOf = [](const jobdata::SettingsLine& line, const char* what) {
        const std::optional<qint64> cents = centsOfValue(line);
        if (!cents)
            throw ManifestError(QStringLiteral("The %1 value in the extra services is missing or is not an "
                                               "amount of money, so the manifest could not be written. "
                                               "Please set it in the extra services and sort again.")
                                    .arg(QLatin1String(what)));
        return *cents;
    };
    Micros fee = 0;
    if (code == u"920") {
        const bool marketingParcels = jobdata::mailtype::mailClass.text() == u"0"
            && jobdata::mailtype::sizeCategory.text() == u"3";
        fee = marketingParcels ? price(p, 48) : 0;
    } else if (code == u"930" || code == u"931" || code == u"934") {
        const qint64 v = valueOf(jobdata::extras::insuredValue, "insured");
        static const qint64 upTo[7] = {5000, 10000, 20000, 30000, 40000, 50000, 60000};
        int cell = -1;
        for (int i = 0; i < 7 && cell < 0; ++i)
            if (v <= upTo[i])
                cell = 8 + i;
        if (cell >= 0)
            fee = price(p, cell);
        else  // each further $100 over $600, counted from $500.01
            fee = price(p, 14) + ((v - 50001) / 10000) * price(p, 15);
        if (code == u"934")
            fee += price(p, 16);
    } else if (code == u"921") {
        fee = price(p, 32);
    } else if (code == u"924") {
        fee = price(p, 32) + price(p, 16);
    } else if (code == u"910") {
        fee = price(p, 0);
    } else if (code == u"911") {
        fee = price(p, 1);
    } else if (code == u"940" || code == u"941") {
        const qint64 r = valueOf(jobdata::extras::registeredValue, "registered");
        if (r == 0)
            fee = price(p, 40);
        else if (r <= 10000)
            fee = price(p, 41);
        else if (r <= 50000)
            fee = price(p, 42);
        else if (r <= 100000)
            fee = price(p, 43);
        else  // each further $1000, counted from $0.01
            fee = price(p, 43) + ((r - 1) / 100000) * price(p, 44);
        if (code == u"941")
            fee += price(p, 16);
    } else if (code == u"960") {
        fee = price(p, 26);
    } else if (code == u"955") {
        fee = price(p, 24);
    } else if (code == u"957") {
        fee = price(p, 25);
    } else {
        throw ManifestError(QStringLiteral("\"%1\" is not an extra service the manifest knows.").arg(code));
    }
    // Whole cents, halves away from zero.
    return zeroFilled((fee + 5000) / 10000, 6);
}

namespace {

// Hands the records on to the sink in pieces of about a megabyte, so that a large mailing's
// manifest never has to be held whole in memory.
class RecordSink {
public:
    explicit RecordSink(const std::function<void(const QByteArray&)>& write) : m_write(write)
    {
        m_buffer.reserve(chunk + detailLength + 1);
    }
    // Appends a record (already ended by its line feed) and returns where it begins in the buffer.
    char* append(const QByteArray& record)
    {
        if (m_buffer.size() + record.size() > chunk)
            flush();
        const qsizetype at = m_buffer.size();
        m_buffer.append(record);
        return m_buffer.data() + at;
    }
    void flush()
    {
        if (!m_buffer.isEmpty())
            m_write(m_buffer);
        m_buffer.resize(0);
    }

private:
    static constexpr qsizetype chunk = 1 << 20;
    const std::function<void(const QByteArray&)>& m_write;
    QByteArray m_buffer;
};

// The label data file's lines, handed to `take` one at a time with their numbers (0 the header),
// as text or as the file's bytes.
template <class View>
using LabelLines = std::function<void(const std::function<void(qsizetype, View)>& take)>;

// Writes the manifest of `lines`, of which `nonEmpty` are not empty (the header among them).
template <class View>
void writeManifest(int nonEmpty, const LabelLines<View>& lines, const std::function<void(const QByteArray&)>& write)
{
    const QString weight = manifestWeightText();
    const std::vector<ContainerTerms> containers = containerTerms();

    RecordSink out(write);
    out.append(platform::toWindows1252(ssfheader(nonEmpty)) + '\n');
    if (jobdata::uspsTestMode) {
        // Each test piece carries its own class and services; the user's settings come back after.
        const labels::TestCycleSnapshot saved = labels::takeTestCycleSnapshot();
        try {
            lines([&](qsizetype i, View line) {
                if (i < 1)
                    return;
                labels::uspstestcycle(int(i));
                if (line.isEmpty())
                    return;
                const Terms t = currentTerms();
                out.append(platform::toWindows1252(
                               detailOfPiece(detailTemplate(t), t, containers, textOf(line), weight, nonEmpty))
                           + '\n');
            });
        } catch (...) {
            labels::restoreTestCycleSnapshot(saved, true);
            throw;
        }
        labels::restoreTestCycleSnapshot(saved, true);
        out.flush();
        return;
    }
    // Each record is the mailing's template with the piece's fields placed into it.
    const Terms t = currentTerms();
    const QByteArray base = platform::toWindows1252(detailTemplate(t)) + '\n';
    lines([&](qsizetype i, View line) {
        if (i < 1 || line.isEmpty())
            return;
        char* r = out.append(base);
        pieceFields([r](const auto& value, int first, int last) { placeBytes(r, value, first, last); }, t,
                    containers, line, weight, nonEmpty, true);
    });
    out.flush();
}

} // namespace

QByteArray manifestBytes(const QStringList& labelLines)
{
    int nonEmpty = 0;
    for (const QString& line : labelLines)
        nonEmpty += !line.isEmpty();
    const LabelLines<QStringView> lines = [&labelLines](const std::function<void(qsizetype, QStringView)>& take) {
        for (qsizetype i = 0; i < labelLines.size(); ++i)
            take(i, labelLines.at(i));
    };
    QByteArray all;
    writeManifest(nonEmpty, lines, [&all](const QByteArray& bytes) { all += bytes; });
    return all;
}

void createSsfFile()
{
    if (!QFile::exists(presort::sortResultsPath()))
        return;
    // The label data file is read twice, a block at a time, never whole: once to count its records
    // for the header, once to write them.
    const int nonEmpty = labels::nonEmptyLabelLines();
    // Written beside the pending manifest and put in its place only when whole: a failure on the
    // way leaves the previous file as it was.
    QSaveFile file(pendingManifestPath());
    const auto failed = [&file] {
        return platform::FileError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(pendingManifestPath(), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    const LabelLines<QByteArrayView> lines = labels::forEachLabelLine;
    writeManifest(nonEmpty, lines, [&](const QByteArray& bytes) {
        if (file.write(bytes) != bytes.size())
            throw failed();
    });
    // A buffered QSaveFile commits a short file when its last flush fails: flush first and look.
    if (!file.flush() || !file.commit())
        throw failed();
}

} // namespace shipping
