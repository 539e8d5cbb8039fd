/*
 * Reads a set folder back from disk and collects every fault it finds as text instead of stopping
 * at the first. validateSetFolder reads the lists first, because each chart's values are checked
 * against the length of its list, and then uses the charts to judge the lists. The 3-digit chart
 * decides which prefixes are in use, and the coverage, scheme and zone checks all rest on that.
 * The zone file is checked before the local zone chart, which is compared with it. One Checker
 * carries the folder and the growing problem list through all steps.
 */
#include "tablebuilder/validator.h"

#include "tablebuilder/labels.h"
#include "tablebuilder/lists.h"
#include "tablebuilder/tableset.h"
#include "tablebuilder/writer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tablebuilder {

namespace {

// How a list's lines must end.
enum class Ending {
    AppendedPrefix,  // no code: the 3-digit level appends " " + the prefix
    ScfCode,         // " NNN" or "NNN! DDD"
    FacilityCode,    // " NNN" or " NNNNN"
    SchemeCode,      // " NNN" or " NNNNN" before an optional "*" note
};

// Gives access to the files of one folder. Its readers note a fault and still return something the
// later checks can work with, so one run reports as much as possible.
class Checker {
public:
    explicit Checker(const QString& folder) : m_dir(folder) {}

    QStringList problems;

    // The lines of a file, or nullopt (with a problem noted) when it is missing.
    std::optional<QStringList> read(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        if (!file.exists()) {
            problems << name + QStringLiteral(": missing");
            return std::nullopt;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            problems << name + QStringLiteral(": cannot be read (%1)").arg(file.errorString());
            return std::nullopt;
        }
        QByteArray bytes = file.readAll();
        // Noted once and then removed, so that a file with CR LF line ends does not also fail line
        // by line, for example with each chart value counted as no number.
        if (bytes.contains('\r')) {
            problems << name + QStringLiteral(": has carriage returns (line ends must be line feeds only)");
            bytes.replace('\r', QByteArray());
        }
        if (bytes.isEmpty()) {
            problems << name + QStringLiteral(": empty");
            return QStringList();
        }
        // The final line feed ends the last line and does not start another: without the chop,
        // "a\nb\n" would split into three lines and the counts would be one too high.
        if (!bytes.endsWith('\n'))
            problems << name + QStringLiteral(": the last line has no line feed");
        else
            bytes.chop(1);
        return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    }

    // A chart's values (0 where unreadable), checked against its list's length.
    std::vector<int> chart(const QString& name, const std::optional<QStringList>& list, const QString& listName)
    {
        // Always has 1000 entries, so callers can index it with any prefix even when the file is
        // missing or short; the gaps read as "no line".
        std::vector<int> values(kChartLines, 0);
        const auto lines = read(name);
        if (!lines)
            return values;
        if (lines->size() != kChartLines)
            problems << name + QStringLiteral(": %1 lines, expected %2").arg(lines->size()).arg(kChartLines);
        // Accepts "0", "12" and "-12", but not "007", "+5" or "-0". The limit of nine digits keeps
        // toInt within the range of an int.
        static const QRegularExpression wholeNumber(QStringLiteral("^(0|-?[1-9][0-9]{0,8})$"));
        const int count = std::min(int(lines->size()), kChartLines);
        for (int p = 0; p < count; ++p) {
            const QString& text = lines->at(p);
            if (!wholeNumber.match(text).hasMatch()) {
                problems << name + QStringLiteral(" line %1: \"%2\" is not a whole number").arg(p).arg(text);
                continue;
            }
            const int value = text.toInt();
            // A negative value refers to the same line as its positive one, so the size is
            // compared without the sign: a list of 5 lines allows -4 to 4. When the list file
            // could not be read, this test is skipped.
            if (list && std::abs(value) >= list->size()) {
                problems << name + QStringLiteral(" line %1: %2 names no line of %3, which has %4 lines")
                                       .arg(p)
                                       .arg(value)
                                       .arg(listName)
                                       .arg(list->size());
                continue;
            }
            // Only values that passed both tests are stored, which lets list() use them as line
            // indexes without checking again.
            values[p] = value;
        }
        return values;
    }

    void list(const QString& name, const std::optional<QStringList>& lines, const std::vector<int>& chart,
              Ending ending)
    {
        if (!lines || lines->isEmpty())
            return;
        if (lines->at(0).trimmed().isEmpty())
            problems << name + QStringLiteral(" line 0: no edition text");
        // Marks the lines the chart refers to, with either sign; a label line left unmarked is
        // reported at the end of the loop.
        std::vector<bool> used(lines->size(), false);
        for (const int value : chart) {
            if (value != 0)
                used[std::abs(value)] = true;
        }
        for (int i = 1; i < int(lines->size()); ++i) {
            const QString& text = lines->at(i);
            const QString where = name + QStringLiteral(" line %1: ").arg(i);
            if (text.trimmed().isEmpty()) {
                problems << where + QStringLiteral("empty label");
                continue;
            }
            if (ending != Ending::SchemeCode && text.contains(QLatin1Char('*')))
                problems << where + QStringLiteral("\"%1\" holds a \"*\" note where the code is read").arg(text);
            // The code is judged on the text before the first "*", so "X 123*note" counts as
            // ending in 123. In lists other than the scheme list the star has already been
            // reported above.
            const CodeForm form = codeForm(text.section(QLatin1Char('*'), 0, 0));
            switch (ending) {
            case Ending::AppendedPrefix:
                if (form != CodeForm::None)
                    problems << where + QStringLiteral("\"%1\" ends in a code, but the 3-digit level appends the prefix itself").arg(text);
                break;
            case Ending::ScfCode:
                if (form != CodeForm::ThreeDigit && form != CodeForm::Marked)
                    problems << where + QStringLiteral("\"%1\" does not end in a code the levels read (\" NNN\" or \"NNN! DDD\")").arg(text);
                break;
            case Ending::FacilityCode:
            case Ending::SchemeCode:
                if (form != CodeForm::ThreeDigit && form != CodeForm::FiveDigit)
                    problems << where + QStringLiteral("\"%1\" does not end in a code the levels read (\" NNN\" or \" NNNNN\")").arg(text);
                break;
            }
            if (!used[i])
                problems << where + QStringLiteral("\"%1\" is used by no prefix").arg(text);
        }
    }

    // The levels use the prefix in a facility's code as a destination of that facility.
    void codesOwnPrefixes(const QString& name, const std::optional<QStringList>& lines, const std::vector<int>& chart,
                          const QString& chartName)
    {
        if (!lines)
            return;
        for (int i = 1; i < int(lines->size()); ++i) {
            const QString& text = lines->at(i);
            const CodeForm form = codeForm(text);
            if (form == CodeForm::None)
                continue;  // reported by list()
            const auto prefix = shortCodePrefix(text);
            if (prefix && chart[*prefix] != i)
                problems << name + QStringLiteral(" line %1: \"%2\" names prefix %3, which %4 does not give to this line")
                                       .arg(i)
                                       .arg(text, pad3(*prefix), chartName);
        }
    }

private:
    QDir m_dir;
};

void checkInUse(Checker& c, const PrefixSet& inUse, const std::vector<int>& chart, bool positiveOnly,
                const QString& chartName, const QString& what)
{
    std::vector<int> missing;
    for (int p = 0; p < kChartLines; ++p) {
        // With positiveOnly a negative chart value counts as missing; without it, only 0 does. The
        // SCF chart is the one checked without it.
        if (inUse[p] && (positiveOnly ? chart[p] <= 0 : chart[p] == 0))
            missing.push_back(p);
    }
    // All missing prefixes go into one message, so a chart with a large gap does not flood the
    // report.
    if (!missing.empty())
        c.problems << chartName + QStringLiteral(": prefixes in use without %1: %2").arg(what, prefixRuns(missing));
}

void checkFiveSchemes(Checker& c, const PrefixSet& inUse)
{
    const QString name = QStringLiteral("schemeL606.dat");
    const auto lines = c.read(name);
    if (!lines)
        return;
    // Asks for a ZIP code, one blank, a label starting with a non-blank, and a last blank with
    // five digits: "12345 LABEL 12340" passes, "12345 12340" does not. It also guarantees that the
    // fixed cuts of five characters below hit digits.
    static const QRegularExpression shape(QStringLiteral("^\\d{5} \\S.* \\d{5}$"));
    QSet<QString> zips;
    std::vector<std::pair<int, QString>> ids;
    for (int i = 0; i < int(lines->size()); ++i) {
        const QString& text = lines->at(i);
        if (!shape.match(text).hasMatch()) {
            c.problems << name + QStringLiteral(" line %1: \"%2\" is not a ZIP code, a blank and a label ending in a scheme id").arg(i).arg(text);
            continue;
        }
        const QString zip = text.left(5);
        if (zips.contains(zip))
            c.problems << name + QStringLiteral(" line %1: ZIP code %2 is listed again").arg(i).arg(zip);
        // A repeated ZIP code is reported but its scheme id is still collected and checked.
        zips.insert(zip);
        if (!inUse[QStringView(zip).left(3).toInt()])
            c.problems << name + QStringLiteral(" line %1: ZIP code %2 lies in a prefix not in use").arg(i).arg(zip);
        ids.emplace_back(i, text.right(5));
    }
    // A second pass is needed because a scheme's own ZIP code may stand on a later line than its
    // members. Each missing id is reported once, at the first line that uses it.
    QSet<QString> reported;
    for (const auto& [line, id] : ids) {
        if (!zips.contains(id) && !reported.contains(id)) {
            c.problems << name + QStringLiteral(" line %1: scheme %2 has no line of its own").arg(line).arg(id);
            reported.insert(id);
        }
    }
}

// Checks the zone file; returns its stamp and the cells of the default origin's row.
std::pair<QString, QString> checkZoneFile(Checker& c, const PrefixSet& inUse, int defaultOrigin)
{
    const QString name = QStringLiteral("zonefile.dat");
    const auto lines = c.read(name);
    if (!lines || lines->isEmpty())
        return {};
    // Returned even when it is malformed, so the local chart is still compared with what the file
    // really holds.
    const QString stamp = lines->at(0).left(8);
    if (stamp.size() != 8 || !isDigits(stamp))
        c.problems << name + QStringLiteral(" line 0: \"%1\" does not begin with an 8-digit edition stamp").arg(lines->at(0).left(20));
    const int rowLength = 3 + kZoneCellsLength;
    std::vector<bool> hasRow(kChartLines, false);
    // Stays empty when the default origin has no usable row; checkLocalZoneChart then leaves out
    // the comparison of zones.
    QString defaultCells;
    for (int i = 1; i < int(lines->size()); ++i) {
        const QString& row = lines->at(i);
        const auto origin = parsePrefix(QStringView(row).left(3));
        if (!origin) {
            c.problems << name + QStringLiteral(" line %1: does not begin with a 3-digit origin prefix").arg(i);
            continue;
        }
        // A short row does not count as a row: its origin, if in use, also turns up in the list of
        // missing origins below.
        if (row.size() < rowLength) {
            c.problems << name + QStringLiteral(" line %1: %2 characters, expected %3").arg(i).arg(row.size()).arg(rowLength);
            continue;
        }
        if (hasRow[*origin])
            c.problems << name + QStringLiteral(" line %1: a second row for origin %2").arg(i).arg(pad3(*origin));
        hasRow[*origin] = true;
        // With two rows for the default origin the later one wins, the same rule readZoneFile
        // follows.
        if (*origin == defaultOrigin)
            defaultCells = row.mid(3, kZoneCellsLength);
        // Origins not in use are checked for their form only, not for their zones.
        if (!inUse[*origin])
            continue;
        std::vector<int> bad;
        for (int d = 1; d <= kZoneDestinations; ++d) {
            // The zone of destination 1 is at index 3 and that of 999 at 3 + 1996 = 1999, with its
            // flag at 2000; the length test above makes these positions valid.
            const QChar zone = row.at(3 + 2 * (d - 1));
            if (inUse[d] && (zone < u'1' || zone > u'9'))
                bad.push_back(d);
        }
        if (!bad.empty())
            c.problems << name + QStringLiteral(" line %1: from origin %2 no zone 1 to 9 for the prefixes in use %3")
                                     .arg(i)
                                     .arg(pad3(*origin), prefixRuns(bad));
    }
    std::vector<int> missing;
    for (int p = 0; p < kChartLines; ++p) {
        if (inUse[p] && !hasRow[p])
            missing.push_back(p);
    }
    if (!missing.empty())
        c.problems << name + QStringLiteral(": no row for the origins in use %1").arg(prefixRuns(missing));
    return {stamp, defaultCells};
}

void checkLocalZoneChart(Checker& c, const PrefixSet& inUse, const QString& origin, const QString& stamp,
                         const QString& originCells)
{
    const QString name = QStringLiteral("zonechrt.dat");
    const auto lines = c.read(name);
    if (!lines)
        return;
    if (lines->size() != kZoneDestinations + 2) {
        c.problems << name + QStringLiteral(": %1 lines, expected %2").arg(lines->size()).arg(kZoneDestinations + 2);
        return;
    }
    if (lines->at(0) != origin)
        c.problems << name + QStringLiteral(" line 0: origin \"%1\", expected \"%2\"").arg(lines->at(0), origin);
    if (lines->at(1000) != stamp)
        c.problems << name + QStringLiteral(" line 1000: stamp \"%1\" differs from the zone file's \"%2\"").arg(lines->at(1000), stamp);
    for (int d = 1; d <= kZoneDestinations; ++d) {
        const QString& zone = lines->at(d);
        const QString where = name + QStringLiteral(" line %1: ").arg(d);
        // The tests form one chain, so a destination gets at most one message, and zone.at(0) is
        // reached only for a single digit. A "0" is accepted for a prefix not in use, but must
        // still match the zone file when that row is known.
        if (zone.size() != 1 || !isDigits(zone))
            c.problems << where + QStringLiteral("\"%1\" is not a zone digit").arg(zone);
        else if (inUse[d] && zone == QLatin1String("0"))
            c.problems << where + QStringLiteral("prefix %1 is in use but has no zone").arg(pad3(d));
        else if (originCells.size() == kZoneCellsLength && zone.at(0) != originCells.at(2 * (d - 1)))
            c.problems << where + QStringLiteral("zone %1, but the zone file gives %2 from origin %3")
                                      .arg(zone, originCells.at(2 * (d - 1)), origin);
    }
}

} // namespace

QStringList validateSetFolder(const QString& folder)
{
    Checker c(folder);
    const auto tdList = c.read(QStringLiteral("tdlist.dat"));
    const auto scfList = c.read(QStringLiteral("scflist.dat"));
    const auto schemeList = c.read(QStringLiteral("tdsclist.dat"));
    const auto adcList = c.read(QStringLiteral("adclist.dat"));
    const auto madcList = c.read(QStringLiteral("madclist.dat"));
    const auto ndcList = c.read(QStringLiteral("ndclist.dat"));
    const auto asfList = c.read(QStringLiteral("asflist.dat"));
    // The charts come after their lists because the list length bounds the chart values.
    const auto td = c.chart(QStringLiteral("tdchrt.dat"), tdList, QStringLiteral("tdlist.dat"));
    const auto scf = c.chart(QStringLiteral("scfchrt.dat"), scfList, QStringLiteral("scflist.dat"));
    const auto scheme = c.chart(QStringLiteral("tdscchrt.dat"), schemeList, QStringLiteral("tdsclist.dat"));
    const auto adc = c.chart(QStringLiteral("adcschrt.dat"), adcList, QStringLiteral("adclist.dat"));
    const auto madc = c.chart(QStringLiteral("madschrt.dat"), madcList, QStringLiteral("madclist.dat"));
    const auto ndc = c.chart(QStringLiteral("ndcchrt.dat"), ndcList, QStringLiteral("ndclist.dat"));
    const auto asf = c.chart(QStringLiteral("asfchrt.dat"), asfList, QStringLiteral("asflist.dat"));

    c.list(QStringLiteral("tdlist.dat"), tdList, td, Ending::AppendedPrefix);
    c.list(QStringLiteral("scflist.dat"), scfList, scf, Ending::ScfCode);
    c.list(QStringLiteral("tdsclist.dat"), schemeList, scheme, Ending::SchemeCode);
    c.list(QStringLiteral("adclist.dat"), adcList, adc, Ending::FacilityCode);
    c.list(QStringLiteral("madclist.dat"), madcList, madc, Ending::FacilityCode);
    c.list(QStringLiteral("ndclist.dat"), ndcList, ndc, Ending::FacilityCode);
    c.list(QStringLiteral("asflist.dat"), asfList, asf, Ending::FacilityCode);
    // Only the SCF, NDC and ASF lists must name a prefix of their own; the ADC and mixed ADC lists
    // are checked for the form of the code alone.
    c.codesOwnPrefixes(QStringLiteral("scflist.dat"), scfList, scf, QStringLiteral("scfchrt.dat"));
    c.codesOwnPrefixes(QStringLiteral("ndclist.dat"), ndcList, ndc, QStringLiteral("ndcchrt.dat"));
    c.codesOwnPrefixes(QStringLiteral("asflist.dat"), asfList, asf, QStringLiteral("asfchrt.dat"));

    if (asfList) {
        const int buffalo = int(asfList->mid(1).filter(QStringLiteral("BUFFALO")).size());
        if (buffalo != 1)
            c.problems << QStringLiteral("asflist.dat: %1 labels contain \"BUFFALO\", expected exactly 1").arg(buffalo);
    }

    PrefixSet inUse(kChartLines, false);
    // A prefix is in use when the 3-digit chart gives it any line. If tdchrt.dat cannot be read,
    // the chart is all zeros and no prefix counts as in use.
    for (int p = 0; p < kChartLines; ++p)
        inUse[p] = td[p] != 0;
    // The SCF chart may hold negative values for prefixes in use, while the three charts below it
    // must hold positive ones. The ASF chart is not checked for coverage.
    checkInUse(c, inUse, scf, false, QStringLiteral("scfchrt.dat"), QStringLiteral("an SCF"));
    checkInUse(c, inUse, adc, true, QStringLiteral("adcschrt.dat"), QStringLiteral("an ADC"));
    checkInUse(c, inUse, madc, true, QStringLiteral("madschrt.dat"), QStringLiteral("a mixed ADC"));
    checkInUse(c, inUse, ndc, true, QStringLiteral("ndcchrt.dat"), QStringLiteral("an NDC"));

    checkFiveSchemes(c, inUse);

    if (const auto zoneList = c.read(QStringLiteral("zonelist.dat"))) {
        if (zoneList->size() != 10)
            c.problems << QStringLiteral("zonelist.dat: %1 lines, expected 10").arg(zoneList->size());
        for (int i = 0; i < int(zoneList->size()); ++i) {
            if (zoneList->at(i).trimmed().isEmpty())
                c.problems << QStringLiteral("zonelist.dat line %1: empty").arg(i);
        }
    }

    const QString postOffice = QString::fromLatin1(kDefaultPostOfficeZip);
    // The first three digits are the origin: 77001 gives 770.
    const int origin = postOffice.left(3).toInt();
    const auto [stamp, originCells] = checkZoneFile(c, inUse, origin);
    checkLocalZoneChart(c, inUse, postOffice.left(3), stamp, originCells);

    if (td[origin] == 0)
        c.problems << QStringLiteral("post office ZIP %1: prefix %2 is not in use").arg(postOffice, pad3(origin));
    if (scf[origin] == 0)
        c.problems << QStringLiteral("post office ZIP %1 resolves to no SCF").arg(postOffice);
    // Follows the same sign rule as the coverage checks: the SCF line may be negative, the NDC
    // line may not.
    if (ndc[origin] <= 0)
        c.problems << QStringLiteral("post office ZIP %1 resolves to no NDC").arg(postOffice);

    // Only the presence of the notes file is checked, not its content.
    if (!QFile::exists(QDir(folder).filePath(QString::fromLatin1(kNotesFileName))))
        c.problems << QString::fromLatin1(kNotesFileName) + QStringLiteral(": missing");
    return c.problems;
}

} // namespace tablebuilder
