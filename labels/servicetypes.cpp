/*
 * Turns a job's mail class and ten service flags into a three-digit service type code and its
 * matching banner text. stcClass supplies the class and flagKey spells the flags as a "t"/"f"
 * pattern; findStcRow joins the two and looks them up in stcTable, the one source for both
 * results. The flags come from the saved settings or, for createStc and the caption, from an array
 * the caller passes in. A combination the table lacks is not an error: the code becomes "000" and
 * the banner stays empty.
 */
#include "labels/labels.h"

#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/text.h"

#include <QHash>

namespace labels {

// Rows by class, in the order the codes were issued: 31 First-Class Package Service, 2 Marketing
// Mail marketing parcels, 13 other Marketing Mail parcels, 12 Bound Printed Matter, 11 Parcel
// Select Lightweight. Within a class no key occurs twice.
const std::array<StcRow, 69> stcTable = {{
    {"FMP", "tff ffff fff", "001", "USPS TRACKING #"},
    {"FMP", "fff tfff fff", "021", "USPS SIGNATURE TRACKING #"},
    {"FMP", "fff ftff fff", "071", "USPS CERTIFIED MAIL"},
    {"FMP", "fft ffff fff", "073", "USPS SIGNATURE TRACKING #"},
    {"FMP", "fff ftff ftf", "147", "USPS CERTIFIED MAIL"},
    {"FMP", "fff ftff fft", "148", "USPS CERTIFIED MAIL"},
    {"FMP", "fff ftft fff", "149", "USPS CERTIFIED MAIL"},
    {"FMP", "fff ftft ftf", "154", "USPS CERTIFIED MAIL"},
    {"FMP", "fff ftff ftt", "155", "USPS CERTIFIED MAIL"},
    {"FMP", "fff ftft ftt", "156", "USPS CERTIFIED MAIL"},
    {"FMP", "ftf ffff fff", "164", "USPS TRACKING #"},
    {"FMP", "fft ffff ftf", "172", "USPS SIGNATURE TRACKING #"},
    {"FMP", "fft ffft fff", "174", "USPS SIGNATURE TRACKING #"},
    {"FMP", "ftf tfff fff", "177", "USPS SIGNATURE TRACKING #"},
    {"FMP", "fff fftf fff", "179", "USPS REGISTERED MAIL"},
    {"FMP", "fft ffft ftf", "189", "USPS SIGNATURE TRACKING #"},
    {"FMP", "fff fftf ftf", "192", "USPS REGISTERED MAIL"},
    {"FMP", "fff fftf fft", "193", "USPS REGISTERED MAIL"},
    {"FMP", "fff fftt fff", "194", "USPS REGISTERED MAIL"},
    {"FMP", "fff tftf fff", "195", "USPS REGISTERED MAIL"},
    {"FMP", "fff tftf ftf", "203", "USPS REGISTERED MAIL"},
    {"FMP", "fff fftt ftf", "206", "USPS REGISTERED MAIL"},
    {"FMP", "fff fftf ftt", "207", "USPS REGISTERED MAIL"},
    {"FMP", "fff fftt ftt", "208", "USPS REGISTERED MAIL"},
    {"FMP", "fff ftft fft", "360", "USPS CERTIFIED MAIL"},
    {"FMP", "fff tfft fff", "894", "USPS SIGNATURE TRACKING #"},
    {"FMP", "ftf tfft fff", "936", "USPS SIGNATURE TRACKING #"},
    {"FMP", "ftf tfft ftf", "938", "USPS SIGNATURE TRACKING #"},
    {"FMP", "fff tfft ftf", "939", "USPS SIGNATURE TRACKING #"},
    {"FMP", "fff tftt fff", "940", "USPS REGISTERED MAIL"},
    {"FMP", "fff fftt fft", "983", "USPS REGISTERED MAIL"},
    {"SMKP", "fff ffff fff", "703", "USPS TRACKING #"},
    {"SMKP", "tff ffff fff", "704", "USPS TRACKING #"},
    {"SMP", "fft ffff fff", "248", "USPS SIGNATURE TRACKING #"},
    {"SMP", "tft ffff fff", "253", "USPS SIGNATURE TRACKING #"},
    {"SMP", "fft ffff ftf", "255", "USPS SIGNATURE TRACKING #"},
    {"SMP", "fft ffft fff", "256", "USPS SIGNATURE TRACKING #"},
    {"SMP", "ttf ffff fff", "259", "USPS TRACKING #"},
    {"SMP", "ftf ffff fff", "265", "USPS TRACKING #"},
    {"SMP", "tff ffff fff", "269", "USPS TRACKING #"},
    {"SMP", "fft ffft ftf", "286", "USPS SIGNATURE TRACKING #"},
    {"SMP", "ftf ffff tff", "306", "USPS SIGNATURE TRACKING #"},
    {"SMP", "fff ffff tff", "307", "USPS SIGNATURE TRACKING #"},
    {"SMP", "tff ffff tff", "308", "USPS SIGNATURE TRACKING #"},
    {"SMP", "fff ffff fff", "702", "USPS TRACKING #"},
    {"SMP", "ttf ffff tff", "991", "USPS SIGNATURE TRACKING #"},
    {"BMP", "tff ffff fff", "419", "USPS TRACKING #"},
    {"BMP", "fff tfff fff", "422", "USPS SIGNATURE TRACKING #"},
    {"BMP", "fft ffff fff", "423", "USPS SIGNATURE TRACKING #"},
    {"BMP", "ftf ffff fff", "431", "USPS TRACKING #"},
    {"BMP", "fft ffft ftf", "452", "USPS SIGNATURE TRACKING #"},
    {"BMP", "fft ffff ftf", "454", "USPS SIGNATURE TRACKING #"},
    {"BMP", "fft ffft fff", "455", "USPS SIGNATURE TRACKING #"},
    {"BMP", "ftf tfff fff", "457", "USPS SIGNATURE TRACKING #"},
    {"BMP", "ftf ffff tff", "468", "USPS SIGNATURE TRACKING #"},
    {"BMP", "fff ffff tff", "469", "USPS SIGNATURE TRACKING #"},
    {"BMP", "ftf tfft fff", "958", "USPS SIGNATURE TRACKING #"},
    {"BMP", "fff tfft fff", "978", "USPS SIGNATURE TRACKING #"},
    {"LMP", "fft ffff fff", "707", "USPS SIGNATURE TRACKING #"},
    {"LMP", "fft ffff ftf", "709", "USPS SIGNATURE TRACKING #"},
    {"LMP", "fft ffft fff", "743", "USPS SIGNATURE TRACKING #"},
    {"LMP", "ftf ffff fff", "746", "USPS TRACKING #"},
    {"LMP", "tff ffff fff", "748", "USPS TRACKING #"},
    {"LMP", "fft ffft ftf", "784", "USPS SIGNATURE TRACKING #"},
    {"LMP", "fff tfff fff", "835", "USPS SIGNATURE TRACKING #"},
    {"LMP", "ftf tfff fff", "955", "USPS SIGNATURE TRACKING #"},
    {"LMP", "fff tfft fff", "979", "USPS SIGNATURE TRACKING #"},
    {"LMP", "fff tfft ftf", "980", "USPS SIGNATURE TRACKING #"},
    {"LMP", "ftf tfft fff", "988", "USPS SIGNATURE TRACKING #"},
}};

// The names returned here must match the first column of stcTable letter for letter, because they
// form the first half of the lookup key. Class 1 gives "FMP", for example, so only the rows
// starting with "FMP" can then be found.
QString stcClass(const jobdata::Settings& settings)
{
    switch (platform::integerValue(jobdata::mailtype::mailClass.text(settings))) {
    case 0:
        // Class 0 is the one class that needs a second setting. The same flags lead to different
        // codes on each side: with no flag set, "SMKP" gives 703 and "SMP" gives 702. The size
        // category is compared as text, not as a number.
        return jobdata::mailtype::sizeCategory.text(settings) == u"3" ? QStringLiteral("SMKP") : QStringLiteral("SMP");
    case 1:
        return QStringLiteral("FMP");
    case 3:
        return QStringLiteral("BMP");
    case 4:
        return QStringLiteral("LMP");
    default:
        // Class 2 and other numbers without a case end here. An empty class matches no row, so the
        // callers fall back to "000" or an empty banner.
        return {};
    }
}

// Flag i comes from extras line i of the settings descriptors, and flagKey places it by that same
// index. An array passed in place of this one must keep the same order, or a different service
// would be looked up.
ExtraFlags savedExtraFlags(const jobdata::Settings& settings)
{
    ExtraFlags flags{};
    // The loop follows the array's size, but flagKey has exactly ten positions, so a change in the
    // number of flags must be made in both functions and in the table's keys.
    for (int i = 0; i < int(flags.size()); ++i)
        flags[i] = jobdata::extras::lines[std::size_t(i)].isTrue(settings);  // the ten service flags
    return flags;
}

// Builds the pattern exactly as the table spells it, since the lookup compares whole strings. With
// only the fourth flag set (index 3), position[3] is 4 and the key becomes "fff tfff fff", which
// for "FMP" is the row of code 021.
QString flagKey(const ExtraFlags& flags)
{
    // Starting from twelve blanks leaves the separators at positions 3 and 8 in place; the loop
    // writes only the other ten.
    QString key(12, u' ');
    // Key positions (0-based) of the ten flags: abc defg hij.
    static constexpr std::array<int, 10> position = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < int(flags.size()); ++i)
        key[position[i]] = flags[i] ? u't' : u'f';
    return key;
}

// Gives a pointer into stcTable, or null when the class has no such combination. The table lives
// as long as the program, so callers may keep the pointer and must not delete it. The index is
// built on the first call and reused afterwards.
const StcRow* findStcRow(const QString& mailClass, const QString& key)
{
    // Asked for every piece of a mailing: the rows are looked up by class and key.
    static const QHash<QString, const StcRow*> rows = [] {
        // Class and key are joined with a slash, as in "FMP/tff ffff fff", because the same
        // pattern occurs in several classes with different codes: "tff ffff fff" is 001 for "FMP"
        // but 419 for "BMP".
        QHash<QString, const StcRow*> byKey;
        // The loop variable has to be a reference: its address is stored in the index, and the
        // address of a copy would dangle after each turn.
        for (const StcRow& row : stcTable) {
            byKey.insert(QString::fromLatin1(row.mailClass.data(), qsizetype(row.mailClass.size()))
                             + u'/' + QString::fromLatin1(row.key.data(), qsizetype(row.key.size())),
                         &row);
        }
        return byKey;
    }();
    // The separator must be the one used when the index was filled, or no lookup would succeed.
    return rows.value(mailClass + u'/' + key, nullptr);
}

namespace {
// Passes the length along, because a string_view need not end in a null character. Latin-1 is
// enough for the plain ASCII text of the table.
QString text(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}
} // namespace

// With fromSettings true the boxes argument is ignored and the saved flags decide; otherwise boxes
// decides and the saved flags are not read. The mail class comes from the settings either way.
// Class 1 with only the first flag set gives "001".
QString createStc(const jobdata::Settings& settings, bool fromSettings, const ExtraFlags& boxes)
{
    const StcRow* row = findStcRow(stcClass(settings), flagKey(fromSettings ? savedExtraFlags(settings) : boxes));
    return row ? text(row->code) : QStringLiteral("000");
}

// Uses the saved flags, so it agrees with createStc only when that is called with fromSettings
// true. Class 1 with only the first flag set gives "USPS TRACKING #".
QString createbarcodebanner(const jobdata::Settings& settings)
{
    const StcRow* row = findStcRow(stcClass(settings), flagKey(savedExtraFlags(settings)));
    return row ? text(row->banner) : QString();
}

// Passes false to createStc so that the caption follows the flags handed in, even where they
// differ from the saved ones. A combination without a row shows "000".
QString serviceTypeCodeCaption(const jobdata::Settings& settings, const ExtraFlags& boxes)
{
    return QStringLiteral("The USPS Service Type ID code that will be encoded into your barcode"
                          " is: ")
        + createStc(settings, false, boxes);
}

} // namespace labels
