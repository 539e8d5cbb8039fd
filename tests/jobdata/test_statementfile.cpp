#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "platform/clock.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The statement list in a known state, put back afterwards.
class StatementFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.statementList.setLines(jobdata::defaultSettingsLines(QStringLiteral("statement.dat")));
    }
    void TearDown() override { platform::setClock(std::nullopt); }

    jobdata::Settings settings;
};

} // namespace

TEST_F(StatementFile, LineMapReadsTheLinesOtherPartsUse)
{
    EXPECT_EQ(jobdata::statementLineCount, settings.statementList.lineCount());
    EXPECT_EQ(jobdata::rememberedColumnCount, 19);

    // The demo file's values, read through the line map.
    EXPECT_EQ(jobdata::holderName(settings), u"My Company");
    EXPECT_EQ(jobdata::postageType(settings), jobdata::postageImprint);
    EXPECT_EQ(jobdata::affixedPrice(settings), jobdata::affixedNeither);
    EXPECT_EQ(jobdata::statement::permitNo.text(settings), u"0");
    EXPECT_EQ(jobdata::statement::political.text(settings), jobdata::answerNo);
    EXPECT_EQ(jobdata::statement::kept49.text(settings), u"Postal News");
    EXPECT_EQ(jobdata::statement::kept54.text(settings), u"Kim Sample");
    EXPECT_EQ(jobdata::columnName(settings, 0), jobdata::noColumnName);
    EXPECT_EQ(jobdata::columnName(settings, 18), jobdata::noColumnName);
    EXPECT_FALSE(jobdata::addSortColumns(settings));

    jobdata::statement::ownerCrid.set(settings, QStringLiteral("CRID30"));
    jobdata::statement::fedCode.set(settings, QStringLiteral("FED31"));
    jobdata::statement::incentiveAmt.set(settings, QStringLiteral("1.50"));
    jobdata::statement::feeAmt.set(settings, QStringLiteral("2.25"));
    jobdata::statement::lastColumnName.set(settings, QStringLiteral("Order"));
    jobdata::statement::addSortColumns.set(settings, QStringLiteral("t"));
    EXPECT_EQ(jobdata::ownerCrid(settings), u"CRID30");
    EXPECT_EQ(jobdata::fedCode(settings), u"FED31");
    EXPECT_EQ(jobdata::incentiveAmount(settings), u"1.50");
    EXPECT_EQ(jobdata::feeAmount(settings), u"2.25");
    EXPECT_EQ(jobdata::columnName(settings, 18), u"Order");
    EXPECT_EQ(jobdata::columnNameLine(0), 61);
    EXPECT_TRUE(jobdata::addSortColumns(settings));

    EXPECT_THROW(jobdata::columnName(settings, 19), std::out_of_range);
    EXPECT_THROW(jobdata::columnNameLine(-1), std::out_of_range);
}

TEST(StatementDateParts, OneDigitPartsArePaddedAndTwoDigitYearsAreThisCentury)
{
    const std::pair<const char*, const char*> monthOrDay[] = {
        {"3", "03"}, {"12", "12"}, {"", ""}, {"123", "123"}};
    for (const auto& [typed, stored] : monthOrDay)
        EXPECT_EQ(jobdata::padMonthOrDay(QString::fromLatin1(typed)), QString::fromLatin1(stored));

    const std::pair<const char*, const char*> years[] = {
        {"8", "2008"}, {"18", "2018"}, {"208", "208"}, {"2018", "2018"}, {"", ""}};
    for (const auto& [typed, stored] : years)
        EXPECT_EQ(jobdata::padYear(QString::fromLatin1(typed)), QString::fromLatin1(stored)) << typed;
}

TEST(StatementDate, ReadsTheLocalesShortFormatThenMonthDayYear)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);       // M/d/yy
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);      // dd/MM/yyyy
    const QLocale de(QLocale::German, QLocale::Germany);             // dd.MM.yy
    const QLocale c = QLocale::c();                                   // d MMM yyyy
    struct Case {
        const char* text;
        const QLocale* locale;
        QDate date;
    };
    const Case cases[] = {
        {"3/15/27", &us, QDate(2027, 3, 15)},    // not 1927
        {"03/01/2030", &us, QDate(2030, 3, 1)},
        {"03/01/30", &uk, QDate(2030, 1, 3)},    // day first in this locale
        {"3/1/2030", &uk, QDate(2030, 1, 3)},
        {"01.03.30", &de, QDate(2030, 3, 1)},
        {"1 Mar 2030", &c, QDate(2030, 3, 1)},
        {"03/01/30", &c, QDate(2030, 3, 1)},     // the month/day/year reading
        {" 12/1/18 ", &c, QDate(2018, 12, 1)},
        {"13/45/2018", &us, QDate()},
        {"2/30/2030", &us, QDate()},
        {"", &us, QDate()},
        {"tomorrow", &us, QDate()},
    };
    for (const Case& k : cases)
        EXPECT_EQ(jobdata::parseStatementDate(QString::fromLatin1(k.text), *k.locale), k.date)
            << k.text << " in " << k.locale->name().toStdString();
}

TEST_F(StatementFile, MailingDateIsTodayUnlessTheLineNamesALaterDay)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    platform::setClock(QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
    const std::pair<const char*, QDate> cases[] = {
        {"", QDate(2026, 6, 10)},
        {"6/9/26", QDate(2026, 6, 10)},         // yesterday
        {"6/10/26", QDate(2026, 6, 10)},
        {"6/11/26", QDate(2026, 6, 11)},        // tomorrow stays
        {"3/15/27", QDate(2027, 3, 15)},
        {"13/45/2018", QDate(2026, 6, 10)},     // no such day
    };
    for (const auto& [line, date] : cases) {
        jobdata::statement::mailingDate.set(settings, QString::fromLatin1(line));
        EXPECT_EQ(jobdata::mailingDate(settings, us), date) << line;
    }
}

TEST(StatementDate, WrittenWithAFourDigitYearSoItReadsBackTheSame)
{
    const QDate date(2031, 2, 3);
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        const QString text = jobdata::statementDateText(date, locale);
        EXPECT_TRUE(text.contains(QStringLiteral("2031"))) << text.toStdString();
        EXPECT_EQ(jobdata::parseStatementDate(text, locale), date) << text.toStdString();
    }
    EXPECT_EQ(jobdata::statementDateText(date, QLocale(QLocale::English, QLocale::UnitedStates)),
              u"2/3/2031");
}
