/*
 * Drives a test run through the service type table by overwriting the job's settings piece by
 * piece, so that each row's flags are paired with the mail class it belongs to. A snapshot of both
 * settings lists and the category, taken before the first piece, lets the job be put back
 * afterwards. The piece ranges depend on the order and number of rows in stcTable, so the two must
 * change together.
 */
#include "labels/labels.h"

#include "jobdata/mailcategory.h"
#include "jobdata/piecetable.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"

namespace labels {

// Piece 35, for example, takes index 33, the first "SMP" row, with key "fft ffff fff" and code
// 248, and falls in the range that sets class 0.
void uspstestcycle(jobdata::MailCategory& category, jobdata::Settings& settings, int i)
{
    // Piece 1 and piece 2 both take the first row; piece i of 2 to 70 takes row i - 1.
    std::string_view key = stcTable[0].key;
    // The bounds also keep the index within the table's 69 rows: piece 70 reads index 68, the last
    // one.
    if (i >= 2 && i <= 70)
        key = stcTable[std::size_t(i - 2)].key;

    jobdata::SettingsList& extras = settings.extrasList;
    // Same positions as in flagKey; they skip the blanks at 3 and 8. Settings lines count from 1,
    // hence n + 1 below.
    static constexpr std::array<int, 10> position = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11};
    for (int n = 0; n < 10; ++n)
        extras.setLine(n + 1, QString(QChar(key[std::size_t(position[n])])));
    if (extras.line(2) == u"t")
        extras.setLine(11, QStringLiteral("50.00"));
    if (extras.line(3) == u"t")
        extras.setLine(11, QStringLiteral("600.00"));
    extras.setLine(12, QStringLiteral("50.00"));

    jobdata::SettingsList& mailtype = settings.mailtypeList;
    mailtype.setLine(3, QStringLiteral("4"));
    mailtype.setLine(5, QStringLiteral("8.0000"));
    // The upper bounds are the running row totals plus one, because piece 1 repeats the first row:
    // 31 rows end at piece 32, 33 at 34, 46 at 47 and 58 at 59.
    if (i <= 32) {
        mailtype.setLine(1, QStringLiteral("1"));
        category.mailCategory = jobdata::Category::FirstClassMachinable;
    } else if (i <= 34) {
        mailtype.setLine(1, QStringLiteral("0"));
        // Replaces the "4" written for every piece above, so it has to come after it.
        mailtype.setLine(3, QStringLiteral("3"));
        mailtype.setLine(2, QStringLiteral("0"));
        category.mailCategory = jobdata::Category::MarketingParcel;
    } else if (i <= 47) {
        mailtype.setLine(1, QStringLiteral("0"));
        mailtype.setLine(2, QStringLiteral("1"));
        category.mailCategory = jobdata::Category::MarketingMachinable;
    } else if (i <= 59) {
        mailtype.setLine(1, QStringLiteral("3"));
        category.mailCategory = jobdata::Category::BoundPrintedMachinable;
    } else {
        mailtype.setLine(1, QStringLiteral("4"));
        category.mailCategory = jobdata::Category::LightweightMachinable;
    }
    // The class flags follow the category, so that everything built for this piece agrees.
    jobdata::setMailtypeCategories(category);
}

// With one heading row, record 2 is piece 1.
int testCycleNumber(const jobdata::PieceTable& pieces, int record)
{
    return record - pieces.headingRows();
}

TestCycleSnapshot takeTestCycleSnapshot(const jobdata::MailCategory& category, const jobdata::Settings& settings)
{
    return {settings.mailtypeList.lines(), settings.extrasList.lines(),
            jobdata::categoryText(category.mailCategory)};
}

void restoreTestCycleSnapshot(jobdata::MailCategory& category, jobdata::Settings& settings,
                              const TestCycleSnapshot& snapshot, bool keepNextSerial)
{
    // Read before the list is replaced, since setLines would bring back the older serial. Keeping
    // it lets numbering go on from where the run left off.
    const QString nextSerial = jobdata::mailtype::nextSerial.text(settings);
    settings.mailtypeList.setLines(snapshot.mailtype);
    if (keepNextSerial)
        jobdata::mailtype::nextSerial.set(settings, nextSerial);
    settings.extrasList.setLines(snapshot.extras);
    category.mailCategory = jobdata::categoryFromText(snapshot.mailCategory);
    // Must follow the category's assignment, because the class flags are derived from it.
    jobdata::setMailtypeCategories(category);
}

} // namespace labels
