/*
 * Works out which column of a mailing list fills which role, and remembers the choice for the next
 * list. The settings first decide which roles are in play; nameMatches then assigns columns from
 * the header names and the names remembered from last time. What is still open goes to the content
 * guesses, which test sample values of the first records against patterns and blank each column
 * they claim, so the roles and samples must be passed on from one step to the next. Columns count
 * from 0 and -1 means none. storeColumnChoice writes the names that rememberedNames later reads
 * back, which closes the loop.
 */
#include "listio/columns.h"

#include "jobdata/mailcategory.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "listio/columnchoice.h"
#include "listio/textlist.h"
#include "platform/text.h"

#include <QHash>
#include <QRegularExpression>
#include <initializer_list>

namespace listio {

// Every box except addColumns depends only on the mailing and its settings; the kind of list
// matters for addColumns alone. In USPS test mode all boxes stay off, because each condition
// starts from !test or from a box that does.
RoleBoxes roleBoxesFromSettings(const jobdata::Mailing& mailing, const jobdata::Settings& settings,
                                const QString& kind)
{
    const bool test = mailing.uspsTestMode;
    const QString serialSource = jobdata::mailtype::serialSource.text(settings);
    const QString sortInfo = jobdata::prefs::saveResults.text(settings);
    const bool separateOrNone = sortInfo == u"2" || sortInfo == u"3";

    RoleBoxes boxes;
    // The serial box doubles as the tracking box when saveResults is "2" or "3". The output panel
    // needs "0" or "1", so serialIsTracking and trackingRequired are never both true. With source
    // "1", a saveResults of "3" gives serialIsTracking and a saveResults of "0" gives
    // trackingRequired.
    boxes.serialIsTracking = !test && serialSource == u"1" && separateOrNone;
    boxes.serial = !test && (serialSource == u"2" || boxes.serialIsTracking);
    boxes.outputPanel = !test && (sortInfo == u"0" || sortInfo == u"1");
    boxes.trackingRequired = boxes.outputPanel && serialSource == u"1";
    boxes.sortAndTray = boxes.outputPanel && sortInfo == u"0";
    boxes.bundle = boxes.sortAndTray && mailing.category.mailCategory == jobdata::Category::BoundPrintedIrregular
                   && platform::decimalValue(jobdata::mailtype::pieceWeight.text(settings)) < 160;
    boxes.addColumns = boxes.outputPanel && isTextKind(kind);
    return boxes;
}

// Trims control characters, blanks and DEL from both ends and raises only a to z, so "  Zip
// Code\t" becomes "ZIP CODE" while accented letters keep their case. A name made only of trimmable
// characters comes out empty: from stops at to, and the second loop has nothing left to do.
QString headerName(const QString& name)
{
    auto trimmable = [](QChar c) { return c.unicode() <= 32 || c.unicode() == 127; };
    qsizetype from = 0;
    qsizetype to = name.size();
    while (from < to && trimmable(name.at(from)))
        ++from;
    while (to > from && trimmable(name.at(to - 1)))
        --to;
    QString out = name.mid(from, to - from);
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return out;
}

// Keeps one entry per column, blank names included, so that an index into the result is still the
// column number.
QStringList headerNamesOf(const QStringList& names)
{
    QStringList out;
    out.reserve(names.size());
    for (const QString& name : names)
        out.append(headerName(name));
    return out;
}

namespace {

QStringList splitToList(const jobdata::ListFile& list, int fieldCount, const QString& line)
{
    FieldSplitter splitter(list.type, list.encoding, fieldCount);
    std::vector<QString> fields;
    splitter.split(line, fields);
    QStringList out;
    out.reserve(qsizetype(fields.size()));
    for (QString& f : fields)
        out.append(std::move(f));
    return out;
}

} // namespace

// The names come back as they stand in the first line, without headerName's trimming and capitals.
// The list is empty for a kind without a header line and for an empty file; nameMatches then
// assigns nothing.
QStringList columnNamesOfTextList(const QStringList& lines, const jobdata::ListFile& list, int fieldCount)
{
    if (!kindHasHeaderLine(list.type) || lines.isEmpty())
        return {};
    return splitToList(list, fieldCount, lines.first());
}

// One line per role in role order, because Matcher uses the role number as the index.
QStringList rememberedNames(const jobdata::Settings& settings)
{
    QStringList out;
    for (int r = 0; r < roleCount; ++r)
        out.append(jobdata::columnName(settings, r));
    return out;
}

namespace {

// Looks column names up regardless of case; the leftmost of equal names counts.
class NameIndex {
public:
    explicit NameIndex(const QStringList& headerNames)
    {
        for (qsizetype i = 0; i < headerNames.size(); ++i) {
            const QString key = headerNames.at(i).toUpper();
            // The check keeps the leftmost column, since QHash::insert would replace the value of
            // a key already present.
            if (!m_columns.contains(key))
                m_columns.insert(key, int(i));
        }
    }
    int find(const QString& name) const { return m_columns.value(name.toUpper(), -1); }

private:
    QHash<QString, int> m_columns;
};

bool remembersNothing(const QString& line)
{
    // Start-up writes "-1" into every line: it stands for no name, never for a column so named.
    return line.isEmpty() || line == u"-1";
}

// Gathers the roles found by name, one match call per role. It keeps references to both name
// lists, so these must outlive it.
class Matcher {
public:
    Matcher(const QStringList& headerNames, const QStringList& remembered)
        : m_names(headerNames), m_index(headerNames), m_remembered(remembered)
    {
    }

    // Three steps in rising priority: the keywords propose a column, a name remembered for another
    // role takes it away, and the role's own remembered name overrides both. Say ORDER was
    // remembered for sort: OrderInfo finds it by keyword but loses it again, and sort gets it.
    // After such a loss the role ends at -1; an earlier keyword that also matched is not tried
    // again.
    void match(Role role, std::initializer_list<const char*> keywords)
    {
        int& column = m_roles[role];
        for (const char* keyword : keywords) {
            const int found = m_index.find(QString::fromLatin1(keyword));
            if (found >= 0)
                column = found;   // a later keyword wins
        }
        // A name the user gave another role last time is not this role's.
        if (column >= 0) {
            const QString& name = m_names.at(column);
            for (int r = 0; r < roleCount; ++r) {
                // The second test covers a remembered list shorter than the number of roles, which
                // would otherwise be read past its end.
                if (r == int(role) || r >= m_remembered.size())
                    continue;
                const QString& line = m_remembered.at(r);
                if (!remembersNothing(line) && line == name) {
                    column = -1;
                    break;
                }
            }
        }
        // The role's own remembered name wins over everything.
        if (int(role) < m_remembered.size()) {
            const QString& own = m_remembered.at(int(role));
            if (!remembersNothing(own)) {
                const int found = m_index.find(own);
                if (found >= 0)
                    column = found;
            }
        }
    }

    const ColumnRoles& roles() const { return m_roles; }

private:
    const QStringList& m_names;
    NameIndex m_index;
    const QStringList& m_remembered;
    ColumnRoles m_roles;
};

} // namespace

// The order of the calls matters, because several roles are looked up only when an earlier one was
// or was not found. A full name rules out first and last name, and a combined city and state
// column rules out the separate ones. Roles whose box is off are skipped and stay unassigned.
ColumnRoles nameMatches(const QStringList& headerNames, const QStringList& remembered,
                        const RoleBoxes& boxes)
{
    Matcher m(headerNames, remembered);
    if (headerNames.isEmpty())
        return m.roles();

    m.match(Role::fullName, {"NAME", "FULLNAME", "FULL NAME", "FULL_NAME", "COMPLETENAME",
                             "COMPLETE NAME", "COMPLETE_NAME"});
    if (!m.roles().has(Role::fullName)) {
        m.match(Role::firstName, {"FIRSTNAME", "FIRST NAME", "FIRST_NAME"});
        m.match(Role::lastName, {"LASTNAME", "LAST NAME", "LAST_NAME", "FAMILYNAME", "FAMILY NAME",
                                 "FAMILY_NAME"});
    }
    m.match(Role::company, {"COMPANY", "COMPANYNAME", "COMPANY NAME", "COMPANY_NAME", "FIRM",
                            "FIRMNAME", "FIRM NAME", "FIRM_NAME"});
    m.match(Role::address, {"ADDR1", "ADDRESS", "ADDRESS1", "STREET ADDRESS", "STREETADDRESS",
                            "STREET_ADDRESS", "TAXPAYERADDR1", "STREETNO", "MNSADD1",
                            "DELIVERY_LINE_1", "[DELIVERY_LINE_1]"});
    m.match(Role::address2, {"ADDR2", "ADDRESS2", "TAXPAYERADDR2", "MNSADD2", "DELIVERY_LINE_2",
                             "[DELIVERY_LINE_2]"});
    if (boxes.serial)
        m.match(Role::serialread, {"POSTAL ID", "SERIAL"});
    m.match(Role::OrderInfo, {"ORDER", "ORDERINFO", "ORDER INFO", "ORDER INFORMATION"});

    // zip4 comes first because it decides what a plain ZIP column means. With ZIP and ZIP4 in
    // columns 5 and 6, zip5 is 5 and zip4 is 6; with ZIP alone in column 5, zip is 5 and zip5
    // stays -1.
    m.match(Role::zip4, {"ZIP4", "MNSZIP4", "PLUS4_CODE"});
    if (m.roles().has(Role::zip4))
        m.match(Role::zip5, {"POSTAL CODE", "POSTAL_CODE", "POSTALCODE", "ZIP", "ZIPCODE", "ZIP CODE",
                             "ZIP_CODE", "ZIP5", "MNSZIP"});
    if (!m.roles().has(Role::zip4) && !m.roles().has(Role::zip5))
        m.match(Role::zip, {"POSTAL CODE", "POSTAL_CODE", "POSTALCODE", "ZIP", "ZIPCODE", "ZIP CODE",
                            "ZIP_CODE", "ZIP+4", "OWNERZIP", "TAXPAYERZIP", "FULLZIPCODE",
                            "[FULL_ZIPCODE]"});

    m.match(Role::citystate, {"CITYSTATE", "CITY,STATE", "CITY,ST", "CITY, ST", "CITY, STATE",
                              "CITY_STATE", "OWNERADDR4", "TAXPAYERADDR4"});
    if (!m.roles().has(Role::citystate)) {
        m.match(Role::city, {"CITY", "MNSCITY", "CITY_NAME", "[CITY_NAME]"});
        m.match(Role::state, {"STATE", "MNSSTATE", "STATE_ABBREVIATION", "[STATE_ABBREVIATION]"});
    }

    m.match(Role::dp, {"DELIVERY POINT", "DELIVERY PT", "DELIVERY PT.", "DELIVERYPT", "DELIVERYPOINT",
                       "DELVPOINT", "DELVPT", "DLVPNT", "DEL POINT", "DEL PT", "DEL. POINT", "DEL. PT.",
                       "DPC", "DP", "OWNERDELIVERYPT", "MNSDPBC", "DELIVERY_POINT",
                       "[DELIVERY_POINT]"});
    if (boxes.outputPanel)
        m.match(Role::tracking, {"TRACKING", "TRACKING_NO"});
    if (boxes.sortAndTray) {
        m.match(Role::sort, {"SORT", "SORT ORDER", "SORT_ORDER", "SEQUENCE", "ORDER", "MAILSORT",
                             "MAIL SORT", "USER6"});
        m.match(Role::tray, {"TRAY", "SACK", "TRAY NUMBER", "SACK NUMBER", "TRAY_NUMBER",
                             "SACK_NUMBER", "TRAY/SACK", "USER7"});
    }
    if (boxes.bundle)
        m.match(Role::bundle, {"GROUP", "GRP", "GROUP NUMBER", "GRP NUMBER", "GROUP_NUMBER",
                               "GRP_NUMBER", "BUNDLE", "BNDL", "BUNDLE NUMBER", "BNDL NUMBER",
                               "BUNDLE_NUMBER", "BNDL_NUMBER", "PACKAGE", "PKG", "PACKAGE NUMBER",
                               "PKG NUMBER", "PACKAGE_NUMBER", "PKG_NUMBER", "USER8"});
    return m.roles();
}

// ---- content guesses ----

namespace {

// Blanking a claimed column keeps later guesses off it, since each pattern used here needs at
// least one character. The range check lets callers pass -1 or a column beyond the sampled ones.
void emptySamplesOf(SampleValues& samples, int column)
{
    if (column < 0 || column >= sampleColumns)
        return;
    for (auto& row : samples)
        row[size_t(column)].clear();
}

// The column must lie within the sampled ones; every row has to be sampleColumns long, which
// fillTryRows ensures.
int matchingSamples(const SampleValues& samples, int column, const QRegularExpression& pattern)
{
    int count = 0;
    for (const auto& row : samples) {
        if (pattern.match(row[size_t(column)]).hasMatch())
            ++count;
    }
    return count;
}

// The first column at least two of whose samples match; -1 when none.
int scan(const SampleValues& samples, const QRegularExpression& pattern)
{
    for (int c = 0; c < sampleColumns; ++c) {
        if (matchingSamples(samples, c, pattern) >= 2)
            return c;
    }
    return -1;
}

int scan(const SampleValues& samples, const char* pattern)
{
    return scan(samples, QRegularExpression(QString::fromLatin1(pattern)));
}

} // namespace

// Gives exactly sampleRows records, with empty ones where the file runs out. A header line is
// skipped, so record 0 is then the second line.
std::vector<QStringList> firstRecordsOfTextList(const QStringList& lines, const jobdata::ListFile& list,
                                                int fieldCount)
{
    std::vector<QStringList> records;
    const int first = kindHasHeaderLine(list.type) ? 1 : 0;
    for (int r = 0; r < sampleRows; ++r) {
        const int line = first + r;
        records.push_back(line < lines.size() ? splitToList(list, fieldCount, lines.at(line))
                                              : QStringList());
    }
    return records;
}

// Prepares the samples for contentGuesses. Columns that already have one of the roles guessed by
// content are blanked, so no guess can give them a second role.
SampleValues fillTryRows(const std::vector<QStringList>& firstRecords, const ColumnRoles& roles,
                         const RoleBoxes& boxes)
{
    SampleValues samples;
    for (int r = 0; r < sampleRows; ++r) {
        std::vector<QString>& row = samples[size_t(r)];
        // Each row gets its full width even when the record is short or absent, because the
        // guesses index every column without checking.
        row.assign(sampleColumns, QString());
        if (size_t(r) >= firstRecords.size())
            continue;
        const QStringList& record = firstRecords[size_t(r)];
        const int n = std::min<int>(sampleColumns, int(record.size()));
        for (int c = 0; c < n; ++c) {
            QString value = record.at(c);
            // Padding from fixed-width fields would defeat the anchored patterns: "12345  " must
            // become "12345" to count as five digits. A value of blanks only is cut down to a
            // single blank.
            while (value.size() > 1 && value.endsWith(u' '))
                value.chop(1);
            row[size_t(c)] = value;
        }
    }
    for (Role role : {Role::zip, Role::zip5, Role::zip4, Role::citystate, Role::city, Role::state,
                      Role::dp})
        emptySamplesOf(samples, roles[role]);
    if (boxes.outputPanel)
        emptySamplesOf(samples, roles[Role::tracking]);
    return samples;
}

// Tries the layouts from the most to the least distinctive: ZIP+4 with a hyphen, five digits with
// a possible four-digit partner, then nine digits in a row. It ends with either zip or the zip5
// and zip4 pair where the samples allow it.
void zipGuess(ColumnRoles& roles, SampleValues& samples)
{
    static const QRegularExpression zipPlus4(QStringLiteral("^\\d\\d\\d\\d\\d-\\d\\d\\d\\d$"));
    static const QRegularExpression five(QStringLiteral("^\\d\\d\\d\\d\\d$"));
    for (int c = 0; c < sampleColumns; ++c) {
        int count = matchingSamples(samples, c, zipPlus4);
        // Five-digit values count only beside one ZIP+4: "12345-6789" and "12345" make 1 + 1 = 2
        // and the column is taken. A column of plain five-digit values scores 0 here and is left
        // to the next step.
        if (count == 1)
            count += matchingSamples(samples, c, five);   // ZIP and ZIP+4 mixed in one column
        if (count >= 2) {
            roles[Role::zip] = c;
            break;
        }
    }
    if (!roles.has(Role::zip)) {
        const int c = scan(samples, five);
        if (c >= 0)
            roles[Role::zip5] = c;
    }
    if (!roles.has(Role::zip) && roles.has(Role::zip5)) {
        const int c = scan(samples, "^\\d\\d\\d\\d$");
        if (c >= 0)
            roles[Role::zip4] = c;
    }
    // A five-digit column without a four-digit partner is the whole ZIP: zip5 at 3 becomes zip at
    // 3 and zip5 goes back to -1, the same result nameMatches gives for a lone ZIP column.
    if (roles.has(Role::zip5) && !roles.has(Role::zip4)) {
        roles[Role::zip] = roles[Role::zip5];
        roles[Role::zip5] = -1;
    }
    if (!roles.has(Role::zip) && !roles.has(Role::zip5)) {
        const int c = scan(samples, "^\\d\\d\\d\\d\\d\\d\\d\\d\\d$");
        if (c >= 0)
            roles[Role::zip] = c;
    }
    for (Role role : {Role::zip, Role::zip5, Role::zip4})
        emptySamplesOf(samples, roles[role]);
}

// The form with a comma is tried over all columns before the looser one without, so a column of
// "Springfield, IL" wins even over a "Springfield IL" column to its left.
void cityStGuess(ColumnRoles& roles, SampleValues& samples)
{
    int c = scan(samples, "^[A-Za-z ]+, [A-Z][A-Z]$");
    if (c < 0)
        c = scan(samples, "^[A-Za-z ]+ [A-Z][A-Z]$");
    if (c >= 0) {
        roles[Role::citystate] = c;
        emptySamplesOf(samples, c);
    }
}

// Two capitals are enough; the values are not compared with a list of states, and lower case does
// not count.
void stateGuess(ColumnRoles& roles, SampleValues& samples)
{
    const int c = scan(samples, "^[A-Z][A-Z]$");
    if (c >= 0) {
        roles[Role::state] = c;
        emptySamplesOf(samples, c);
    }
}

// Looks only at the column directly left of the state, so the state must be known first. A state
// in column 0 or none at all makes left negative, and a state found by name may lie beyond the
// sampled columns; both end without a guess.
void cityGuess(ColumnRoles& roles, SampleValues& samples)
{
    const int left = roles[Role::state] - 1;
    if (left < 0 || left >= sampleColumns)
        return;
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z ]+$"));
    if (matchingSamples(samples, left, letters) >= 2) {
        roles[Role::city] = left;
        emptySamplesOf(samples, left);
    }
}

// Two digits are sought in all columns before three digits are considered.
void dpGuess(ColumnRoles& roles, SampleValues& samples)
{
    int c = scan(samples, "^[0-9][0-9]$");
    if (c < 0)
        c = scan(samples, "^[0-9][0-9][0-9]$");
    if (c >= 0) {
        roles[Role::dp] = c;
        emptySamplesOf(samples, c);
    }
}

void trackingGuess(ColumnRoles& roles, SampleValues& samples)
{
    const int c = scan(samples, "^[0-9]{20}$");
    if (c >= 0) {
        roles[Role::tracking] = c;
        emptySamplesOf(samples, c);
    }
}

// Fills only what the names left open, changing roles and samples in place. The samples must come
// from fillTryRows with these same roles. The combined city and state goes first because finding
// it makes the two separate guesses needless, and the state goes before the city because cityGuess
// starts from its column.
void contentGuesses(ColumnRoles& roles, SampleValues& samples, const RoleBoxes& boxes)
{
    if (!roles.has(Role::zip) && (!roles.has(Role::zip5) || !roles.has(Role::zip4)))
        zipGuess(roles, samples);
    if (!roles.has(Role::citystate) && !roles.has(Role::city) && !roles.has(Role::state))
        cityStGuess(roles, samples);
    if (!roles.has(Role::citystate) && !roles.has(Role::state))
        stateGuess(roles, samples);
    if (!roles.has(Role::citystate) && !roles.has(Role::city) && roles.has(Role::state))
        cityGuess(roles, samples);
    if (!roles.has(Role::dp))
        dpGuess(roles, samples);
    if (boxes.outputPanel && !roles.has(Role::tracking))
        trackingGuess(roles, samples);
}

// ---- the check and the store ----

int columnChoiceProblem(const ColumnRoles& roles, const QString& kind, const RoleBoxes& boxes,
                        const std::vector<int>& widths)
{
    return columnChoiceFault(roles, kind, boxes, widths).rule;
}

// Takes the roles by value and returns them as they are to be used, which can differ from what was
// passed in. The caller must go on with the returned roles.
ColumnRoles storeColumnChoice(const jobdata::Mailing& mailing, jobdata::Settings& settings, ColumnRoles roles,
                              const QString& kind, const QStringList& headerNames, bool addColumns)
{
    const QString sortInfo = jobdata::prefs::saveResults.text(settings);
    // This is the condition of serialIsTracking in roleBoxesFromSettings, and the two must change
    // together. The column chosen in the serial box moves to tracking before the names are
    // written, so its name is stored on the tracking line and the serial line is emptied.
    if (!mailing.uspsTestMode && jobdata::mailtype::serialSource.text(settings) == u"1"
        && (sortInfo == u"2" || sortInfo == u"3")) {
        roles[Role::tracking] = roles[Role::serialread];
        roles[Role::serialread] = -1;
    }
    // Lists of these two kinds have no names to remember, so the lines stored from an earlier list
    // stay as they are.
    const bool hasColumnNames = kind != kindAsciiTab && kind != kindAsciiComma;
    if (hasColumnNames) {
        for (int r = 0; r < roleCount; ++r) {
            const int c = roles.column[size_t(r)];
            // A role without a column writes an empty line, which replaces the old name and which
            // remembersNothing later reads as no name.
            const QString name = c >= 0 && c < headerNames.size() ? headerNames.at(c).toUpper()
                                                                  : QString();
            settings.statementList.setLine(jobdata::columnNameLine(r), name);
        }
    }
    jobdata::statement::addSortColumns.set(settings, addColumns ? QStringLiteral("t") : QStringLiteral("f"));
    settings.statementList.save();
    // The setup file is written after all lines are set and then forgotten, so a later store
    // leaves it alone until currentSetupFile is set again.
    if (!settings.currentSetupFile.isEmpty()) {
        settings.statementList.saveTo(settings.currentSetupFile);
        settings.currentSetupFile.clear();
    }
    return roles;
}

} // namespace listio
