// The pending manifest: its header and detail records, the postage, rate indicator, entry, zone
// and extra-service fields of each piece, and the writing of the file.
#include "shipping/manifest.h"

#include "jobdata/extrafees.h"
#include "jobdata/jobtables.h"
#include "jobdata/mailing.h"
#include "jobdata/mailcategory.h"
#include "jobdata/money.h"
#include "jobdata/pieceprice.h"
#include "jobdata/piecetable.h"
#include "jobdata/pricetables.h"
#include "jobdata/runstate.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "labels/labels.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/wholefile.h"
#include "presort/jobfiles.h"
#include "presort/referencetables.h"
#include "presort/sortresults.h"
#include "presort/zones.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace shipping {

ManifestError::ManifestError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

const QChar blank(u' ');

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

// A price text; 0 for the empty text of a price that does not exist.
Micros price(const QString& text)
{
    return microsOf(text).value_or(0);
}

// A price table cell; 0 for a cell that holds no price.
Micros price(const jobdata::PriceTable& table, int cell)
{
    return price(jobdata::priceEntry(table, cell));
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
    bool uspsTestRun = false;  // the mailing is the USPS test-label run
    jobdata::Category category = jobdata::Category::NotSet;
    bool byPound = false;      // Marketing Mail pieces pay a piece price plus a pound price
};

bool isMarketing(const Terms& t) { return t.mailClass == u"0"; }
bool isFirstClass(const Terms& t) { return t.mailClass == u"1"; }
bool isBoundPrinted(const Terms& t) { return t.mailClass == u"3"; }
bool isLightweight(const Terms& t) { return t.mailClass == u"4"; }

// A dollar value of the extra services (insured or registered) in whole cents.
std::optional<qint64> centsOfValue(const jobdata::Settings& settings, const jobdata::SettingsLine& line)
{
    const QString text = line.text(settings).trimmed();
    double value = 0;
    if (text.isEmpty() || !platform::tryDecimal(text, &value) || value < 0)
        return std::nullopt;
    return qint64(platform::roundHalfEven(value * 100.0));
}

QString insuredValueField(const jobdata::Settings& settings)
{
    if (!jobdata::extras::insuredUpTo500.isTrue(settings) && !jobdata::extras::insuredOver500.isTrue(settings))
        return QStringLiteral("0000000");
    if (jobdata::extras::insuredValue.text(settings).isEmpty())
        return QStringLiteral("0000000");
    const std::optional<qint64> cents = centsOfValue(settings, jobdata::extras::insuredValue);
    if (!cents)
        throw ManifestError(QStringLiteral("The insured value in the extra services (%1) is not an amount "
                                           "of money, so the manifest could not be written.")
                                .arg(jobdata::extras::insuredValue.text(settings)));
    return zeroFilled(*cents, 7);
}

Terms currentTerms(const jobdata::Mailing& mailing, const jobdata::Context& context)
{
    const jobdata::Settings& settings = context.settings;
    Terms t;
    t.mailClass = jobdata::mailtype::mailClass.text(settings);
    t.nonprofit = jobdata::mailtype::priceCategory.text(settings) == u"1";
    t.size = jobdata::mailtype::sizeCategory.text(settings);
    t.irregular = jobdata::mailtype::machinability.text(settings) == u"1";
    t.ounces = jobdata::mailtype::pieceWeight.text(settings);
    t.extras = createExtras(context);
    for (int j = 0; j < 5; ++j) {
        const QString code = t.extras.mid(3 * j, 3);
        t.fees += code.size() == 3 ? extrasRate(context, code) : QStringLiteral("000000");
    }
    t.insuredValue = insuredValueField(settings);
    t.uspsTestRun = mailing.uspsTestMode;
    t.category = mailing.category.mailCategory;
    if (t.category == jobdata::Category::NotSet) {
        jobdata::MailCategory fromSettings;
        jobdata::setMailtype(fromSettings, settings);
        t.category = fromSettings.mailCategory;
    }
    // The pieces of a USPS test run weigh half a pound, whatever the settings say.
    t.byPound = t.uspsTestRun ? isMarketing(t) : jobdata::marketingByPound(t.category, settings);
    return t;
}

// Entry row of a container's destination entry: None 0, DNDC 1, DSCF 2.
int entryRow(jobdata::DestinationEntry entry)
{
    switch (entry) {
    case jobdata::DestinationEntry::Dndc:
        return 1;
    case jobdata::DestinationEntry::Dscf:
        return 2;
    default:
        return 0;
    }
}

// Column of a price level in the manifest's price and rate-indicator tables: MNDC 0, NDC 1, SCF 2,
// 5D 3; -1 for a level without a price there.
int manifestPriceColumn(jobdata::PriceLevel price)
{
    switch (price) {
    case jobdata::PriceLevel::MixedNdc:
        return 0;
    case jobdata::PriceLevel::Ndc:
        return 1;
    case jobdata::PriceLevel::Scf:
        return 2;
    case jobdata::PriceLevel::FiveDigit:
        return 3;
    default:
        return -1;
    }
}

// Positions 318 to 377 of a detail record, from the postage to the zone: the same for every piece
// of a container, but for the postage and zone of Bound Printed Matter, which depend on each
// piece's ZIP code.
constexpr int rateFirst = 318;
constexpr int rateLast = 377;
using RateFields = std::array<char, rateLast - rateFirst + 1>;

// What a piece takes from its container: the destination entry and the price level of the first
// package in it.
struct ContainerTerms {
    jobdata::DestinationEntry entry = jobdata::DestinationEntry::NotSet;
    jobdata::PriceLevel price = jobdata::PriceLevel::NotSet;
    // Those of its pieces' records, worked out at its first piece while one file is written.
    mutable std::optional<RateFields> rateFields;
};

// The terms of every container of the sort, by number (entry 0 unused).
std::vector<ContainerTerms> containerTerms(const jobdata::JobTables& tables)
{
    std::vector<ContainerTerms> out(std::size_t(std::max(tables.bagCounter(), 1)));
    for (int b = 1; b < tables.bagCounter(); ++b)
        out[std::size_t(b)].entry = tables.bag(b).bagEntry;
    std::vector<bool> found(out.size(), false);
    for (int p = 1; p < tables.pkgCounter(); ++p) {
        const jobdata::Package& pkg = tables.package(p);
        if (pkg.pkgBag >= 1 && pkg.pkgBag < int(out.size()) && !found[std::size_t(pkg.pkgBag)]) {
            found[std::size_t(pkg.pkgBag)] = true;
            out[std::size_t(pkg.pkgBag)].price = pkg.pkgPrice;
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
QString zoneOf(const jobdata::Context& context, const QString& zip)
{
    return presort::zoneFinder(context, platform::integerValue(zip), false);
}

// A price in units of 1e-10 dollars.
using Fine = qint64;

// A piece price and a pound price for a weight, as every paper adds them.
Fine piecePlusPounds(Micros piece, Micros perPound, qint64 tenThousandths)
{
    // Millionths are 100 of the papers' hundred-millionths; their sum is 100 of these units.
    return jobdata::piecePlusPounds(piece * 100, perPound * 100, tenThousandths) * 100;
}

Fine ratePrice(const jobdata::Context& context, const Terms& t, const ContainerTerms& c, const QString& zip,
               qint64 w, int count)
{
    const jobdata::PriceTables& prices = context.prices;
    const int e = entryRow(c.entry);
    if (isMarketing(t) || isLightweight(t)) {
        // The price the statement and the instructions give the container's pieces: its level and
        // entry, or the line they are priced on where the category has no price of their own.
        const jobdata::PriceLine line = jobdata::pricedLine(
            jobdata::priceLinesOf(t.category),
            {jobdata::priceLevelText(c.price), jobdata::destinationEntryText(c.entry)});
        const jobdata::PiecePrice p = jobdata::piecePrice(prices, context.settings, t.category, t.byPound, line);
        if (p.pound.isEmpty())
            return price(p.piece) * 10000;
        return piecePlusPounds(price(p.piece), price(p.pound), w);
    }
    if (isFirstClass(t)) {
        const int n = wholeOunces(t.ounces);
        Micros p = price(prices.fcPackagePrices, n - 1);
        if (t.irregular)
            p += price(prices.fcPackagePrices, 17);
        return p * 10000;
    }
    if (isBoundPrinted(t)) {
        int z = platform::integerValue(zoneOf(context, zip));
        z = std::clamp(z, 2, 8);
        if (count - 1 > 299)
            return piecePlusPounds(price(prices.bpmParcelPiecePrices, e),
                                   price(prices.bpmParcelPoundPrices, 8 * e + z - 1), std::max<qint64>(w, 10000));
        qint64 n = (w + 9999) / 10000;  // whole pounds, rounded up
        int h = 1;
        const qint64 fraction = w % 10000;
        if (w > 10000 && w < 50000 && fraction > 0 && fraction <= 5000) {
            h = 2;
            n -= 1;
        }
        return price(prices.bpmNonPresortPrices, int(16 * (n - 1) + 8 * (h - 1) + z - 1)) * 10000;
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

QString rateIndicator(const Terms& t, jobdata::PriceLevel price, int count)
{
    static const char* const marketing[2][4] = {{"MB", "BM", "3D", "5D"}, {"NM", "ND", "NT", "N5"}};
    static const char* const lightweight[4] = {"BB", "DC", "DE", "DF"};
    const int col = manifestPriceColumn(price);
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
QString entryFacilityType(const jobdata::Context& context)
{
    const QString kind = jobdata::mailer::entryKind.text(context.settings);
    if (kind == u"1")
        return QStringLiteral("S");
    if (kind != u"2")
        return QString();
    int home = 0;
    const QString homeZip = jobdata::mailer::homeZip.text(context.settings);
    if (homeZip.size() == 5 && platform::tryInteger(homeZip, &home)) {
        const int prefix = home / 100;
        if (presort::chartValue(context.references.asfChart, prefix) > 0)
            return QStringLiteral("F");
        if (presort::chartValue(context.references.ndcChart, prefix) > 0)
            return QStringLiteral("B");
    }
    return QStringLiteral("F");
}

// The fields of a detail record that are the same for every piece of the mailing.
QString detailTemplate(const jobdata::Context& context, const Terms& t)
{
    const jobdata::Settings& settings = context.settings;
    QString r(detailLength, blank);
    const auto put = [&r](const QString& value, int first, int last) { r = fixedinsert(value, r, first, last); };
    put(QStringLiteral("D1"), 1, 2);
    put(mailClassCode(t), 37, 38);
    put(QStringLiteral("C01 "), 43, 46);
    put(entryFacilityType(context), 56, 56);
    const QString owner = jobdata::mailer::ownerMailerId.text(settings);
    if (!owner.isEmpty() && owner != jobdata::mailer::mailerId.text(settings))
        put(owner, 84, 92);
    put(QStringLiteral("SK"), 127, 128);
    put(jobdata::statement::ownerCrid.text(settings), 201, 215);
    put(QStringLiteral("00000000"), 261, 268);
    put(QStringLiteral("000000"), 269, 274);
    const QString payment = jobdata::postageType(settings);
    if (payment == u"imprint") {
        // The permit of the permit office; the statement's permit number when the mailer has none.
        QString permit = jobdata::mailer::permitNumber.text(settings);
        if (permit.isEmpty())
            permit = jobdata::statement::permitNo.text(settings);
        put(zeroFilled(permit, 10), 275, 284);
        put(QStringLiteral("01"), 285, 286);
    } else if (payment == u"meter") {
        put(QStringLiteral("06"), 285, 286);
        put(zeroFilled(jobdata::mailer::meterSerial.text(settings), 20), 292, 311);
    } else if (payment == u"precancel") {
        put(QStringLiteral("07"), 285, 286);
    }
    put(jobdata::mailer::permitZip.text(settings), 287, 291);
    put(QStringLiteral("P"), 325, 325);
    put(QStringLiteral("1"), 362, 362);
    put(t.size == u"3" || t.uspsTestRun ? QStringLiteral("3") : QStringLiteral("4"), 372, 372);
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
    put((jobdata::mailer::returnAddress1.text(settings) + blank + jobdata::mailer::returnAddress2.text(settings))
            .trimmed(),
        703, 750);
    // The last line of the return address: city, state and ZIP code, perhaps with its add-on.
    const QString last = jobdata::mailer::returnCityStZip.text(settings);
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

// ---- the piece's own fields ----
// A piece line is the label data file's own Windows-1252 bytes, which are also the manifest's: a
// hundred thousand lines need not be decoded only to be encoded again, and each field goes
// straight from the line into the record.

// A byte of a name or address as the manifest carries it: the five bytes the code page leaves
// undefined (control characters when read as text) become '?', since USPS reads the file as text.
constexpr std::array<char, 256> manifestByteTable()
{
    std::array<char, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = char(b);
    for (const std::size_t b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        table[b] = '?';
    return table;
}
constexpr std::array<char, 256> manifestByte = manifestByteTable();

// Copies as much of a field as fits in `room` bytes; returns how much that was. Nearly every field
// is plain ASCII, which is copied as it is.
qsizetype copyField(char* out, QByteArrayView value, qsizetype room)
{
    const qsizetype n = std::min(value.size(), room);
    if (n <= 0)
        return 0;
    std::memcpy(out, value.data(), std::size_t(n));
    if (!platform::isAscii(QByteArrayView(out, n)))
        for (qsizetype i = 0; i < n; ++i)
            out[i] = manifestByte[static_cast<unsigned char>(out[i])];
    return n;
}

// Places a field at positions first..last (1-based, inclusive) of a record, cut to the field's
// width and padded with blanks.
void placeBytes(char* r, QByteArrayView value, int first, int last)
{
    const qsizetype width = last - first + 1;
    char* out = r + (first - 1);
    const qsizetype n = copyField(out, value, width);
    std::memset(out + n, ' ', std::size_t(width - n));
}

// The same for two texts with a blank between them, without making the joined text first.
void placeJoined(char* r, QByteArrayView a, QByteArrayView b, int first, int last)
{
    const qsizetype width = last - first + 1;
    char* out = r + (first - 1);
    qsizetype n = copyField(out, a, width);
    if (n < width) {
        out[n++] = ' ';
        n += copyField(out + n, b, width - n);
    }
    std::memset(out + n, ' ', std::size_t(width - n));
}

// No other character of the code page turns into an ASCII letter when set in capitals, so
// comparing the ASCII letters alone finds the same names.
bool isNoName(QByteArrayView value)
{
    return (value.size() == 19 && qstrnicmp(value.data(), 19, "OR CURRENT RESIDENT", 19) == 0)
           || (value.size() == 8 && qstrnicmp(value.data(), 8, "OCCUPANT", 8) == 0);
}

// Bytes from..from+n-1 (0-based) of a field, clamped to the field.
QByteArrayView part(QByteArrayView s, qsizetype from, qsizetype n)
{
    if (from >= s.size() || n <= 0)
        return {};
    return s.sliced(from, std::min(n, s.size() - from));
}

// The fields of a piece line the manifest uses (the package fields after the tracking number are
// not), as splitLabelLine gives them, as views into the line.
using PieceFields = std::array<QByteArrayView, labels::FieldTracking + 1>;

// The next byte from p on that is c, or end.
const char* nextOf(const char* p, const char* end, char c)
{
    const void* found = std::memchr(p, c, std::size_t(end - p));
    return found ? static_cast<const char*>(found) : end;
}

PieceFields fieldsOf(QByteArrayView line)
{
    PieceFields f{};
    const char* start = line.data();
    const char* const end = start + line.size();
    // A TAB or a "|" ends a field. A "|" is rare, so the next one is looked for only once passed.
    const char* bar = nextOf(start, end, '|');
    for (std::size_t n = 0; n < f.size(); ++n) {
        const char* stop = std::min(nextOf(start, end, '\t'), bar);
        f[n] = QByteArrayView(start, stop - start);
        if (stop == end)
            break;
        if (stop == bar)
            bar = nextOf(bar + 1, end, '|');
        start = stop + 1;
    }
    return f;
}

// The piece's fields with the stand-ins for a name ("occupant") taken out.
PieceFields pieceFieldsOf(QByteArrayView line)
{
    PieceFields f = fieldsOf(line);
    for (int i = labels::FieldFirstName; i <= labels::FieldCompany; ++i)
        if (isNoName(f[std::size_t(i)]))
            f[std::size_t(i)] = {};
    return f;
}

// Places the ZIP code and its add-on; returns the five-digit ZIP code, which the zone needs.
QByteArrayView placeZip(char* r, const PieceFields& f)
{
    QByteArrayView five = f[labels::FieldZip5];
    QByteArrayView addOn = f[labels::FieldZip4];
    const QByteArrayView zip = f[labels::FieldZip];
    if (!zip.isEmpty()) {
        // "77001-1234" or "770011234"; five digits, perhaps with a dash after them, have no add-on.
        five = zip.first(std::min<qsizetype>(zip.size(), 5));
        if (zip.size() <= 6)
            addOn = {};
        else
            addOn = zip.size() == 10 ? part(zip, 6, 4) : part(zip, 5, 4);
    }
    placeBytes(r, five, 47, 51);
    placeBytes(r, addOn, 52, 55);
    return five;
}

// The container of a piece line. The sort writes its number in plain digits; anything else is
// read as text, as the user would type it, and refused there when the sort has no such container.
const ContainerTerms& containerOf(const std::vector<ContainerTerms>& containers, QByteArrayView number)
{
    if (!number.isEmpty() && number.size() <= 9) {
        int n = 0;
        bool digits = true;
        for (qsizetype i = 0; i < number.size() && digits; ++i) {
            digits = number[i] >= '0' && number[i] <= '9';
            n = n * 10 + (number[i] - '0');
        }
        if (digits && n >= 1 && n < int(containers.size()))
            return containers[std::size_t(n)];
    }
    return containerOf(containers, platform::fromWindows1252(number));
}

// What every detail record of one file is made from besides its piece line.
struct DetailBasis {
    DetailBasis(const jobdata::Context& context, const Terms& terms, const std::vector<ContainerTerms>& containers,
                const QString& weight, int count)
        : context(context), terms(terms), containers(containers), weight(weight), count(count),
          record(recordOf(context, terms, weight))
    {
    }
    const jobdata::Context& context;  // the prices and the zone chart
    const Terms& terms;
    const bool firstClass = isFirstClass(terms);
    const bool boundPrinted = isBoundPrinted(terms);
    const std::vector<ContainerTerms>& containers;
    const QString weight;  // nine digits
    const int count;       // records in the file, the header among them
    // The fields that are the same for every piece, in the file's bytes, ended by a line feed.
    const QByteArray record;

private:
    static QByteArray recordOf(const jobdata::Context& context, const Terms& terms, const QString& weight)
    {
        QByteArray r = platform::toWindows1252(detailTemplate(context, terms));
        placeBytes(r.data(), platform::toWindows1252(weight), 363, 371);
        return r + '\n';
    }
};

// The postage, rate indicator and entry of container c's pieces over the mailing's record.
RateFields rateFieldsOf(const DetailBasis& m, const ContainerTerms& c)
{
    QByteArray r = m.record;
    if (!m.boundPrinted) {
        const QString postage =
            postageField(ratePrice(m.context, m.terms, c, QString(), weightTenThousandths(m.weight), m.count));
        placeBytes(r.data(), postage.toLatin1(), 318, 324);
    }
    placeBytes(r.data(), rateIndicator(m.terms, c.price, m.count).toLatin1(), 373, 374);
    r[375 - 1] = c.entry == jobdata::DestinationEntry::Dscf ? 'S' : c.entry == jobdata::DestinationEntry::Dndc ? 'B' : 'N';
    RateFields f;
    std::memcpy(f.data(), r.constData() + rateFirst - 1, f.size());
    return f;
}

// The postage and zone of a piece of Bound Printed Matter, which its zone decides.
void placeZonePricing(char* r, const DetailBasis& m, const ContainerTerms& c, QByteArrayView five)
{
    const QString zip = platform::fromWindows1252(five);
    const QString postage =
        postageField(ratePrice(m.context, m.terms, c, zip, weightTenThousandths(m.weight), m.count));
    placeBytes(r, postage.toLatin1(), 318, 324);
    placeBytes(r, platform::toWindows1252(platform::firstChars(u'0' + zoneOf(m.context, zip), 2)), 376, 377);
}

// Places the postage, rate indicator, entry and zone of a piece in container c.
void placeRateFields(char* r, const DetailBasis& m, const ContainerTerms& c, QByteArrayView five)
{
    if (!c.rateFields)
        c.rateFields = rateFieldsOf(m, c);
    std::memcpy(r + rateFirst - 1, c.rateFields->data(), c.rateFields->size());
    if (m.boundPrinted)
        placeZonePricing(r, m, c, five);
}

// The addressee: the full name, the company when there is no last name, or first and last name.
void placeName(char* r, const PieceFields& f)
{
    if (!f[labels::FieldFullName].isEmpty())
        placeBytes(r, f[labels::FieldFullName], 579, 626);
    else if (f[labels::FieldLastName].isEmpty())
        placeBytes(r, f[labels::FieldCompany], 579, 626);
    else
        placeJoined(r, f[labels::FieldFirstName], f[labels::FieldLastName], 579, 626);
}

void placeAddress(char* r, const PieceFields& f)
{
    if (f[labels::FieldAddress2].isEmpty())
        placeBytes(r, f[labels::FieldAddress], 627, 674);
    else
        placeJoined(r, f[labels::FieldAddress], f[labels::FieldAddress2], 627, 674);
}

// Places the piece's own fields into its record, a copy of the mailing's template.
void placePiece(char* r, const DetailBasis& m, QByteArrayView line)
{
    const PieceFields f = pieceFieldsOf(line);
    const QByteArrayView tracking = f[labels::FieldTracking];
    placeBytes(r, tracking, 3, 36);
    placeBytes(r, part(tracking, 14, 3), 39, 41);
    const QByteArrayView five = placeZip(r, f);
    if (!m.firstClass)
        placeBytes(r, f[labels::FieldContainerCode], 93, 126);
    placeRateFields(r, m, containerOf(m.containers, f[labels::FieldContainer]), five);
    placeBytes(r, f[labels::FieldDeliveryPoint], 506, 507);
    placeName(r, f);
    placeAddress(r, f);
}

} // namespace

QString pendingManifestPath(const jobdata::Mailing& mailing)
{
    return presort::workingFilePath(mailing, presort::manifestName);
}

QString unsentManifestKeptPath(const QString& pendingPath)
{
    QFile file(pendingPath);
    const QString header = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine(headerLength + 2)) : QString();
    QString dated = platform::charsFromTo(header, 78, 89);
    static const QRegularExpression transaction(QStringLiteral("^\\d{12}$"));
    if (!transaction.match(dated).hasMatch())
        dated = QFileInfo(pendingPath).lastModified().toString(QStringLiteral("yyyyMMddHHmm"));
    const QString start = QFileInfo(pendingPath).absolutePath() + QStringLiteral("/ssfFile_") + dated
                          + QStringLiteral("_unsent");
    QString kept = start + QStringLiteral(".manifest");
    // A name is taken by anything there, a link that leads nowhere too.
    const auto taken = [](const QString& name) {
        const QFileInfo info(name);
        return info.exists() || info.isSymLink();
    };
    for (int n = 2; taken(kept); ++n)
        kept = start + u'_' + QString::number(n) + QStringLiteral(".manifest");
    return kept;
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

QString manifestWeightText(const jobdata::Mailing& mailing, const jobdata::Settings& settings)
{
    if (mailing.uspsTestMode)
        return QStringLiteral("000005000");
    const QString ounces = jobdata::mailtype::pieceWeight.text(settings);
    if (ounces.isEmpty())
        return QStringLiteral("000000000");
    const double value = platform::decimalValue(ounces);
    // Nine digits carry up to 99999.9999 pounds; a heavier weight is no piece's, and its digits
    // would run over the next field.
    const double pounds = value / 16.0 + 0.000001;
    if (!(pounds * 10000.0 < 999999999.5))
        throw ManifestError(QStringLiteral("The piece weight in the mail type settings (%1 ounces) is more than a "
                                           "manifest can carry, so the manifest could not be written. Please enter "
                                           "the weight of one piece in ounces and sort the mailing again.")
                                .arg(platform::messageNumber(value)));
    QString text = platform::decimalText(pounds, 4);
    text.remove(text.size() - 5, 1);
    return zeroFilled(text, 9);
}

QString ssfheader(const jobdata::Mailing& mailing, const jobdata::Context& context, int count)
{
    const QString mid = jobdata::mailer::mailerId.text(context.settings);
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
    put(entryFacilityType(context), 52, 52);
    put(jobdata::mailer::postOfficeZip.text(context.settings), 53, 57);
    put(QStringLiteral("0000"), 58, 61);
    put(QStringLiteral("000000"), 67, 72);
    put(QStringLiteral("017"), 75, 77);
    put(mailing.ssfTransactionNumber, 78, 89);
    put(QStringLiteral("9130"), 90, 93);
    put(u'M' + jobdata::versionNumber, 94, 101);
    put(zeroFilled(count, 9), 102, 110);
    put(mid, 111, six ? 116 : 119);
    return r;
}

QString ssfdetail(const jobdata::Mailing& mailing, const jobdata::Context& context, const QString& line,
                  const QString& weight, int count)
{
    const Terms t = currentTerms(mailing, context);
    const std::vector<ContainerTerms> containers = containerTerms(mailing.tables);
    const DetailBasis basis(context, t, containers, weight, count);
    QByteArray r = basis.record;
    placePiece(r.data(), basis, platform::toWindows1252(line));
    r.chop(1);  // its line feed
    return platform::fromWindows1252(r);
}

QString ssfRateCalc(const jobdata::Mailing& mailing, const jobdata::Context& context, const QString& container,
                    const QString& zip, const QString& weight, int count)
{
    const Terms t = currentTerms(mailing, context);
    const std::vector<ContainerTerms> containers = containerTerms(mailing.tables);
    return postageField(
        ratePrice(context, t, containerOf(containers, container), zip, weightTenThousandths(weight), count));
}

namespace {

// A value the extra services need that is missing or no amount of money stops the manifest.
void needValue(const jobdata::Settings& settings, const jobdata::SettingsLine& line, const char* what)
{
    if (!centsOfValue(settings, line))
        throw ManifestError(QStringLiteral("The %1 value in the extra services is missing or is not an "
                                           "amount of money, so the manifest could not be written. "
                                           "Please set it in the extra services and sort again.")
                                .arg(QLatin1String(what)));
}

// The fees of the settings' extra services for the mailing's class, as the papers charge them.
jobdata::ExtraFees manifestFees(const jobdata::Context& context)
{
    using namespace jobdata::extras;
    const jobdata::Settings& settings = context.settings;
    if ((insuredUpTo500.isTrue(settings) || insuredOver500.isTrue(settings))
        && !insuredValue.text(settings).trimmed().isEmpty())
        needValue(settings, insuredValue, "insured");
    if (registered.isTrue(settings) && !registeredValue.text(settings).trimmed().isEmpty())
        needValue(settings, registeredValue, "registered");
    return jobdata::extraServiceFees(jobdata::extrasClassOfLine(jobdata::mailtype::mailClass.text(settings)), context);
}

} // namespace

QString createExtras(const jobdata::Context& context)
{
    using namespace jobdata::extras;
    const jobdata::Settings& settings = context.settings;
    // Restricted delivery has no code of its own: it goes with the one service it is bought with,
    // so that every piece declares it once.
    const int with = restrictedDelivery.isTrue(settings) ? manifestFees(context).restrictedWith : 0;
    const auto code = [&](int service, const char* plain, const char* restricted) {
        return QString::fromLatin1(with == service ? restricted : plain);
    };
    QString codes;
    if (tracking.isTrue(settings))
        codes += QStringLiteral("920");
    if (insuredUpTo500.isTrue(settings))
        codes += QStringLiteral("930");
    if (insuredOver500.isTrue(settings))
        codes += code(jobdata::InsuranceService, "931", "934");
    if (signature.isTrue(settings))
        codes += code(jobdata::SignatureService, "921", "924");
    if (certified.isTrue(settings))
        codes += code(jobdata::CertifiedService, "910", "911");
    if (registered.isTrue(settings))
        codes += code(jobdata::RegisteredService, "940", "941");
    if (returnReceiptMerchandise.isTrue(settings))
        codes += QStringLiteral("960");
    if (returnReceipt.isTrue(settings))
        codes += QStringLiteral("955");
    if (electronicReturnReceipt.isTrue(settings))
        codes += QStringLiteral("957");
    return codes;
}

QString extrasRate(const jobdata::Context& context, const QString& code)
{
    using jobdata::ExtraFees;
    const jobdata::Settings& settings = context.settings;
    if (code == u"930" || code == u"931" || code == u"934")
        needValue(settings, jobdata::extras::insuredValue, "insured");
    if (code == u"940" || code == u"941")
        needValue(settings, jobdata::extras::registeredValue, "registered");
    // The fees are worked out as though the service were chosen, whatever the flags say.
    const ExtraFees f = manifestFees(context);
    const auto fee = [&](int service) {
        const jobdata::ExtraFee& e = f[service];
        // A fee worked out for the settings is the one the statement charges; only a service the
        // flags leave out has its fee worked out here from its value.
        if (!e.fee.isEmpty())
            return e.amount;
        if (service == jobdata::InsuranceService)
            return jobdata::parseAmount(jobdata::insuranceFeeFor(
                jobdata::parseAmount(jobdata::extras::insuredValue.text(settings)), context.prices));
        if (service == jobdata::RegisteredService)
            return jobdata::parseAmount(jobdata::registeredFeeFor(
                jobdata::parseAmount(jobdata::extras::registeredValue.text(settings)), context.prices));
        return e.amount;
    };
    const jobdata::Amount restricted = f[jobdata::RestrictedService].amount;
    jobdata::Amount amount = 0;
    if (code == u"920")
        amount = f[jobdata::TrackingService].offered ? fee(jobdata::TrackingService) : 0;  // as the statement charges it
    else if (code == u"930" || code == u"931")
        amount = fee(jobdata::InsuranceService);
    else if (code == u"934")
        amount = fee(jobdata::InsuranceService) + restricted;
    else if (code == u"921")
        amount = fee(jobdata::SignatureService);
    else if (code == u"924")
        amount = fee(jobdata::SignatureService) + restricted;
    else if (code == u"910")
        amount = fee(jobdata::CertifiedService);
    else if (code == u"911")
        amount = f.withRestricted(jobdata::CertifiedService);
    else if (code == u"940")
        amount = fee(jobdata::RegisteredService);
    else if (code == u"941")
        amount = fee(jobdata::RegisteredService) + restricted;
    else if (code == u"960")
        amount = fee(jobdata::MerchandiseReceiptService);
    else if (code == u"955")
        amount = fee(jobdata::ReturnReceiptService);
    else if (code == u"957")
        amount = fee(jobdata::ElectronicReceiptService);
    else
        throw ManifestError(QStringLiteral("\"%1\" is not an extra service the manifest knows.").arg(code));
    // Whole cents, halves away from zero.
    return zeroFilled(jobdata::roundAmount(amount, 2) / (jobdata::amountPerDollar / 100), 6);
}

namespace {

// Hands the records on to the sink in pieces of about a megabyte, so that a large mailing's
// manifest never has to be held whole in memory.
class RecordSink {
public:
    explicit RecordSink(const std::function<void(QByteArrayView)>& write)
        : m_write(write), m_buffer(chunk, Qt::Uninitialized), m_data(m_buffer.data())
    {
    }
    // Appends a record (already ended by its line feed) and returns where it begins in the buffer.
    char* append(QByteArrayView record)
    {
        Q_ASSERT(record.size() <= chunk);
        if (m_used + record.size() > chunk)
            flush();
        char* at = m_data + m_used;
        std::memcpy(at, record.data(), std::size_t(record.size()));
        m_used += record.size();
        return at;
    }
    void flush()
    {
        if (m_used > 0)
            m_write(QByteArrayView(m_data, m_used));
        m_used = 0;
    }

private:
    static constexpr qsizetype chunk = 1 << 20;
    static_assert(headerLength + 1 <= chunk && detailLength + 1 <= chunk, "a record fits in a block");
    const std::function<void(QByteArrayView)>& m_write;
    QByteArray m_buffer;
    char* m_data;         // m_buffer's bytes, kept so that no record asks the buffer for them again
    qsizetype m_used = 0;
};

// The label data file's lines in its own bytes, handed to `take` one at a time with their numbers
// (0 the header).
using LabelLines = std::function<void(const std::function<void(qsizetype, QByteArrayView)>& take)>;

// Writes the manifest of `lines`, of which `nonEmpty` are not empty (the header among them).
void writeManifest(jobdata::Mailing& mailing, jobdata::Context& context, int nonEmpty, const LabelLines& lines,
                   const std::function<void(QByteArrayView)>& write)
{
    const QString weight = manifestWeightText(mailing, context.settings);
    const std::vector<ContainerTerms> containers = containerTerms(mailing.tables);

    RecordSink out(write);
    out.append(platform::toWindows1252(ssfheader(mailing, context, nonEmpty)) + '\n');
    if (mailing.uspsTestMode) {
        // Each test piece carries its own class and services; the user's settings come back after.
        const labels::TestCycleSnapshot saved = labels::takeTestCycleSnapshot(mailing.category, context.settings);
        try {
            lines([&](qsizetype i, QByteArrayView line) {
                if (i < 1)
                    return;
                labels::uspstestcycle(mailing.category, context.settings, labels::testCycleNumber(mailing.pieces, int(i)));
                if (line.isEmpty())
                    return;
                // Fresh containers too: what a container gives its pieces depends on the terms.
                const Terms t = currentTerms(mailing, context);
                const std::vector<ContainerTerms> ownContainers = containers;
                const DetailBasis basis(context, t, ownContainers, weight, nonEmpty);
                placePiece(out.append(basis.record), basis, line);
            });
        } catch (...) {
            labels::restoreTestCycleSnapshot(mailing.category, context.settings, saved, true);
            throw;
        }
        labels::restoreTestCycleSnapshot(mailing.category, context.settings, saved, true);
        out.flush();
        return;
    }
    // Each record is the mailing's template with the piece's fields placed into it.
    const Terms t = currentTerms(mailing, context);
    const DetailBasis basis(context, t, containers, weight, nonEmpty);
    lines([&](qsizetype i, QByteArrayView line) {
        if (i >= 1 && !line.isEmpty())
            placePiece(out.append(basis.record), basis, line);
    });
    out.flush();
}

} // namespace

QByteArray manifestBytes(jobdata::Mailing& mailing, jobdata::Context& context, const QStringList& labelLines)
{
    int nonEmpty = 0;
    for (const QString& line : labelLines)
        nonEmpty += !line.isEmpty();
    const LabelLines lines = [&labelLines](const std::function<void(qsizetype, QByteArrayView)>& take) {
        for (qsizetype i = 0; i < labelLines.size(); ++i)
            take(i, platform::toWindows1252(labelLines.at(i)));
    };
    QByteArray all;
    writeManifest(mailing, context, nonEmpty, lines, [&all](QByteArrayView bytes) { all.append(bytes); });
    return all;
}

void createSsfFile(jobdata::Mailing& mailing, jobdata::Context& context)
{
    if (!QFile::exists(presort::sortResultsPath(mailing)))
        return;
    // The label data file is read twice, a block at a time, never whole: once to count its records
    // for the header, once to write them.
    const int nonEmpty = labels::nonEmptyLabelLines(mailing);
    // Written beside the pending manifest and put in its place only when whole: a failure on the
    // way leaves the previous file as it was.
    const QString path = pendingManifestPath(mailing);
    platform::WholeFile file(path, platform::AtLink::replace);
    if (!file.open())
        throw platform::FileError(file.failureMessage());
    const LabelLines lines = [&mailing](const auto& take) { labels::forEachLabelLine(mailing, take); };
    writeManifest(mailing, context, nonEmpty, lines, [&file](QByteArrayView bytes) {
        if (!file.write(bytes))
            throw platform::FileError(file.failureMessage());
    });
    if (!file.commit())
        throw platform::FileError(file.failureMessage());
}

} // namespace shipping
