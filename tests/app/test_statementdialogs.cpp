// The statement information dialogs as the user meets them offscreen: the form page with its
// fields in their colours, the postage-type rules, the checks with their messages, the save of
// statement.dat, Back and Cancel, and the mailer setups through the chooser.
#include "app/custselectdlog.h"
#include "app/statementdlog.h"
#include "jobdata/settings.h"
#include "jobdata/runstate.h"
#include "jobdata/statementfile.h"
#include "platform/clock.h"
#include "settingsfixture.h"
#include "statements/statements.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

namespace {

using app::SettingsDialog;
using app::TStatementDlog;
using settingstest::DialogDriver;
namespace st = jobdata::statement;

// Sends the press and the release straight to the widget, so it gets them whether or not it has
// the focus. sendEvent delivers at once and does not take ownership, which is why both events can
// live on the stack.
void key(QWidget* widget, int code, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

// Replaces a field's text as the keyboard would (the field's character limits apply).
void typeInto(QLineEdit* field, const QString& text)
{
    // Selecting all and pressing Backspace empties the field first, so an empty text simply clears
    // it. The characters then go in one at a time, and the field can refuse a single one:
    // "7/4a/30" typed into the mailing date leaves "7/4/30".
    field->selectAll();
    key(field, Qt::Key_Backspace);
    // The character's own code serves as the key code. It differs from the Qt key for small
    // letters, but a line edit inserts the text of the event, not its code.
    for (QChar c : text)
        key(field, c.unicode(), QString(c));
}

// The cast is unchecked: d must really be a TStatementDlog, so this is for use inside actions that
// run while a statement dialog is up.
TStatementDlog& dlg(SettingsDialog& d)
{
    return static_cast<TStatementDlog&>(d);
}

// Finds a field by its object name. EXPECT_NE records a failure but does not stop, and the null
// still goes back to the caller, so use this only for fields the open form has; where a box may be
// absent, call field() and test the result.
QLineEdit* f(SettingsDialog& d, const char* name)
{
    QLineEdit* edit = dlg(d).field(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit;
}

// The lines 1 to 80 of statement.dat as the file holds them.
QStringList fileLines(const jobdata::SettingsList& list)
{
    // Entry 0 is the first line of the file. Text that ends in a line end gives one empty entry
    // more at the end, so a file of 81 lines comes back as 82 entries.
    return QString::fromUtf8(testsupport::readFile(list.path())).split(u'\n');
}

// Acts on the chooser of setups when it comes up.
class ChooserDriver {
public:
    using Action = std::function<void(app::TCustSelectDlog&)>;
    // The chooser is modal and holds up the call that opened it, so a test cannot act on it after
    // that call. The timer keeps firing while the chooser waits for input and runs the next queued
    // action there.
    ChooserDriver()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* chooser = qobject_cast<app::TCustSelectDlog*>(QApplication::activeModalWidget());
            // An action may let events run, for example while a prompt is answered, and the timer
            // could then fire again in the middle of it. m_busy keeps the next action from
            // starting until this one has returned.
            if (m_busy || !chooser || !chooser->isVisible() || m_actions.empty())
                return;
            m_busy = true;
            // The action leaves the queue before it runs, so it may queue another one itself, and
            // done() does not count an action that is still running.
            Action action = std::move(m_actions.front());
            m_actions.pop_front();
            action(*chooser);
            m_busy = false;
        });
        m_timer.start();
    }
    // Queue the action before the call that opens the chooser. Actions run in the order queued,
    // one a tick; one that leaves the chooser open hands the same chooser to the next, and the
    // last must close it or the opening call never returns.
    void then(Action action) { m_actions.push_back(std::move(action)); }
    // Tells whether the queued actions were all started; a false afterwards means that a chooser
    // expected by the test did not come up.
    bool done() const { return m_actions.empty(); }

private:
    QTimer m_timer;
    std::deque<Action> m_actions;
    bool m_busy = false;
};

// Gives each test its own settings, a fixed date and a statement.dat on disk. A test picks the
// form with useClass, queues on driver what is to happen in the dialog, and then calls
// StatementInformationCaller, which returns when the dialog has closed; what was saved is checked
// after that.
class StatementDialogs : public settingstest::SettingsHome {
protected:
    void SetUp() override
    {
        settingstest::SettingsHome::SetUp();
        // Several tests write setups straight into this folder, so it has to exist before they
        // start.
        ASSERT_TRUE(platform::makeFolder(platform::folders().setupsFolder, true));
        // Today is 14 June 2030 for the code under test. The dates in these tests count as past or
        // coming against this day, not against the real one.
        platform::setClock(QDateTime(QDate(2030, 6, 14), QTime(9, 0)));
        // A mailer's own information, so that no demo notice comes up.
        st::holderName.set(settings, QStringLiteral("Acme Parcels"));
        // This date lies after the fixed today, so the dialog leaves it alone; a past one would be
        // replaced on opening.
        st::mailingDate.set(settings, QStringLiteral("07/01/2030"));
        // Puts the file on disk, so that tests can read its bytes before the dialog opens and
        // compare them afterwards.
        settings.statementList.save();
    }
    void TearDown() override
    {
        // The clock is set for the whole process, so it must be released here or the fixed day
        // would reach the tests that run next.
        platform::setClock(std::nullopt);
        settingstest::SettingsHome::TearDown();
    }
    // Both values are the codes kept in the settings. As the tests below show, class "0" opens the
    // 3602 form, "1" the 3600, "3" and "4" the 3605, and "2" none; price category "1" turns the
    // 3602 into its nonprofit page.
    void useClass(const char* mailClass, const char* priceCategory = "0")
    {
        jobdata::mailtype::mailClass.set(settings, QString::fromLatin1(mailClass));
        jobdata::mailtype::priceCategory.set(settings, QString::fromLatin1(priceCategory));
    }
    DialogDriver driver;
};

// ---- what the user sees ----

// Each dialog over its facsimile page, saved as a picture beside the build: the fields stand in
// their colours where the page draws their boxes.
TEST_F(StatementDialogs, EachDialogShowsItsFieldsInTheirColoursOverItsPage)
{
    const QString folder = QStringLiteral(ZELMORO_BIN_DIR) + QStringLiteral("/../screenshots/");
    // QImage::save does not create folders, so the path has to be made first.
    QDir().mkpath(folder);
    struct Case {
        const char* mailClass;
        const char* price;
        const char* dialog;
        const char* picture;
    };
    const Case cases[] = {{"0", "0", "statement3602dlog", "statement3602-regular.png"},
                          {"0", "1", "statement3602dlog", "statement3602-nonprofit.png"},
                          {"1", "0", "statement3600dlog", "statement3600.png"},
                          {"4", "0", "statement3605dlog", "statement3605.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        useClass(c.mailClass, c.price);
        // Capturing by reference works because the action runs inside the
        // StatementInformationCaller call of the same round, while c and the other locals still
        // exist.
        driver.then([&](SettingsDialog& d) {
            EXPECT_EQ(d.objectName(), QLatin1String(c.dialog));
            EXPECT_EQ(d.windowTitle(), jobdata::programTitle + QStringLiteral(" - Postage Statement Information"));
            f(d, "agent_name")->setText(QString());   // an empty field shows its colour alone
            QCoreApplication::processEvents();
            const QImage shot = d.grab().toImage();
            shot.save(folder + QLatin1String(c.picture));
            const auto colourAt = [&](const char* name) {
                QLineEdit* edit = f(d, name);
                // Reads the pixel two in from the right edge at half height, away from where text
                // starts: a field 100 wide and 20 high is read at (98, 10), moved into the
                // dialog's coordinates. This counts on the picture having one pixel for each unit
                // of those coordinates.
                return QColor(shot.pixel(edit->mapTo(&d, QPoint(edit->width() - 2, edit->height() / 2))));
            };
            // This pink and the blue below are the colours that holder_nonprofit changes between
            // when it goes from required to optional, so they tell the user whether a field must
            // be filled.
            EXPECT_EQ(colourAt("postoffice"), QColor(0xFF, 0xC0, 0xC0));
            EXPECT_EQ(colourAt("agent_name"), QColor(0xA6, 0xCA, 0xF0));
            EXPECT_EQ(colourAt("pc_total"), QColor(0xC0, 0x90, 0xFF));
            // Every field stands on the page, which keeps the page's height inside its scroll box.
            QWidget* page = dlg(d).VertScrollBoxForm->widget();
            EXPECT_EQ(page->height(), statements::pageHeight);
            // findChildren also returns the hidden fields, so those that belong to the other price
            // category must lie within the page as well.
            for (const QLineEdit* edit : page->findChildren<QLineEdit*>())
                EXPECT_TRUE(page->rect().contains(edit->geometry())) << edit->objectName().toStdString();
            d.reject();
        });
        // The result tells how the dialog ended: 0 for Cancel as here, 1 for OK or Next, and -1
        // for Back.
        EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
    }
    // A call that shows no dialog returns 0 too, as it does for class "2", so the result alone
    // would not show that the checks above ever ran.
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(prompts().records().empty());
}

// ---- loading and the postage rules ----

TEST_F(StatementDialogs, ThePriceCategoryChoosesThePageAndItsFields)
{
    st::holderEmail.set(settings, QStringLiteral("ship@acme.example"));
    st::holderNonprofit.set(settings, QStringLiteral("NP-1"));
    // The regular page has these fields as well but keeps them hidden, which is why they can be
    // looked up and read for both price categories.
    const QStringList nonprofitOnly = {"holder_nonprofit", "owner_nonprofit", "holder_email_short", "part_i",
                                       "part_j", "cat_mach", "cat_irreg"};
    for (const char* price : {"0", "1"}) {
        useClass("0", price);
        const bool nonprofit = QLatin1String(price) == QLatin1String("1");
        driver.then([&](SettingsDialog& d) {
            SCOPED_TRACE(price);
            // isHidden reports the field's own state. A field that is merely scrolled out of view
            // does not count as hidden.
            for (const QString& name : nonprofitOnly)
                EXPECT_EQ(!dlg(d).field(name)->isHidden(), nonprofit) << name.toStdString();
            // The holder's e-mail address has two boxes, and the price category decides which one
            // is shown; the stored address must appear in that one.
            EXPECT_EQ(!f(d, "holder_email_long")->isHidden(), !nonprofit);
            EXPECT_EQ(f(d, nonprofit ? "holder_email_short" : "holder_email_long")->text(),
                      QStringLiteral("ship@acme.example"));
            EXPECT_EQ(f(d, "holder_nonprofit")->text(), QStringLiteral("NP-1"));   // loaded, hidden or not
            // Opened with false, as from the menu, the window offers OK in place of the wizard's
            // Back and Next.
            EXPECT_TRUE(d.okBtn->isVisible());
            EXPECT_FALSE(d.nextBtn->isVisible());
            EXPECT_FALSE(d.backBtn->isVisible());
            d.reject();
        });
        EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
    }
}

TEST_F(StatementDialogs, PostageTypeClicksShowTheAffixedPriceFieldsTheyNeed)
{
    struct Case {
        const char* mailClass;
        const char* price;
        const char* storedAffixed;
        const char* click;              // a postage-type box, then maybe an affixed-price box
        const char* click2;
        QStringList shownBoxes;         // affixed-price boxes shown
        const char* markedBox;          // the affixed-price box marked afterwards
        // A null pointer means that affixed_per is hidden, while "" means that it is shown but
        // empty; the two must not be mixed up in the table.
        const char* perText;            // affixed_per, when shown
    };
    // Under precancelled stamps the stored "lowest" has no box, so "neither" is marked and the
    // amount reads .10, or .05 for nonprofit. Marking "correct" hides the amount again. Under
    // meter postage "neither" has no box, so the mark moves to "lowest" with an empty amount,
    // while a stored "correct" stays. Permit imprint shows none of the boxes.
    const Case cases[] = {
        {"0", "0", "neither", "postage_imprint", nullptr, {}, "affixed_neither", nullptr},
        {"0", "0", "lowest", "postage_precancel", nullptr, {"affixed_correct", "affixed_neither"}, "affixed_neither",
         ".10"},
        {"0", "1", "neither", "postage_precancel", nullptr, {"affixed_correct", "affixed_neither"}, "affixed_neither",
         ".05"},
        {"0", "0", "neither", "postage_precancel", "affixed_correct", {"affixed_correct", "affixed_neither"},
         "affixed_correct", nullptr},
        {"0", "0", "neither", "postage_meter", nullptr, {"affixed_correct", "affixed_lowest"}, "affixed_lowest", ""},
        {"0", "0", "correct", "postage_meter", nullptr, {"affixed_correct", "affixed_lowest"}, "affixed_correct",
         nullptr},
        {"1", "0", "neither", "postage_meter", nullptr, {"affixed_correct", "affixed_lowest"}, "affixed_lowest", ""},
        {"1", "0", "lowest", "postage_imprint", nullptr, {}, "affixed_lowest", nullptr},
    };
    for (const Case& c : cases) {
        useClass(c.mailClass, c.price);
        st::holderNonprofit.set(settings, QStringLiteral("NP-1"));
        st::affixedPrice.set(settings, QString::fromLatin1(c.storedAffixed));
        // Starting from imprint makes a click on precancel or meter a real change; the rows that
        // click imprint check that clicking the marked box leaves it marked.
        st::postageType.set(settings, QStringLiteral("imprint"));
        driver.then([&](SettingsDialog& d) {
            SCOPED_TRACE(std::string(c.mailClass) + " " + c.price + " " + c.storedAffixed + " " + c.click);
            // boxClick takes the field's name, so no mouse position and no scrolling is involved.
            dlg(d).boxClick(QString::fromLatin1(c.click));
            if (c.click2)
                dlg(d).boxClick(QString::fromLatin1(c.click2));
            QStringList marked, shown;
            for (const char* box : {"postage_imprint", "postage_precancel", "postage_meter"}) {
                // Looks the box up with field() instead of f(), since a form without this box
                // gives null here and f() would count that as a failure.
                if (QLineEdit* e = dlg(d).field(QString::fromLatin1(box)); e && e->text() == u"X")
                    marked.append(QString::fromLatin1(box));
            }
            // The three boxes behave as one choice: after the click the clicked one is marked and
            // the others are empty.
            EXPECT_EQ(marked, QStringList{QString::fromLatin1(c.click)});
            for (const char* box : {"affixed_correct", "affixed_lowest", "affixed_neither"}) {
                if (!f(d, box)->isHidden())
                    shown.append(QString::fromLatin1(box));
            }
            EXPECT_EQ(shown, c.shownBoxes);
            // Checked even when the box is hidden. In the last row imprint hides all the
            // affixed-price boxes, yet "lowest" stays marked underneath.
            EXPECT_EQ(f(d, c.markedBox)->text(), QStringLiteral("X"));
            // affixed_per and permit_due come and go together, so the one column decides both.
            EXPECT_EQ(!f(d, "affixed_per")->isHidden(), c.perText != nullptr);
            EXPECT_EQ(!f(d, "permit_due")->isHidden(), c.perText != nullptr);
            if (c.perText) {
                EXPECT_EQ(f(d, "affixed_per")->text(), QLatin1String(c.perText));
                // The amount follows from the boxes, so the user sees it but cannot type into it.
                EXPECT_FALSE(f(d, "affixed_per")->isEnabled());
            }
            d.reject();
        });
        EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
    }
}

// A permit number never entered on the statement (empty, or the 0 of a new statement file) shows
// the mailer's; a mailer with a meter and no permit finds postage by meter marked, not the permit
// imprint a new statement file presets; what the user entered stays.
TEST_F(StatementDialogs, PermitNumberAndPostageTypeFollowTheMailersSettingsUntilEntered)
{
    struct Case {
        const char* mailClass;
        const char* statementPermit;
        const char* postage;
        const char* mailerPermit;
        const char* meter;
        const char* shownPermit;
        const char* marked;
    };
    // In the third row the entered 5678 wins over the mailer's 1234. With a meter and a mailer
    // permit that is empty or 0, meter is marked and the number stays 0; with both a permit and a
    // meter, the permit wins and imprint stays. A stored precancel is not the preset, so the meter
    // does not replace it.
    const Case cases[] = {
        {"0", "0", "imprint", "1234", "", "1234", "postage_imprint"},
        {"0", "", "imprint", "1234", "", "1234", "postage_imprint"},
        {"0", "5678", "imprint", "1234", "", "5678", "postage_imprint"},
        {"0", "0", "imprint", "", "M-4471", "0", "postage_meter"},
        {"0", "0", "imprint", "0", "M-4471", "0", "postage_meter"},
        {"0", "0", "imprint", "1234", "M-4471", "1234", "postage_imprint"},
        {"0", "0", "precancel", "", "M-4471", "0", "postage_precancel"},
        {"1", "0", "imprint", "", "M-4471", "0", "postage_meter"},
        {"1", "0", "imprint", "1234", "", "1234", "postage_imprint"},
        {"4", "0", "imprint", "1234", "", "1234", "postage_imprint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mailClass) + " " + c.statementPermit + " " + c.postage + " " + c.mailerPermit
                     + " " + c.meter);
        useClass(c.mailClass);
        st::permitNo.set(settings, QLatin1String(c.statementPermit));
        st::postageType.set(settings, QLatin1String(c.postage));
        jobdata::mailer::permitNumber.set(settings, QLatin1String(c.mailerPermit));
        jobdata::mailer::meterSerial.set(settings, QLatin1String(c.meter));
        driver.then([&](SettingsDialog& d) {
            EXPECT_EQ(f(d, "permit_no")->text(), QLatin1String(c.shownPermit));
            EXPECT_EQ(f(d, c.marked)->text(), QStringLiteral("X"));
            d.reject();
        });
        EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
        // Cancel saved nothing.
        EXPECT_EQ(st::permitNo.text(settings), QLatin1String(c.statementPermit));
        EXPECT_EQ(st::postageType.text(settings), QLatin1String(c.postage));
    }
    EXPECT_TRUE(driver.done());
}

TEST_F(StatementDialogs, PrecanceledStampsOpenInTheFirstClassDialogAsPermitImprint)
{
    // The first-class form does not offer precancelled stamps, so a value stored while working on
    // another class has to be turned into one that it has.
    st::postageType.set(settings, QStringLiteral("precancel"));
    st::affixedPrice.set(settings, QStringLiteral("neither"));
    st::seqNo.set(settings, QStringLiteral("SEQ-9"));
    useClass("1");
    driver.then([&](SettingsDialog& d) {
        EXPECT_EQ(f(d, "postage_imprint")->text(), QStringLiteral("X"));
        EXPECT_EQ(f(d, "postage_meter")->text(), QString());
        for (const char* hidden : {"affixed_correct", "affixed_lowest", "affixed_neither", "affixed_pc", "affixed_per",
                                   "permit_due", "ssf"})
            EXPECT_TRUE(f(d, hidden)->isHidden()) << hidden;
        // The sequence number is shown but is not this form's to edit.
        EXPECT_EQ(f(d, "seq_no")->text(), QStringLiteral("SEQ-9"));
        EXPECT_TRUE(f(d, "seq_no")->isReadOnly());
        d.nextBtn->click();
    });
    // The true opens the dialog as a wizard step, which is what gives it the Next button clicked
    // above.
    EXPECT_EQ(app::StatementInformationCaller(settings, true), 1);
    // What the form showed is what is saved: entry 6, the postage type, changes from precancel to
    // imprint although the user touched nothing.
    EXPECT_EQ(fileLines(settings.statementList).at(6), QStringLiteral("imprint"));
    EXPECT_EQ(fileLines(settings.statementList).at(8), QStringLiteral("neither"));
    // The field is read-only, but the save must still carry its number through; entry 32 would
    // otherwise come out blank.
    EXPECT_EQ(fileLines(settings.statementList).at(32), QStringLiteral("SEQ-9"));
}

TEST_F(StatementDialogs, TheOwnersNonprofitNumberMakesTheHoldersOptional)
{
    useClass("0", "1");
    driver.then([&](SettingsDialog& d) {
        // The holder's number is still empty here and nothing stands in for it, so its field is
        // pink, the colour of a required one.
        EXPECT_TRUE(f(d, "holder_nonprofit")->styleSheet().contains(QStringLiteral("#ffc0c0")));
        // The colour changes while typing, without leaving the field or pressing a button, because
        // the keys alone bring the two fields into step.
        typeInto(f(d, "owner_nonprofit"), QStringLiteral("OWN-77"));
        EXPECT_TRUE(f(d, "holder_nonprofit")->styleSheet().contains(QStringLiteral("#a6caf0")));
        d.okBtn->click();   // the holder's number may now stay empty
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 1);
    EXPECT_TRUE(prompts().records().empty());
    EXPECT_EQ(fileLines(settings.statementList).at(29), QStringLiteral("OWN-77"));
    // The save leaves the holder's number empty and does not copy the owner's into it.
    EXPECT_EQ(fileLines(settings.statementList).at(16), QString());
}

// ---- checks, save, Back and Cancel ----

TEST_F(StatementDialogs, NextTellsTheFirstBadFieldPointsAtItAndSavesOnlyWhenAllPass)
{
    useClass("1");
    const QByteArray before = testsupport::readFile(settings.statementList.path());
    driver.then([&](SettingsDialog& d) {
        // Two fields are made bad at once to show the order of the checks: the address is told
        // first, and the incentive amount only after the address has been put right.
        typeInto(f(d, "holder_address"), QString());
        typeInto(f(d, "incentive_amt"), QStringLiteral("1.4"));
        d.nextBtn->click();
        EXPECT_EQ(dlg(d).pointedField(), QStringLiteral("holder_address"));
        EXPECT_EQ(QApplication::focusWidget(), f(d, "holder_address"));
        // A refused Next must not write anything, not even the fields that passed.
        EXPECT_EQ(testsupport::readFile(settings.statementList.path()), before);

        typeInto(f(d, "holder_address"), QStringLiteral("12 Dock Road"));
        d.nextBtn->click();
        EXPECT_EQ(dlg(d).pointedField(), QStringLiteral("incentive_amt"));
        typeInto(f(d, "incentive_amt"), QStringLiteral("1.40"));
        typeInto(f(d, "incentive_type"), QStringLiteral("Promotion"));
        // Typed short on purpose: the save writes the month 3 as "03" and the year 29 as "2029",
        // as the lines read below show.
        typeInto(f(d, "cass_month"), QStringLiteral("3"));
        typeInto(f(d, "cass_year"), QStringLiteral("29"));
        dlg(d).boxClick(QStringLiteral("political_yes"));
        d.nextBtn->click();
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, true), 1);
    // There are exactly two messages for three clicks on Next, so the last click passed without
    // one.
    EXPECT_EQ(prompts().texts(),
              (QStringList{"The address of the permit holder must be filled in.",
                           "The incentive amount must be numbers with a decimal point, like .402 or 1.40 ."}));
    const QStringList lines = fileLines(settings.statementList);
    ASSERT_EQ(lines.size(), 82);   // 81 lines and the last line end
    EXPECT_EQ(lines.at(2), QStringLiteral("12 Dock Road"));
    EXPECT_EQ(lines.at(9), QStringLiteral("03"));
    EXPECT_EQ(lines.at(11), QStringLiteral("2029"));
    EXPECT_EQ(lines.at(14), QStringLiteral("07/01/2030"));
    EXPECT_EQ(lines.at(40), QStringLiteral("1.40"));
    EXPECT_EQ(lines.at(42), QStringLiteral("Promotion"));
    EXPECT_EQ(lines.at(52), QStringLiteral("y"));
    // Takes the 19 entries from 61 to 79; entry 80, the last line of the file, is checked on its
    // own below.
    EXPECT_EQ(lines.mid(61, 19), QStringList(19, QStringLiteral("-1")));
    EXPECT_EQ(lines.at(80), QStringLiteral("f"));
}

TEST_F(StatementDialogs, OkAloneAlsoTellsWhatIsMissing)
{
    useClass("3");
    driver.then([&](SettingsDialog& d) {
        typeInto(f(d, "signature_phone"), QString());
        d.okBtn->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(dlg(d).pointedField(), QStringLiteral("signature_phone"));
        // The field far down the page was scrolled into view.
        QScrollArea* box = dlg(d).VertScrollBoxForm;
        // The first check shows that the box moved at all, the second that it moved far enough for
        // some of the field to be in view.
        EXPECT_GT(box->verticalScrollBar()->value(), 0);
        EXPECT_FALSE(f(d, "signature_phone")->visibleRegion().isEmpty());
        d.grab().save(QStringLiteral(ZELMORO_BIN_DIR) + QStringLiteral("/../screenshots/statement3605-bottom.png"));
        d.reject();
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
    EXPECT_EQ(prompts().texts(),
              QStringList{"The phone number of the person signing the form must be filled in."});
}

TEST_F(StatementDialogs, BackWithABadFieldGoesBackSilentlyAndSavesNothing)
{
    useClass("0");
    const QByteArray before = testsupport::readFile(settings.statementList.path());
    // The lines in memory are kept as well as the bytes of the file, because Back must leave both
    // alone.
    const QStringList inMemory = settings.statementList.lines();
    driver.then([&](SettingsDialog& d) {
        // An empty name is something Next would refuse, while the new post office below is a good
        // value. Neither may be saved, and the bad one may not bring up a message.
        typeInto(f(d, "holder_name"), QString());
        typeInto(f(d, "postoffice"), QStringLiteral("Houston"));
        d.backBtn->click();
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, true), -1);
    EXPECT_TRUE(prompts().records().empty());
    EXPECT_EQ(testsupport::readFile(settings.statementList.path()), before);
    EXPECT_EQ(settings.statementList.lines(), inMemory);
}

// The notice about the demo company comes once a session: not again when the wizard's statement
// step is entered again (Back from the next step) nor when the window is opened from the menu.
TEST_F(StatementDialogs, TheDemoNoticeComesOnceASessionForTheDemoCompany)
{
    // Replaces the name stored by SetUp, which is what keeps the notice away in the other tests.
    st::holderName.set(settings, QStringLiteral("My Company"));
    useClass("4");
    // The dialog is opened three times, twice as a wizard step and once as from the menu, and
    // closed each time with the button that mode has. The one notice expected below therefore
    // covers all three openings.
    for (const bool wizardStep : {true, true, false}) {
        driver.then([&, wizardStep](SettingsDialog& d) {
            typeInto(f(d, "postoffice"), QStringLiteral("Dallas"));
            (wizardStep ? d.nextBtn : d.okBtn)->click();
        });
        EXPECT_EQ(app::StatementInformationCaller(settings, wizardStep), 1);
    }
    const QString notice = QStringLiteral(
        "When you first run this software, this screen starts out with demo information for a make-believe company."
        "\r\rTo use this software for a real mailing, please be sure to replace all of the demo information with the "
        "correct information for your organization.");
    EXPECT_EQ(prompts().texts(), (QStringList{notice}));
    EXPECT_EQ(prompts().records()[0].kind, platform::PromptKind::Information);
}

TEST_F(StatementDialogs, APastMailingDateIsReplacedByTodayAndSavedSo)
{
    // 1 May 2030 lies before the fixed 14 June 2030, so the dialog opens with today in its place.
    st::mailingDate.set(settings, QStringLiteral("5/1/30"));
    useClass("0");
    driver.then([&](SettingsDialog& d) {
        // Compared as a date, so the test does not depend on how the dialog writes today's date.
        EXPECT_EQ(jobdata::parseStatementDate(f(d, "mailing_date")->text()), QDate(2030, 6, 14));
        // Letters cannot be typed into the date.
        typeInto(f(d, "mailing_date"), QStringLiteral("7/4a/30"));
        EXPECT_EQ(f(d, "mailing_date")->text(), QStringLiteral("7/4/30"));
        d.okBtn->click();
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 1);
    // The date is saved as typed, without leading zeros or a four-digit year, so whatever reads it
    // must accept the short form; the next line checks that 30 is read as 2030.
    EXPECT_EQ(fileLines(settings.statementList).at(14), QStringLiteral("7/4/30"));
    EXPECT_EQ(jobdata::mailingDate(settings), QDate(2030, 7, 4));   // what the presort reads
}

TEST_F(StatementDialogs, OnlyTheClassesWithAStatementShowADialog)
{
    struct Case {
        const char* mailClass;
        const char* dialog;
    };
    for (const Case& c : {Case{"0", "statement3602dlog"}, Case{"1", "statement3600dlog"},
                          Case{"3", "statement3605dlog"}, Case{"4", "statement3605dlog"}}) {
        useClass(c.mailClass);
        driver.then([](SettingsDialog& d) { d.reject(); });
        EXPECT_EQ(app::StatementInformationCaller(settings, true), 0);
        EXPECT_EQ(driver.shown.last(), QLatin1String(c.dialog));
    }
    // No action is queued for this class. The result 0 looks the same as a cancelled dialog, so
    // the check of driver.unexpected is what shows that none came up.
    useClass("2");
    EXPECT_EQ(app::StatementInformationCaller(settings, true), 0);
    EXPECT_TRUE(driver.unexpected.isEmpty());
}

// ---- mailer setups ----

TEST_F(StatementDialogs, ASavedSetupComesBackAndCancelLeavesEverythingAsItWas)
{
    useClass("0");
    ChooserDriver chooser;
    const QString acme = platform::folders().setupsFolder + QStringLiteral("Acme.dat");
    driver.then([&](SettingsDialog& d) {
        EXPECT_FALSE(dlg(d).retrievebtn->isEnabled());   // nothing saved yet
        typeInto(f(d, "agent_name"), QStringLiteral("Acme Fulfilment"));
        typeInto(f(d, "signature_name"), QString());   // unchecked: a setup keeps what is there
        // Queued before saveBtnClick, since that call returns only when the chooser has closed.
        chooser.then([](app::TCustSelectDlog& c) {
            EXPECT_EQ(c.windowTitle(), QStringLiteral("Save Mailer"));
            EXPECT_TRUE(c.saveName->isVisible());
            c.saveName->setText(QStringLiteral("Acme"));
            c.okBtn->click();
        });
        dlg(d).saveBtnClick();
        EXPECT_TRUE(dlg(d).retrievebtn->isEnabled());
        // The saved setup becomes the one in use at once, while the dialog is still open; Cancel
        // has to take this back, as checked after the call.
        EXPECT_EQ(settings.currentSetupFile, acme);

        // Changes the field after the save, so that the old text can come back only from the setup
        // file.
        typeInto(f(d, "agent_name"), QStringLiteral("Someone Else"));
        chooser.then([](app::TCustSelectDlog& c) {
            EXPECT_EQ(c.windowTitle(), QStringLiteral("Retrieve Mailer"));
            EXPECT_FALSE(c.saveName->isVisible());
            EXPECT_EQ(c.listed(), QStringList{QStringLiteral("Acme")});
            // A double click picks the row and closes the chooser in one step; the second half of
            // the test goes through a single click and OK instead.
            c.TablesGridCellDblClick(0);
        });
        dlg(d).retrievebtnClick();
        EXPECT_EQ(f(d, "agent_name")->text(), QStringLiteral("Acme Fulfilment"));
        EXPECT_EQ(f(d, "signature_name")->text(), QString());
        d.reject();
    });
    // Taken after the action was queued but before the call that runs it, so these are the values
    // from before the dialog.
    const QStringList before = settings.statementList.lines();
    const QByteArray file = testsupport::readFile(settings.statementList.path());
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
    EXPECT_TRUE(chooser.done());
    const QStringList setup = QString::fromUtf8(testsupport::readFile(acme)).split(u'\n');
    // A setup has the same layout as statement.dat, so the same entry numbers apply: 21 for the
    // agent's name and 12 for the signer's.
    ASSERT_EQ(setup.size(), 82);
    EXPECT_EQ(setup.at(21), QStringLiteral("Acme Fulfilment"));
    EXPECT_EQ(setup.at(12), QString());
    // Cancelled: the statement information in memory and on disk, and the setup in use, as before.
    EXPECT_EQ(settings.statementList.lines(), before);
    EXPECT_EQ(testsupport::readFile(settings.statementList.path()), file);
    EXPECT_TRUE(settings.currentSetupFile.isEmpty());

    // Retrieved and kept with OK: saved to statement.dat, and the setup is the one in use.
    driver.then([&](SettingsDialog& d) {
        // Cancel took back the setup in use but not the file written by Save, so there is still a
        // setup to retrieve.
        EXPECT_TRUE(dlg(d).retrievebtn->isEnabled());
        chooser.then([](app::TCustSelectDlog& c) {
            c.TablesGridCellClick(0);
            c.okBtn->click();
        });
        dlg(d).retrievebtnClick();
        // The setup brought back the empty signature name it was saved with, so the name is filled
        // in before OK runs its checks.
        typeInto(f(d, "signature_name"), QStringLiteral("Pat Lee"));
        d.okBtn->click();
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 1);
    EXPECT_EQ(fileLines(settings.statementList).at(21), QStringLiteral("Acme Fulfilment"));
    EXPECT_EQ(settings.currentSetupFile, acme);
}

// Nobody can choose a setup in an unattended run: the prompts answer the chooser in its place, and
// it counts as cancelled whatever the answer, so that no setup is loaded or written unasked.
TEST_F(StatementDialogs, InAnUnattendedRunTheSetupChooserIsAnsweredAndCountsAsCancelled)
{
    useClass("0");
    // One line is enough here: the test needs a setup to be listed and compares the file's bytes,
    // without reading fields from it.
    platform::writeFileAtomically(platform::folders().setupsFolder + QStringLiteral("Acme.dat"),
                                  QByteArray("a saved setup\n"));
    ChooserDriver chooser;
    // Were the chooser shown after all, this takes the listed setup, and the test sees it.
    chooser.then([](app::TCustSelectDlog& c) { c.TablesGridCellDblClick(0); });
    chooser.then([](app::TCustSelectDlog& c) { c.CancelBtn->click(); });
    // Both answers are OK, the one most likely to let a setup through, so the test shows that even
    // this counts as cancelled.
    prompts().queue(QStringLiteral("OK"));
    prompts().queue(QStringLiteral("OK"));
    const QByteArray setup = testsupport::readFile(platform::folders().setupsFolder + QStringLiteral("Acme.dat"));
    QStringList shownFields;
    driver.then([&](SettingsDialog& d) {
        // The run turns unattended while the window is up (the window itself would be answered).
        prompts().setUnattended(true);
        shownFields.append(f(d, "agent_name")->text());
        dlg(d).retrievebtnClick();
        shownFields.append(f(d, "agent_name")->text());
        dlg(d).saveBtnClick();
        prompts().setUnattended(false);
        d.reject();
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
    // The actions are still waiting if no chooser was visible, so here it is an empty queue that
    // would mean failure.
    EXPECT_FALSE(chooser.done()) << "the chooser was shown";
    EXPECT_EQ(shownFields.value(0), shownFields.value(1));
    EXPECT_TRUE(settings.currentSetupFile.isEmpty());
    EXPECT_EQ(testsupport::readFile(platform::folders().setupsFolder + QStringLiteral("Acme.dat")), setup);
    QStringList captions;
    for (const auto& r : prompts().records())
        if (r.kind == platform::PromptKind::Window)
            captions.append(r.caption);
    // The records stand in the order of the two calls, Retrieve before Save, so each button asked
    // once.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Retrieve Mailer"), QStringLiteral("Save Mailer")}));
}

TEST_F(StatementDialogs, TheChooserRefusesUnsafeNamesAndAsksBeforeReplacing)
{
    useClass("1");
    // The second line holds the mailer's name. The file is far shorter than a full setup, so
    // finding entry 26 in it later proves that it was replaced.
    testsupport::writeFile(platform::folders().setupsFolder + QStringLiteral("Acme.dat"), "\nAcme Parcels\n");
    ChooserDriver chooser;
    // The answers are used up in the order queued, so they must match the order of the messages
    // listed below; an extra message earlier on would shift the rest.
    prompts().queue(QStringLiteral("OK"));       // "../evil" refused
    prompts().queue(QStringLiteral("Cancel"));   // replace Acme? no
    prompts().queue(QStringLiteral("OK"));       // replace Acme (double click)? yes
    driver.then([&](SettingsDialog& d) {
        typeInto(f(d, "owner_name"), QStringLiteral("Bolt & Nut Co."));
        chooser.then([](app::TCustSelectDlog& c) {
            // Joined to the setups folder, this name would lead one folder up, which is why the
            // test looks for evil.dat in the support folder at the end.
            c.saveName->setText(QStringLiteral("../evil"));
            c.grab().save(QStringLiteral(ZELMORO_BIN_DIR) + QStringLiteral("/../screenshots/custselect-save.png"));
            c.okBtn->click();
            EXPECT_TRUE(c.isVisible());
            c.saveName->setText(QStringLiteral("Acme"));
            c.okBtn->click();   // Cancel: the chooser stays
            EXPECT_TRUE(c.isVisible());
            // A double click on a listed setup asks the same question as typing its name. This
            // time the answer is OK, so the file is replaced and the chooser closes.
            c.TablesGridCellDblClick(0);
        });
        dlg(d).saveBtnClick();
        d.reject();
    });
    // The window itself is cancelled, yet the replaced setup stays: Save writes the setup file at
    // once, apart from statement.dat.
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
    EXPECT_EQ(prompts().texts(),
              (QStringList{"Sorry, a setup name cannot contain any of the characters / \\ : * ? \" < > |. Please choose "
                           "another name.",
                           "A mailer setup named Acme already exists. Do you want to replace that setup?",
                           "A mailer setup named Acme already exists. Do you want to replace that setup?"}));
    EXPECT_EQ(QDir(platform::folders().setupsFolder).entryList(QDir::Files), QStringList{"Acme.dat"});
    EXPECT_FALSE(QFileInfo::exists(platform::folders().supportFolder + QStringLiteral("evil.dat")));
    // value(26) gives an empty string if the file has fewer lines, so a setup that was not
    // replaced fails the comparison instead of stopping the run.
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(platform::folders().setupsFolder + QStringLiteral("Acme.dat")))
                  .split(u'\n')
                  .value(26),
              QStringLiteral("Bolt & Nut Co."));
}

// A name that differs from a saved setup only in letter case is a new setup: no question, no
// refusal, and the first setup stays as it was.
TEST_F(StatementDialogs, ANameDifferingOnlyInLetterCaseSavesASetupOfItsOwn)
{
    useClass("1");
    testsupport::writeFile(platform::folders().setupsFolder + QStringLiteral("Acme.dat"), "\nAcme Parcels\n");
    ChooserDriver chooser;
    driver.then([&](SettingsDialog& d) {
        typeInto(f(d, "owner_name"), QStringLiteral("Bolt & Nut Co."));
        chooser.then([](app::TCustSelectDlog& c) {
            c.saveName->setText(QStringLiteral("ACME"));
            c.okBtn->click();
            EXPECT_FALSE(c.isVisible()) << "the chooser refused the name";
            // If the name were refused, the chooser would stay open and saveBtnClick would never
            // return; closing it lets the test fail instead of hang.
            if (c.isVisible())
                c.reject();
        });
        dlg(d).saveBtnClick();
        d.reject();
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 0);
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(u'|').toStdString();
    QStringList files = QDir(platform::folders().setupsFolder).entryList(QDir::Files);
    // QStringList::sort goes by character code, where C comes before c, so ACME.dat stands first
    // whatever order the folder gives. Having both files needs a file system that tells letter
    // case apart.
    files.sort();
    EXPECT_EQ(files, (QStringList{"ACME.dat", "Acme.dat"}));
    EXPECT_EQ(testsupport::readFile(platform::folders().setupsFolder + QStringLiteral("Acme.dat")), "\nAcme Parcels\n");
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(platform::folders().setupsFolder + QStringLiteral("ACME.dat")))
                  .split(u'\n')
                  .value(26),
              QStringLiteral("Bolt & Nut Co."));
}

TEST_F(StatementDialogs, ASetupDeletedFromTheChooserIsGoneAndNoLongerInUse)
{
    useClass("0");
    const QString folder = platform::folders().setupsFolder;
    testsupport::writeFile(folder + QStringLiteral("Acme.dat"), "\nAcme Parcels\n");
    testsupport::writeFile(folder + QStringLiteral("Bolt.dat"), "\nBolt & Nut Co.\n");
    // Acme is made the setup in use, so that deleting it also has to clear this path.
    settings.currentSetupFile = folder + QStringLiteral("Acme.dat");
    ChooserDriver chooser;
    // The first answer closes the message about no selection; the three after it belong to the
    // delete questions, in the order of the clicks across both choosers.
    prompts().queue(QStringLiteral("OK"));    // nothing selected
    prompts().queue(QStringLiteral("Yes"));   // delete Acme
    prompts().queue(QStringLiteral("No"));    // delete Bolt? no
    prompts().queue(QStringLiteral("Yes"));   // delete Bolt
    driver.then([&](SettingsDialog& d) {
        EXPECT_TRUE(dlg(d).retrievebtn->isEnabled());
        chooser.then([](app::TCustSelectDlog& c) {
            c.deleteBtn->click();   // nothing selected
            // Row 0 is Acme now and Bolt once Acme is gone, so the same row number below means
            // another setup.
            c.TablesGridCellClick(0);
            c.deleteBtn->click();
            EXPECT_EQ(c.listed(), QStringList{QStringLiteral("Bolt")});
            c.TablesGridCellClick(0);
            c.deleteBtn->click();   // answered No
            EXPECT_EQ(c.listed(), QStringList{QStringLiteral("Bolt")});
            // Cancelling the chooser does not bring Acme back: a deletion takes effect when it is
            // confirmed.
            c.CancelBtn->click();
        });
        dlg(d).retrievebtnClick();
        // The button follows what is left in the folder: still enabled here with Bolt there, and
        // disabled after the second chooser has deleted that too.
        EXPECT_TRUE(dlg(d).retrievebtn->isEnabled());
        chooser.then([](app::TCustSelectDlog& c) {
            c.TablesGridCellClick(0);
            c.deleteBtn->click();
            EXPECT_TRUE(c.listed().isEmpty());
            EXPECT_FALSE(c.deleteBtn->isEnabled());
            c.CancelBtn->click();
        });
        dlg(d).retrievebtnClick();
        EXPECT_FALSE(dlg(d).retrievebtn->isEnabled());
        // Closed with OK because Cancel puts back the setup that was in use before, which would
        // hide whether the deletion cleared it.
        d.okBtn->click();
    });
    EXPECT_EQ(app::StatementInformationCaller(settings, false), 1);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(settings.currentSetupFile.isEmpty());
    EXPECT_EQ(prompts().texts(),
              (QStringList{"Please select the setup to delete.",
                           "Do you want to delete the mailer setup named Acme? It cannot be brought back.",
                           "Do you want to delete the mailer setup named Bolt? It cannot be brought back.",
                           "Do you want to delete the mailer setup named Bolt? It cannot be brought back."}));
}

} // namespace
