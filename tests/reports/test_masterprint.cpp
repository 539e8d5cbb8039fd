// The post-sort print run: the report choice and where it is kept, the order of the reports,
// passes, the last page and the command-line modes; the print selection dialog's two modes.
#include "reportstest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>

using reportstest::ReportsTest;

namespace {

// Fixture whose reports only write their name to a list and count pages, so the tests can read the
// order of a run without drawing anything. User input is prepared beforehand: choose() or a
// callback answers the report choice, and prompts() holds the queued answers for the print dialog.
// Both must be in place before reports::MasterPrint is called, because it asks for them within the
// call.
class MasterPrint : public ReportsTest {
protected:
    // Reports that note their name and count `pages` pages each in the run they are printed in.
    reports::RunReports noting(int pages = 1)
    {
        // The outer lambda builds a report for a name, the inner one is the report itself. It
        // holds the fixture's this pointer, so it must not be run after the test ends; the name is
        // kept as a bare pointer, which is enough because the callers pass string literals.
        const auto report = [this, pages](const char* name) {
            return [this, pages, name](printing::PrintRun& run) {
                printed << QString::fromLatin1(name);
                // A stray call is only noted here; the test checks the list after the run, with
                // the names at hand for its message.
                if (!run.printAllMode)
                    outsideTheRun << QString::fromLatin1(name);
                // This addition is all the run learns about the length of a report. With pages = 2
                // and a print range of 1-2, the count is 2 after the statement, so the
                // instructions no longer start.
                run.printPageCount += pages;
            };
        };
        // The order is positional: it must match the order of the members in RunReports, or a
        // report would be logged under the name of another.
        return {report("statement"), report("instructions"), report("qualification"), report("tags")};
    }
    void choose(bool statement, bool instructions, bool qualification, bool tags)
    {
        // Captured by value, since the callback runs later, when choose() has returned and its
        // parameters are gone.
        reports::setPrintSelectAnswer([=](reports::TPrintSelectDlog& d) {
            d.statement->setChecked(statement);
            d.SortReport->setChecked(instructions);
            d.QualReport->setChecked(qualification);
            d.TagReport->setChecked(tags);
            return int(QDialog::Accepted);
        });
    }
    QString storedChoice()
    {
        // One letter per report in the order statement, instructions, qualification, tags: "ftft"
        // means that instructions and tags are chosen.
        return jobdata::prefs::printStatement.text(context.settings) + jobdata::prefs::printInstructions.text(context.settings)
               + jobdata::prefs::printQualification.text(context.settings) + jobdata::prefs::printTags.text(context.settings);
    }
    QString prefsFileLines() const
    {
        // Reads the file itself, so a choice that was only changed in memory does not pass.
        const QStringList lines = QString::fromLatin1(testsupport::readFile(platform::folders().userTablesFolder
                                                                            + QStringLiteral("prefs.dat")))
                                      .split(u'\n');
        return lines.mid(16, 4).join(QString()).remove(u'\r');
    }
    // The tags of the run's containers, as the program's run prints them.
    reports::RunReports tagsAs(bool qualification)
    {
        reports::RunReports run;
        // Only the tags are set. The other members keep their default state, which stands for a
        // report that is not built.
        run.tags = [this](printing::PrintRun& r) { traySackTags(r); };
        if (qualification)
            run.qualification = run.tags;
        return run;
    }
    QStringList printed;
    QStringList outsideTheRun;  // reports printed without the run's printAllMode
};

TEST_F(MasterPrint, ChosenReportsPrintInOrderOncePerCopyUntilTheLastPage)
{
    // One print run: the queued answer to the print dialog, the four ticks, the pages each report
    // counts, and the names expected in the log.
    struct Case {
        const char* dialog;
        bool s, i, q, t;
        int pagesEach;
        QStringList order;
    } cases[] = {
        {"OK", true, true, true, true, 1, {"statement", "instructions", "qualification", "tags"}},
        {"OK copies 3", true, false, false, false, 1, {"statement", "statement", "statement"}},
        {"OK copies 2", false, true, true, true, 1,
         {"instructions", "qualification", "tags", "instructions", "qualification", "tags"}},
        // Last page 2: the statement prints; each further report only while fewer pages are counted.
        {"OK pages 1-2", true, true, true, true, 1, {"statement", "instructions"}},
        {"OK pages 1-2", true, true, true, true, 2, {"statement"}},
        // Every copy counts its pages afresh: the second copy prints what the first did.
        {"OK pages 1-2 copies 2", true, true, true, true, 1, {"statement", "instructions", "statement", "instructions"}},
        {"OK pages 1-3 copies 2", false, true, true, true, 1,
         {"instructions", "qualification", "tags", "instructions", "qualification", "tags"}},
    };
    for (const Case& c : cases) {
        // The fixture lives through the whole loop, so the log and the prompts are emptied per
        // case. The list outsideTheRun is left alone, as it has to stay empty throughout.
        printed.clear();
        prompts().clear();
        choose(c.s, c.i, c.q, c.t);
        prompts().queue(QString::fromLatin1(c.dialog));
        // With "1-3 copies 2" and one page each, the three chosen reports bring the count to 3 in
        // the first pass. If that count were carried over, the second pass would find the last
        // page already reached and print nothing.
        reports::MasterPrint(mailing, context.settings, noting(c.pagesEach));
        EXPECT_EQ(printed, c.order) << c.dialog;
        EXPECT_TRUE(outsideTheRun.isEmpty()) << outsideTheRun.join(u' ').toStdString();
    }
}

TEST_F(MasterPrint, TheChoiceIsSavedInPrefsBeforeThePrintDialogAndSkipKeepsIt)
{
    choose(false, true, false, true);
    // The run stops at this answer, so the letters checked below can only have been stored before
    // the print dialog was answered.
    prompts().queue(QStringLiteral("Cancel"));  // the print dialog
    reports::MasterPrint(mailing, context.settings, noting());
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_EQ(storedChoice(), u"ftft");
    EXPECT_EQ(prefsFileLines(), u"ftft");

    // The stored choice preselects the boxes; "Skip Printing" changes nothing.
    QStringList seen;
    // Stands in for the user and records what the dialog shows at that moment; the checks follow
    // after the call, when the dialog has already been put back.
    reports::setPrintSelectAnswer([&](reports::TPrintSelectDlog& d) {
        // The ticks are written as digits in the same order as the stored letters, so a stored
        // "ftft" has to appear as "0101".
        seen << d.windowTitle() << d.CancelBtn->text()
             << QString::number(d.statement->isChecked()) + QString::number(d.SortReport->isChecked())
                    + QString::number(d.QualReport->isChecked()) + QString::number(d.TagReport->isChecked());
        // Ticked just before the rejection: if the boxes of a rejected dialog were read, the store
        // would become "ttft".
        d.statement->setChecked(true);
        return int(QDialog::Rejected);
    });
    reports::MasterPrint(mailing, context.settings, noting());
    EXPECT_EQ(seen, (QStringList{u"Sorting is complete. Ready to print reports."_qs, u"Skip Printing"_qs, u"0101"_qs}));
    EXPECT_EQ(storedChoice(), u"ftft");
    EXPECT_TRUE(printed.isEmpty());
    // The dialog is put back for its other callers.
    EXPECT_EQ(reports::printSelectDlog().CancelBtn->text(), u"Cancel");
    // isHidden() tells whether the box itself was hidden. isVisible() would not do, as it is false
    // for any box in a dialog that is not open.
    EXPECT_TRUE(reports::printSelectDlog().TagReport->isHidden());

    // Nothing chosen: stored, and no print dialog.
    choose(false, false, false, false);
    // Drops the record of the print dialog cancelled above, so the empty list checked below speaks
    // for this run alone.
    prompts().clear();
    reports::MasterPrint(mailing, context.settings, noting());
    EXPECT_EQ(storedChoice(), u"ffff");
    EXPECT_TRUE(prompts().records().empty());
}

TEST_F(MasterPrint, CommandLineModesUseTheStoredChoiceWithoutTheDialog)
{
    reports::setCommandLineWord([] { return QStringLiteral("NOWARN"); });
    // If the choice is asked for after all, the failure is recorded and the dialog rejected, so
    // the test runs on to its end.
    reports::setPrintSelectAnswer([](reports::TPrintSelectDlog&) -> int {
        ADD_FAILURE() << "the report choice must not be shown";
        return QDialog::Rejected;
    });
    // Only the statement is switched off; the other three keep the values the fixture starts with
    // and are expected to print.
    jobdata::prefs::printStatement.set(context.settings, QStringLiteral("f"));
    prompts().queue(QStringLiteral("OK"));
    reports::MasterPrint(mailing, context.settings, noting());
    EXPECT_EQ(printed, (QStringList{u"instructions"_qs, u"qualification"_qs, u"tags"_qs}));
    // Must stop the test when it fails, because the next check reads the first record.
    ASSERT_EQ(prompts().records().size(), 1u);
    EXPECT_EQ(prompts().records()[0].kind, platform::PromptKind::Print);
}

TEST_F(MasterPrint, ARunPrintsTheChoiceItIsHandedWithoutTheDialog)
{
    // The choice comes as a value: whatever the stored choice and the dialog's boxes say, the run
    // prints and stores what it was handed.
    reports::setPrintSelectAnswer([](reports::TPrintSelectDlog&) -> int {
        ADD_FAILURE() << "the report choice must not be shown";
        return QDialog::Rejected;
    });
    // The choice handed over, the reports it must print and the four letters it must leave in the
    // store.
    struct Case {
        reports::ReportChoice choice;
        QStringList order;
        const char* stored;
    } cases[] = {
        {{false, true, false, true}, {"instructions", "tags"}, "ftft"},
        {{true, false, true, false}, {"statement", "qualification"}, "tftf"},
        {{false, false, false, true}, {"tags"}, "ffft"},
    };
    for (const Case& c : cases) {
        printed.clear();
        prompts().clear();
        prompts().queue(QStringLiteral("OK"));
        // Each choice differs from the one stored by the case before it, so a run that read the
        // store would print the wrong reports: the second case would repeat "instructions" and
        // "tags".
        reports::printRun(mailing, context.settings, noting(), c.choice);
        EXPECT_EQ(printed, c.order) << c.stored;
        EXPECT_EQ(storedChoice(), QString::fromLatin1(c.stored));
        EXPECT_EQ(prefsFileLines(), QString::fromLatin1(c.stored));
        // Closes the circle: the letters are read back into a choice equal to the one handed in.
        EXPECT_EQ(reports::storedReportChoice(context.settings), c.choice);
    }
}

TEST_F(MasterPrint, ACommandLineRunDoesNotMakeTheDialog)
{
    // The check at the end only tells something when no dialog has been made beforehand, so the
    // test sets that up itself and installs no answer for the choice.
    reports::createPrintSelectDlog(nullptr, false);
    reports::setCommandLineWord([] { return QStringLiteral("NOSTOP"); });
    jobdata::prefs::printQualification.set(context.settings, QStringLiteral("f"));
    prompts().queue(QStringLiteral("OK"));
    reports::MasterPrint(mailing, context.settings, noting());
    EXPECT_EQ(printed, (QStringList{u"statement"_qs, u"instructions"_qs, u"tags"_qs}));
    EXPECT_FALSE(reports::printSelectDlogMade());
}

TEST_F(MasterPrint, FirstClassPackageServiceOffersOnlyStatementAndInstructions)
{
    mailing.category.mailCategory = jobdata::Category::FirstClassMachinable;
    jobdata::setMailtypeCategories(mailing.category);
    // Both start as the opposite of what is expected, so the test also fails if the callback is
    // not called.
    bool qualShown = true, noQualShown = false;
    reports::setPrintSelectAnswer([&](reports::TPrintSelectDlog& d) {
        // isVisibleTo() asks whether the box would show if the dialog did, so the answer does not
        // depend on the dialog being on the screen.
        qualShown = d.QualReport->isVisibleTo(&d) || d.TagReport->isVisibleTo(&d);
        noQualShown = d.NoQualLabel->isVisibleTo(&d);
        return int(QDialog::Accepted);
    });
    prompts().queue(QStringLiteral("OK"));
    // All four reports are supplied and the callback unticks nothing, so leaving out the last two
    // is the work of the run and not of the test's input.
    reports::MasterPrint(mailing, context.settings, noting());
    EXPECT_FALSE(qualShown);
    EXPECT_TRUE(noQualShown);
    EXPECT_EQ(printed, (QStringList{u"statement"_qs, u"instructions"_qs}));
}

// The First-Class note shows whole, its last line ("Service mailings.") included, inside its group;
// the report choice opens over the middle of the main window, not at the top of the screen.
TEST_F(MasterPrint, TheReportChoiceShowsTheWholeFirstClassNoteOverTheMainWindow)
{
    QWidget main;
    // The window spans x 140 to 639 and y 90 to 489, so its centre is at (389, 289); the dialog's
    // centre is compared with that point below.
    main.setGeometry(140, 90, 500, 400);
    reports::createPrintSelectDlog(&main, true);
    // Filled inside the callback, because the places are of interest while the dialog is open, and
    // checked after it has closed.
    QRect note, group, place, box, pdfNote, ok;
    int needed = 0;
    int pdfNeeded = 0;
    reports::setPrintSelectAnswer([&](reports::TPrintSelectDlog& d) {
        box = d.ReportSelect->geometry();
        pdfNote = d.pdfwarninglabel->geometry();
        // The height the wrapped text needs at the label's present width. A label lower than this
        // would cut off its last lines.
        pdfNeeded = d.pdfwarninglabel->heightForWidth(d.pdfwarninglabel->width());
        ok = d.okBtn->geometry();
        note = d.NoQualLabel->geometry();
        // In the group's own coordinates, like the geometry of the note inside it; the group's
        // outer box is taken separately, to be compared with the controls beside it in the dialog.
        group = d.ReportSelect->contentsRect();
        needed = d.NoQualLabel->heightForWidth(d.NoQualLabel->width());
        place = d.geometry();
        return int(QDialog::Rejected);
    });
    jobdata::MailCategory category;
    category.mailCategory = jobdata::Category::FirstClassMachinable;
    // A rejected dialog yields a result that tests as false, not the choice that was passed in.
    EXPECT_FALSE(reports::askReportChoice(category, {true, true, false, false}));
    // The callback refers to local variables and the dialog has the local main window as its
    // parent, so both are let go before the test returns.
    reports::setPrintSelectAnswer({});
    reports::createPrintSelectDlog(nullptr, false);
    EXPECT_GE(note.height(), needed);
    EXPECT_TRUE(group.contains(note)) << note.bottom() << " below " << group.bottom();
    // The note on PDF files stands below the grown group and above the buttons.
    EXPECT_GT(pdfNote.top(), box.bottom());
    // Uses the height the text needs and not the label's own, so wrapped text reaching down to the
    // buttons is noticed.
    EXPECT_LT(pdfNote.top() + pdfNeeded, ok.top());
    // Centring can only be checked when the main window lies wholly on the screen, hence a stop
    // here if it does not.
    ASSERT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(main.geometry()));
    // One pixel of play, since the centre of a rectangle with an even width falls between two
    // pixels and is rounded.
    EXPECT_LE(std::abs(place.center().x() - main.geometry().center().x()), 1);
    EXPECT_LE(std::abs(place.center().y() - main.geometry().center().y()), 1);
}

TEST_F(MasterPrint, ReportsNotBuiltAreSkippedAndTheTagsPrintToPdf)
{
    // One sack of three pieces, which the tag must show as "3 pc, #1 - 3".
    addContainer("5DG", "HOUSTON TX 77001", 3);
    reports::setCommandLineWord([] { return QStringLiteral("NOWARN"); });
    prompts().queue(QStringLiteral("OK"));
    reports::MasterPrint(mailing, context.settings, tagsAs(false));
    const QStringList files = pdfs();
    // One built report makes one file. The check has to stop the test, because the first file is
    // opened next.
    ASSERT_EQ(files.size(), 1);
    // simplified() turns runs of white space into single blanks, so the match does not hang on the
    // spacing of the printed layout.
    EXPECT_TRUE(printingtest::pdfLayoutText(files[0]).simplified().contains(u"Sack # 1: 3 pc, #1 - 3"));
}

TEST_F(MasterPrint, ACancelledReportLetsTheNextOnePrint)
{
    // Twelve containers make the tags run to a second sheet, where the cancelling callback takes
    // hold.
    for (int i = 0; i < 12; ++i)
        addContainer("5DG", "HOUSTON TX 77001", 1);
    auto* recorder = new printing::RecordingCanvas({}, {600, 600});
    // The unique_ptr takes ownership. The raw pointer is kept only to read the log and is valid as
    // long as this canvas exists.
    printing::setActiveCanvas(std::unique_ptr<printing::Canvas>(recorder));
    reports::setCommandLineWord([] { return QStringLiteral("NOWARN"); });
    jobdata::prefs::printStatement.set(context.settings, QStringLiteral("f"));
    jobdata::prefs::printInstructions.set(context.settings, QStringLiteral("f"));
    jobdata::prefs::printQualification.set(context.settings, QStringLiteral("t"));
    // Raises the global cancel flag in the middle of a document, as a click would. Unless the flag
    // is lowered again for the next document, the run cannot give one cancellation at the second
    // sheet of each.
    recorder->setOnNewPage([](int sheet) {
        if (sheet == 2)
            printing::cancelPrintClicked = true;
    });
    prompts().queue(QStringLiteral("OK copies 2"));
    // The "qualification report" stands in as a second tag printout, cancelled on its second page.
    reports::MasterPrint(mailing, context.settings, tagsAs(true));
    const auto documents = recorder->documents();
    // If the first cancellation ended the whole run, there would be a single document and the test
    // would stop here.
    ASSERT_GE(documents.size(), 2u);
    EXPECT_EQ(recorder->log().filter(QStringLiteral("cancel")).size(), int(documents.size()))
        << "every document of the run was cancelled at its second page and the next still began";
    EXPECT_EQ(documents.size(), 4u) << "two reports in each of two passes";
}

TEST_F(MasterPrint, AFailingReportEndsWithItsMessageOnceAndTheOthersPrintInEveryPass)
{
    choose(true, true, true, true);
    prompts().queue(QStringLiteral("OK copies 2"));
    reports::RunReports run = noting();
    // Replaces the noting report, so a failing report leaves no name in the log; its exception
    // text must turn up in the warning.
    run.instructions = [](printing::PrintRun&) { throw std::runtime_error("The price table has no line for 5 oz."); };
    // An int is not a std::exception and carries no text, so this warning has to do without the
    // paragraph that gives the cause.
    run.tags = [](printing::PrintRun&) { throw 42; };
    reports::MasterPrint(mailing, context.settings, run);

    EXPECT_EQ(printed, (QStringList{"statement", "qualification", "statement", "qualification"}));
    // Only warnings are collected, as the print dialog is recorded among the prompts too. Two
    // reports fail in each of two passes, which makes four failures but just two warnings.
    QStringList warnings;
    for (const platform::PromptRecord& r : prompts().records())
        if (r.kind == platform::PromptKind::Warning)
            warnings << r.text;
    EXPECT_EQ(warnings.join(u'|').toStdString(),
              "Sorry, the Mail Preparation Instructions could not be printed.\r\r"
              "The price table has no line for 5 oz.\r\r"
              "Zelmoro goes on with the rest of the mailing.|"
              "Sorry, the Tray and Sack Tags could not be printed.\r\r"
              "Zelmoro goes on with the rest of the mailing.");
}

TEST(PrintSelectDialog, PrinterModeListsDestinationsAndOnlyTheUsersChoiceChangesThePrinter)
{
    // This test has no fixture, so it brings its own home folder. Declared before the dialog, it
    // is destroyed after it.
    testsupport::TempHome home;
    printing::setInstalledPrinters(printing::InstalledPrinters{{u"Office Laser"_qs, u"Label Zebra"_qs}, u"Office Laser"_qs});
    printing::setActiveDestination(QString());
    reports::TPrintSelectDlog d;
    d.Tag = reports::TPrintSelectDlog::PrinterMode;
    // FormShow() arranges the controls by Tag, so Tag has to be set first, here and at the later
    // change of mode.
    d.FormShow();
    EXPECT_EQ(d.printerlist->count(), 3);
    EXPECT_EQ(d.printerlist->currentText(), u"Office Laser");
    EXPECT_EQ(printing::activeDestination(), u"Office Laser") << "filling the list changes nothing";
    EXPECT_TRUE(d.ReportSelect->isHidden());
    // Index 1 is the second printer of the installed list; the change of selection stands in for
    // the user's pick.
    d.printerlist->setCurrentIndex(1);
    EXPECT_EQ(printing::activeDestination(), u"Label Zebra");
    d.Tag = reports::TPrintSelectDlog::ReportMode;
    // The same dialog changes its mode, so FormShow() must bring back the group it hid before as
    // well as hide the other.
    d.FormShow();
    EXPECT_TRUE(d.PrinterSelect->isHidden());
    EXPECT_FALSE(d.ReportSelect->isHidden());
    // Destination and printer list are global, so they are reset for the tests that follow.
    printing::setActiveDestination(QString());
    printing::setInstalledPrinters(std::nullopt);
}

// The report choice as the user sees it: the window's warm grey background, the check boxes and the
// note in their places, and a hint that tells what happens here when no printer is installed.
TEST(PrintSelectDialog, ReportModeShowsItsColourPlacesAndThePdfHint)
{
    testsupport::TempHome home;
    reports::TPrintSelectDlog d;
    d.Tag = reports::TPrintSelectDlog::ReportMode;
    d.FormShow();
    d.SortReport->show();
    // grab() renders the dialog into a picture without it having to be shown on the screen.
    const QImage picture = d.grab().toImage();
    // A corner of the window that no control covers.
    EXPECT_EQ(picture.pixelColor(5, picture.height() - 5).name(), u"#f0f0e8");
    // A second sample, below the PDF note, which ends at y 236 (138 + 99 - 1).
    EXPECT_EQ(picture.pixelColor(100, 250).name(), u"#f0f0e8");

    EXPECT_EQ(d.statement->geometry(), QRect(16, 24, 197, 17));
    EXPECT_EQ(d.SortReport->geometry(), QRect(16, 48, 197, 17));
    EXPECT_EQ(d.QualReport->geometry(), QRect(16, 64, 197, 34));
    EXPECT_EQ(d.TagReport->geometry(), QRect(16, 96, 197, 17));
    // The note spans y 74 to 123 and so lies over the places of the qualification and tag boxes,
    // from 64 to 112. They share the space, so the note and those boxes must not show together.
    EXPECT_EQ(d.NoQualLabel->geometry(), QRect(10, 74, 205, 50));
    EXPECT_EQ(d.pdfwarninglabel->geometry(), QRect(120, 138, 205, 99));
    EXPECT_EQ(d.pdfwarninglabel->text(),
              u"When no printer is installed, or \"Save as PDF\" is chosen on the next screen, each report you "
              u"selected is saved as a PDF file of its own in your Documents folder.");
    EXPECT_FALSE(d.pdfwarninglabel->text().contains(u"preview", Qt::CaseInsensitive));
}

// The controls of either mode stand in the middle of the window: the band left empty at its left is
// about as wide as the one at its right, for the report choice of a mailing with all four reports
// and of a First-Class one, and for the choice of the printer.
TEST(PrintSelectDialog, EitherModesControlsStandInTheMiddleOfTheWindow)
{
    testsupport::TempHome home;
    const QString folder = QStringLiteral(ZELMORO_BIN_DIR) + QStringLiteral("/../screenshots/");
    // Saving a picture does not create missing folders. The pictures are for looking at; no check
    // depends on them.
    QDir().mkpath(folder);
    // The empty bands at the left and the right of the controls that show.
    const auto bands = [&folder](reports::TPrintSelectDlog& d, const char* picture) {
        d.grab().save(folder + QLatin1String(picture));
        // A null rectangle united with another gives the other, so the first visible control sets
        // the starting area.
        QRect used;
        // Direct children only: their geometry is in the dialog's coordinates, while that of
        // nested controls is relative to their own parent.
        for (QWidget* child : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(&d))
                used |= child->geometry();
        }
        // right() is the last pixel inside the rectangle, hence the extra 1: in a window 400 wide,
        // controls from 20 to 379 leave 20 at the left and 400 - 1 - 379 = 20 at the right.
        return std::pair{used.left(), d.width() - 1 - used.right()};
    };
    struct Case {
        jobdata::Category category;
        const char* picture;
    };
    for (const Case& c : {Case{jobdata::Category::MarketingMachinable, "printselect-reports.png"},
                          Case{jobdata::Category::FirstClassMachinable, "printselect-firstclass.png"}}) {
        SCOPED_TRACE(c.picture);
        // Starts at a value that fails the checks for 8 pixels, should the callback not run.
        std::pair<int, int> seen{-1, -1};
        reports::setPrintSelectAnswer([&](reports::TPrintSelectDlog& d) {
            seen = bands(d, c.picture);
            return int(QDialog::Rejected);
        });
        jobdata::MailCategory category;
        category.mailCategory = c.category;
        EXPECT_FALSE(reports::askReportChoice(category, {true, true, true, true}));
        // Needed beside the comparison, since controls touching both edges would leave equal bands
        // of 0.
        EXPECT_GE(seen.first, 8);
        EXPECT_GE(seen.second, 8);
        EXPECT_LE(std::abs(seen.first - seen.second), 8) << seen.first << " left, " << seen.second << " right";
    }
    // The callback refers to variables of the loop that no longer exist, so it is removed before
    // anything else uses the dialog.
    reports::setPrintSelectAnswer({});

    printing::setInstalledPrinters(printing::InstalledPrinters{{u"Office Laser"_qs}, u"Office Laser"_qs});
    // The printer mode is not reached through askReportChoice(), so a dialog of its own is set up
    // and measured directly.
    reports::TPrintSelectDlog d;
    d.Tag = reports::TPrintSelectDlog::PrinterMode;
    d.FormShow();
    const auto [left, right] = bands(d, "printselect-printer.png");
    EXPECT_LE(std::abs(left - right), 8) << left << " left, " << right << " right";
    printing::setActiveDestination(QString());
    printing::setInstalledPrinters(std::nullopt);
}

} // namespace
