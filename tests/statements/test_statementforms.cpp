// The statement forms as plain logic: which lines of statement.dat each dialog shows and stores,
// the translation of the choice lines, the padding of date parts, the mailing date shown, and the
// rules with their messages in their order.
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "statements/statementforms.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using statements::FieldTexts;
using statements::StatementForm;
namespace st = jobdata::statement;

// Every line 1 to 80 holds "v<n>", the choice lines one of their words.
void distinctLines(jobdata::Settings& settings)
{
    QStringList lines{QString()};
    for (int n = 1; n < jobdata::statementLineCount; ++n)
        lines.append(QStringLiteral("v%1").arg(n));
    settings.statementList.setLines(lines);
    // The choice lines are set after setLines, which would otherwise leave "v6" and the like in
    // them. Such a text is no choice word, so no postage box could be marked from it.
    st::postageType.set(settings, QStringLiteral("meter"));
    st::affixedPrice.set(settings, QStringLiteral("lowest"));
    st::political.set(settings, QStringLiteral("y"));
    st::election.set(settings, QStringLiteral("n"));
}

// Which edit shows which line, for each form; the boxes of the choice lines are told apart below.
struct Owned {
    StatementForm form;
    bool nonprofit;
    QList<QPair<const char*, int>> edits;   // edit, line: loaded and stored
    QList<int> storedOnly;                  // lines written without being loaded
};

const QList<QPair<const char*, int>> sharedEdits = {
    {"holder_name", 1},     {"holder_address", 2},  {"holder_citystzip", 3}, {"holder_phone", 4},
    {"postoffice", 5},      {"permit_no", 7},       {"cass_month", 9},       {"cass_day", 10},
    {"cass_year", 11},      {"signature_name", 12}, {"signature_phone", 13}, {"holder_caps", 19},
    {"holder_crid", 20},    {"agent_name", 21},     {"agent_address", 22},   {"agent_citystzip", 23},
    {"agent_crid", 24},     {"agent_phone", 25},    {"owner_name", 26},      {"owner_address", 27},
    {"owner_citystzip", 28}, {"owner_crid", 30},    {"fedcode", 31},         {"seq_no", 32},
    {"incentive_amt", 40},  {"fee_amt", 41},        {"incentive_type", 42},  {"fee_type", 43},
};

QList<Owned> ownership()
{
    // The + builds a new list, so sharedEdits stays the same for the next row.
    auto with = [](QList<QPair<const char*, int>> extra) { return sharedEdits + extra; };
    return {
        {StatementForm::PS3602, false,
         with({{"holder_email_long", 18}, {"holder_nonprofit", 16}, {"owner_nonprofit", 29}, {"sample_check", 33},
               {"sample_percent", 34}, {"stats_month", 35}, {"stats_day", 36}, {"stats_year", 37}, {"dvd", 38},
               {"permit_due", 50}}),
         {14, 39}},
        {StatementForm::PS3602, true,
         with({{"holder_email_short", 18}, {"holder_nonprofit", 16}, {"owner_nonprofit", 29}, {"sample_check", 33},
               {"sample_percent", 34}, {"stats_month", 35}, {"stats_day", 36}, {"stats_year", 37}, {"dvd", 38},
               {"permit_due", 50}}),
         {14, 39}},
        {StatementForm::PS3600, false, with({{"holder_email_long", 18}, {"dvd", 38}, {"permit_due", 50}}), {14, 39}},
        {StatementForm::PS3605, false,
         with({{"holder_email", 18}, {"del_con", 55}, {"sig_con", 56}, {"hpu", 57}}), {14, 39}},
    };
}

// A wrong mapping shows up in two ways. On loading, an edit tied to the wrong line shows another
// number than its own. On storing, the whole list is compared, so a line written by mistake fails
// just as a line left out does.
TEST(StatementLines, EachDialogLoadsAndStoresItsOwnLinesAndNoOther)
{
    jobdata::Settings settings;
    for (const Owned& o : ownership()) {
        // The two PS3602 rows share the form number, so the flag is added to tell them apart in a
        // failure message.
        SCOPED_TRACE(int(o.form) * 10 + int(o.nonprofit));
        // The previous round has stored its "new" texts, so the lines are filled afresh for each
        // row.
        distinctLines(settings);
        // Taken before the load, so a load that changed the settings would be caught by the final
        // comparison too.
        const QStringList before = settings.statementList.lines();
        FieldTexts texts = statements::dataload(settings, o.form, o.nonprofit);
        for (const auto& [edit, line] : o.edits)
            EXPECT_EQ(texts.value(QString::fromLatin1(edit)), QStringLiteral("v%1").arg(line)) << edit;
        EXPECT_FALSE(texts.contains(QStringLiteral("mailing_date")));   // the show step sets it

        // The user types something new into every edit.
        for (const auto& [edit, line] : o.edits)
            texts.insert(QString::fromLatin1(edit), QStringLiteral("new %1").arg(line));
        texts.insert(QStringLiteral("mailing_date"), QStringLiteral("7-4-30"));
        statements::refillInfoList(settings, o.form, o.nonprofit, texts);

        // Starting from the old lines makes "unchanged" the expectation for whatever is not
        // overwritten below. That includes the choice words: "meter" on PS3602, for example, goes
        // out as a marked box and must come back as "meter".
        QStringList expected = before;
        // The date parts are in this list too. "new 9" for cass_month is longer than the one or
        // two characters that get padded, so it is expected back as typed.
        for (const auto& [edit, line] : o.edits)
            expected[line] = QStringLiteral("new %1").arg(line);
        expected[14] = QStringLiteral("7-4-30");   // as typed
        // The line held "v39" before, so storing has to empty it and may not simply skip it.
        expected[39] = QString();                   // the transaction number is never typed
        // This form shows the stored "meter" as the imprint box, so saving turns the word into
        // "imprint". The other two forms know a meter box and keep the word.
        if (o.form == StatementForm::PS3605)
            expected[6] = QStringLiteral("imprint");
        EXPECT_EQ(settings.statementList.lines(), expected);
    }
}

TEST(StatementLines, ChoiceLinesBecomeBoxesAndBoxesBecomeWords)
{
    jobdata::Settings settings;
    struct Case {
        StatementForm form;
        const char* postage;   // line 6 stored
        QStringList marked;    // boxes shown marked
        const char* saved;     // line 6 after a save without a click
    };
    const Case cases[] = {
        {StatementForm::PS3602, "precancel", {"postage_precancel"}, "precancel"},
        {StatementForm::PS3602, "meter", {"postage_meter"}, "meter"},
        {StatementForm::PS3602, "stamps", {}, "stamps"},   // no word: no box, the line keeps its value
        {StatementForm::PS3600, "precancel", {"postage_imprint"}, "imprint"},
        {StatementForm::PS3600, "meter", {"postage_meter"}, "meter"},
        {StatementForm::PS3605, "meter", {"postage_imprint"}, "imprint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postage);
        distinctLines(settings);
        st::postageType.set(settings, QString::fromLatin1(c.postage));
        FieldTexts texts = statements::dataload(settings, c.form, false);
        QStringList marked;
        // value() gives an empty text for a name that is not in the map, so a box the form does
        // not have counts as unmarked. The order of the names here must match the order in the
        // marked lists.
        for (const char* box : {"postage_imprint", "postage_precancel", "postage_meter"}) {
            if (texts.value(QString::fromLatin1(box)) == u"X")
                marked.append(QString::fromLatin1(box));
        }
        EXPECT_EQ(marked, c.marked);
        // The texts go back exactly as loaded, which stands for a user who saves without touching
        // a box.
        statements::refillInfoList(settings, c.form, false, texts);
        EXPECT_EQ(st::postageType.text(settings), QLatin1String(c.saved));
    }

    // The last marked box wins when several are; the yes and no boxes store "y" and "n".
    distinctLines(settings);
    // The load only shows the no box for the empty line; the save further down is what writes "n"
    // into it.
    st::political.set(settings, QString());   // nothing stored: the no box shows
    FieldTexts texts = statements::dataload(settings, StatementForm::PS3602, false);
    EXPECT_EQ(texts.value(QStringLiteral("political_no")), QStringLiteral("X"));
    EXPECT_EQ(texts.value(QStringLiteral("political_yes")), QString());
    EXPECT_EQ(texts.value(QStringLiteral("affixed_lowest")), QStringLiteral("X"));
    // The lines hold "meter", so the load marked the meter box. Marking imprint and precancel and
    // clearing meter leaves two boxes marked, and precancel, the later of the two, must win.
    texts.insert(QStringLiteral("postage_imprint"), QStringLiteral("X"));
    texts.insert(QStringLiteral("postage_precancel"), QStringLiteral("X"));
    texts.insert(QStringLiteral("postage_meter"), QString());
    // Only the yes box is changed here; election_no keeps what the load gave it for the stored
    // "n". The answer must still turn to "y".
    texts.insert(QStringLiteral("election_yes"), QStringLiteral("X"));
    // With lowest cleared and no other price box marked there is no word to store, so the old
    // "lowest" must survive the save.
    texts.insert(QStringLiteral("affixed_lowest"), QString());
    statements::refillInfoList(settings, StatementForm::PS3602, false, texts);
    EXPECT_EQ(st::postageType.text(settings), QStringLiteral("precancel"));
    EXPECT_EQ(st::affixedPrice.text(settings), QStringLiteral("lowest"));   // no box marked: kept
    EXPECT_EQ(st::political.text(settings), QStringLiteral("n"));
    EXPECT_EQ(st::election.text(settings), QStringLiteral("y"));

    // PS Form 3605 never touches the affixed price, the nonprofit numbers or the yes/no answers.
    distinctLines(settings);
    const QStringList before = settings.statementList.lines();
    // The map is loaded anew for this form, as the one above still carries the boxes and edits of
    // PS3602.
    texts = statements::dataload(settings, StatementForm::PS3605, false);
    statements::refillInfoList(settings, StatementForm::PS3605, false, texts);
    for (int line : {8, 16, 29, 33, 34, 35, 36, 37, 38, 50, 52, 53})
        EXPECT_EQ(settings.statementList.line(line), before.at(line)) << line;
}

// Padding goes by the length of the text. A month or day of one character gets a leading 0. A year
// of one character gets "200" in front and one of two characters gets "20", so "8" becomes "08" or
// "2008". Empty texts and those of three or four characters stay as they are.
TEST(StatementLines, DatePartsArePaddedAsTheyAreStored)
{
    jobdata::Settings settings;
    struct Case {
        const char* typed;
        const char* month;   // stored from the month field
        const char* year;    // stored from the year field
    };
    const Case cases[] = {{"8", "08", "2008"}, {"18", "18", "2018"}, {"208", "208", "208"},
                          {"2031", "2031", "2031"}, {"", "", ""}, {"3", "03", "2003"}};
    for (const Case& c : cases) {
        distinctLines(settings);
        FieldTexts texts = statements::dataload(settings, StatementForm::PS3602, false);
        // The same text goes into all six fields, so one case checks both paddings. Storing does
        // not test ranges: "2031" is kept even as a month.
        for (const char* field : {"cass_month", "cass_day", "stats_month", "stats_day", "cass_year", "stats_year"})
            texts.insert(QString::fromLatin1(field), QString::fromLatin1(c.typed));
        // The map is changed by this call as well as the settings: the padded parts are written
        // back into it, and the check of cass_year at the end of the loop relies on that.
        statements::refillInfoList(settings, StatementForm::PS3602, false, texts);
        for (const auto& line : {st::cassMonth, st::cassDay, st::statsMonth, st::statsDay})
            EXPECT_EQ(line.text(settings), QLatin1String(c.month)) << c.typed << " line " << line.number;
        for (const auto& line : {st::cassYear, st::statsYear})
            EXPECT_EQ(line.text(settings), QLatin1String(c.year)) << c.typed << " line " << line.number;
        // The dialog shows what was stored.
        EXPECT_EQ(texts.value(QStringLiteral("cass_year")), QLatin1String(c.year));
    }
}

TEST(StatementLines, TheMailingDateShownIsTheStoredDayOrToday)
{
    jobdata::Settings settings;
    // The day is handed in and not read from the clock, so the cases give the same result whenever
    // the test runs.
    const QDate today(2030, 6, 14);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    struct Case {
        const char* stored;
        QLocale locale;
        const char* shown;
    };
    // The stored text is read in the computer's own date order first and as month/day/year only if
    // that fails. With the UK locale "06/20/30" would need a month 20, so it becomes 20 June 2030,
    // still to come, and is shown as typed. A day that is past, missing or impossible is replaced
    // by today, written in the locale's order with a four-digit year.
    const Case cases[] = {
        {"6/20/30", us, "6/20/30"},          // a coming day stays as typed (two-digit years are 20yy)
        {"6/14/2030", us, "6/14/2030"},      // today
        {"6/13/2030", us, "6/14/2030"},      // a day gone: today
        {"", us, "6/14/2030"},
        {"13/45/2030", us, "6/14/2030"},     // no such day
        {"20/06/2030", uk, "20/06/2030"},    // day first where the computer writes it so
        {"06/20/30", uk, "06/20/30"},        // not a day-first date: read as month/day/year
        {"1/5/30", uk, "14/06/2030"},        // 1 May 2030, gone: today as the computer writes it
    };
    for (const Case& c : cases) {
        st::mailingDate.set(settings, QString::fromLatin1(c.stored));
        EXPECT_EQ(statements::shownMailingDate(settings, today, c.locale), QLatin1String(c.shown)) << c.stored;
    }
}

TEST(StatementRules, AnAmountHasDigitsAPointAndTwoDecimals)
{
    // The digits before the point may be missing, and two decimals are the least, not the limit:
    // ".402" with three passes.
    for (const char* good : {".40", "1.40", ".402", "12.00", "0.05"})
        EXPECT_TRUE(statements::wellFormedAmount(QString::fromLatin1(good))) << good;
    // The failures are of three kinds: fewer than two digits after the point or no point at all,
    // more than one point, and a character that is neither digit nor point, such as the dollar
    // sign or the comma.
    for (const char* bad : {"1.4", "5", "12.", "", ".", "1.2.3", "...", "1..50", "1.5.0", "$1.40", "1,40"})
        EXPECT_FALSE(statements::wellFormedAmount(QString::fromLatin1(bad))) << bad;
}

// Fields that pass every rule of the form.
FieldTexts goodFields(StatementForm form)
{
    FieldTexts t;
    // The rules only ask whether these fields are empty, so a single "x" satisfies them, even for
    // a phone or permit number.
    for (const char* name : {"holder_name", "holder_address", "holder_citystzip", "holder_phone", "postoffice",
                             "permit_no", "signature_name", "signature_phone", "holder_nonprofit"})
        t.insert(QString::fromLatin1(name), QStringLiteral("x"));
    t.insert(QStringLiteral("mailing_date"), QStringLiteral("7/1/2030"));
    // Exactly one postage box is marked: imprint for PS3605, meter for the others. The cases below
    // count on this, since clearing postage_meter leaves PS3602 and PS3600 with no postage type at
    // all.
    t.insert(QStringLiteral("postage_imprint"), form == StatementForm::PS3605 ? QStringLiteral("X") : QString());
    t.insert(QStringLiteral("postage_meter"), form == StatementForm::PS3605 ? QString() : QStringLiteral("X"));
    t.insert(QStringLiteral("affixed_lowest"), QStringLiteral("X"));
    return t;
}

// The order of the rules is part of what is tested. With both holder_name and postoffice empty,
// only the name is reported, because its rule comes first. A new rule needs a case here and, where
// goodFields does not satisfy it, a value there.
TEST(StatementRules, TheFirstBrokenRuleIsToldWithItsFieldInEveryForm)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QList<StatementForm> forms;
        QList<QPair<const char*, const char*>> changes;   // field, new text
        // The rule of a hidden field is skipped, so an empty holder_nonprofit passes when the
        // dialog does not show it.
        const char* hidden;                               // a field the dialog does not show
        const char* field;                                // pointed at; nullptr: every rule passes
        const char* message;
    };
    const QList<StatementForm> all = {StatementForm::PS3602, StatementForm::PS3600, StatementForm::PS3605};
    // The postage type and affixed price cases leave out PS3605, which has neither rule.
    const QList<StatementForm> withPostage = {StatementForm::PS3602, StatementForm::PS3600};
    // Each failing case spoils as little as it can. The malformed "1.4" comes with its
    // incentive_type filled in, so the amount is the only thing wrong, while ".40" without a type
    // shows that a good amount makes the type compulsory.
    const Case cases[] = {
        {all, {}, nullptr, nullptr, ""},
        {all, {{"holder_name", ""}, {"postoffice", ""}}, nullptr, "holder_name",
         "The name of the permit holder must be filled in."},
        {all, {{"holder_name", " "}}, nullptr, nullptr, ""},   // only the empty text is empty
        {all, {{"holder_address", ""}}, nullptr, "holder_address", "The address of the permit holder must be filled in."},
        {all, {{"holder_citystzip", ""}}, nullptr, "holder_citystzip",
         "The city, state and zip of the permit holder must be filled in."},
        {all, {{"holder_phone", ""}}, nullptr, "holder_phone", "The phone number of the permit holder must be filled in."},
        {{StatementForm::PS3602}, {{"holder_nonprofit", ""}}, nullptr, "holder_nonprofit",
         "The nonprofit authorization number of the permit holder or of the mail owner must be filled in if you want "
         "to use nonprofit rates. You selected nonprofit rates on the Mail Categories screen."},
        {{StatementForm::PS3602}, {{"holder_nonprofit", ""}, {"owner_nonprofit", "77"}}, nullptr, nullptr, ""},
        {{StatementForm::PS3602}, {{"holder_nonprofit", ""}}, "holder_nonprofit", nullptr, ""},   // regular prices
        {all, {{"postoffice", ""}}, nullptr, "postoffice", "The post office of mailing must be filled in."},
        {all, {{"mailing_date", ""}}, nullptr, "mailing_date", "The date of mailing must be filled in."},
        {all, {{"mailing_date", "13/45/2030"}}, nullptr, "mailing_date",
         "The mailing date you have entered is an invalid date. It should look like mm/dd/yyyy or be in the date "
         "format your computer uses (like dd/mm/yy), if different."},
        {all, {{"mailing_date", "2/29/31"}}, nullptr, "mailing_date",
         "The mailing date you have entered is an invalid date. It should look like mm/dd/yyyy or be in the date "
         "format your computer uses (like dd/mm/yy), if different."},
        {all, {{"mailing_date", "2/29/00"}}, nullptr, nullptr, ""},   // 2000 had a 29 February, 1900 none
        {withPostage, {{"postage_meter", ""}}, nullptr, "postage_imprint", "The type of postage must be filled in."},
        {{StatementForm::PS3602}, {{"postage_meter", ""}, {"postage_precancel", "X"}}, nullptr, nullptr, ""},
        {all, {{"permit_no", ""}}, nullptr, "permit_no", "The permit number must be filled in."},
        {withPostage, {{"affixed_lowest", ""}}, nullptr, "affixed_correct",
         "The price at which postage affixed must be filled in."},
        {withPostage, {{"affixed_lowest", ""}}, "affixed_correct", nullptr, ""},   // permit imprint
        {all, {{"incentive_amt", "1.4"}, {"incentive_type", "Promotion"}}, nullptr, "incentive_amt",
         "The incentive amount must be numbers with a decimal point, like .402 or 1.40 ."},
        {all, {{"incentive_amt", ".40"}}, nullptr, "incentive_type",
         "If you enter an incentive amount, you must list the type of incentive in the space provided in the "
         "signature area."},
        {all, {{"incentive_amt", ".40"}, {"incentive_type", "Promotion"}}, nullptr, nullptr, ""},
        {all, {{"fee_amt", "1..50"}, {"fee_type", "Pickup"}}, nullptr, "fee_amt",
         "The fee amount must be numbers with a decimal point, like .402 or 1.40 ."},
        {all, {{"fee_amt", "1.50"}}, nullptr, "fee_type",
         "If you enter an fee amount, you must list the type of fee in the space provided in the signature area."},
        {all, {{"signature_name", ""}}, nullptr, "signature_name",
         "The name of the person signing the form must be filled in."},
        {all, {{"signature_phone", ""}}, nullptr, "signature_phone",
         "The phone number of the person signing the form must be filled in."},
    };
    for (const Case& c : cases) {
        for (StatementForm form : c.forms) {
            // A fresh set for each form, so the changes of one case cannot leak into the next.
            FieldTexts t = goodFields(form);
            QString said;
            for (const auto& [field, text] : c.changes) {
                t.insert(QString::fromLatin1(field), QString::fromLatin1(text));
                said += QString::fromLatin1(field) + u'=' + QString::fromLatin1(text) + u' ';
            }
            SCOPED_TRACE((said + QStringLiteral(" form ") + QString::number(int(form))).toStdString());
            // With no hidden field named, everything counts as visible.
            const auto visible = [&](const QString& name) { return !c.hidden || name != QLatin1String(c.hidden); };
            const auto failure = statements::firstFailedRule(form, t, visible, us);
            if (!c.field) {
                EXPECT_FALSE(failure.has_value()) << (failure ? failure->message.toStdString() : "");
                // There is no failure to look into here, so the checks below, which read its field
                // and message, must be skipped.
                continue;
            }
            // An assertion that ends the test, because the next two lines would read an empty
            // optional.
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->field, QLatin1String(c.field));
            EXPECT_EQ(failure->message, QString::fromUtf8(c.message));
        }
    }
}

TEST(StatementRules, FormsWithoutAFieldSkipItsRule)
{
    // PS Form 3605 asks for no postage type or affixed price and has no nonprofit numbers; PS Form
    // 3600 has no nonprofit numbers.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The fields are removed from the map and not just emptied, so the rules must also cope with a
    // name that is missing altogether.
    FieldTexts t = goodFields(StatementForm::PS3605);
    t.remove(QStringLiteral("holder_nonprofit"));
    t.remove(QStringLiteral("affixed_lowest"));
    EXPECT_FALSE(statements::firstFailedRule(StatementForm::PS3605, t, [](const QString&) { return true; }, us));
    // Started again from the good fields of PS3600, because this form does need the affixed price
    // removed above.
    t = goodFields(StatementForm::PS3600);
    t.remove(QStringLiteral("holder_nonprofit"));
    EXPECT_FALSE(statements::firstFailedRule(StatementForm::PS3600, t, [](const QString&) { return true; }, us));
}

// Classes "3" and "4" share one form. A class without a form gives an empty optional, not a
// default form, so a caller has to check the result before using it.
TEST(StatementForms, TheMailClassChoosesTheForm)
{
    EXPECT_EQ(statements::formOfMailClass(QStringLiteral("0")), StatementForm::PS3602);
    EXPECT_EQ(statements::formOfMailClass(QStringLiteral("1")), StatementForm::PS3600);
    EXPECT_EQ(statements::formOfMailClass(QStringLiteral("3")), StatementForm::PS3605);
    EXPECT_EQ(statements::formOfMailClass(QStringLiteral("4")), StatementForm::PS3605);
    EXPECT_FALSE(statements::formOfMailClass(QStringLiteral("2")));
    EXPECT_FALSE(statements::formOfMailClass(QString()));
}

} // namespace
