// The main window: menus, panels, the envelope animation, the return to the start panel, and the
// program's end.
#include "app/envelope.h"
#include "app/commands.h"
#include "app/help.h"
#include "app/job.h"
#include "app/mainwindow.h"
#include "app/shell.h"
#include "app/welcome.h"
#include "jobdata/context.h"
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"
#include "shellfixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace {

using shelltest::processUntil;
using shelltest::ShortTimings;

// A menu as text: one entry a line, "---" for a separator, "[off]" after a disabled item, and the
// items of a submenu indented under it.
QStringList describe(const QMenu* menu, const QString& indent = QString())
{
    QStringList lines;
    // Walks the actions in menu order, so the returned lines compare position by position with an
    // expected list. A separator is handled first and skips the rest, because it has no text or
    // enabled state worth printing.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines.append(indent + QStringLiteral("---"));
            continue;
        }
        // The enabled state is read from the action itself, so a line changes as soon as a handler
        // is set or removed for its command.
        lines.append(indent + action->text() + (action->isEnabled() ? QString() : QStringLiteral(" [off]")));
        // The submenu's own line is already in the list, and its items follow it, two spaces
        // deeper for each level of recursion. An item with no submenu returns null here.
        if (action->menu())
            lines += describe(action->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}

// Scans row by row and, at the first yellow pixel not yet seen, counts a blob and flood fills it,
// so the rest of that blob is skipped when the scan reaches it. Pixels join through their four
// sides, not their corners: two stamps that touch diagonally count as two. An image without yellow
// gives 0.
int countYellowBlobs(const QImage& image)
{
    // Connected groups of stamp-yellow pixels.
    const QRgb yellow = qRgba(255, 255, 0, 255);
    // Holds the yellow pixels already assigned to a blob, shared by the outer scan and the fill.
    std::set<std::pair<int, int>> seen;
    int blobs = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != yellow || seen.count({x, y}))
                continue;
            ++blobs;
            // An explicit stack instead of recursion keeps the call depth constant whatever the
            // size of the blob.
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen.insert({x, y});
            while (!stack.empty()) {
                // The pair is copied, not referenced: pop_back() destroys the element, and the
                // pushes below may move the vector's storage.
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = cx + dx, ny = cy + dy;
                    // Must come before the pixel is read, since a neighbour of an edge pixel may
                    // lie outside the image.
                    if (nx < 0 || ny < 0 || nx >= image.width() || ny >= image.height())
                        continue;
                    // insert().second is true just for a pixel that was not in the set, so a pixel
                    // is pushed once even when several neighbours reach it. Without that test the
                    // fill would bounce between neighbours and not end.
                    if (image.pixel(nx, ny) == yellow && seen.insert({nx, ny}).second)
                        stack.push_back({nx, ny});
                }
            }
        }
    }
    return blobs;
}

// Counts exact matches, alpha included, so a half-transparent or blended pixel of nearly the same
// colour is not counted. A comparison adds 1 when true and 0 when false.
int countColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

} // namespace

// Compares the whole menu bar with a written list, so a command that gains a handler loses its
// "[off]" here and the list has to change with it. The driver and the window both have to exist
// before the texts are read, since the enabled states depend on the handlers set by then.
TEST(MainWindow, MenusHaveTheirItemsInOrderAndOnlyBuiltCommandsAreEnabled)
{
    jobdata::Mailing mailing;
    jobdata::Context context;
    jobdata::mailtype::mailClass.set(context.settings, QStringLiteral("0")); // not Bound Printed Matter
    // The job commands are the job driver's, made with the windows.
    app::JobDriver job{mailing, context};
    app::TMainWindow window;
    QStringList menus;
    for (QAction* action : window.menuBar()->actions())
        menus.append(action->text());
    // The ampersand marks the letter that opens the menu with Alt. Postage Prices uses its o
    // because Prepare Your Mailing already has P; the keyboard test further down relies on these
    // letters.
    EXPECT_EQ(menus, (QStringList{"&Zelmoro", "&File", "&Prepare Your Mailing", "&Settings", "P&ostage Prices",
                                  "Instructions/&Help"}));

    // One inner list per menu, in menu bar order. Entries that start with two spaces match the
    // indent describe() puts before submenu items.
    const std::vector<QStringList> expected{
        {"About Zelmoro", "Credits", "Quit Zelmoro"},
        {"Print Postage Statement [off]", "Print Mail Preparation Instructions [off]",
         "Print Price Qualification Report [off]", "Print Tray/Sack Tags [off]", "Print Shipping Labels [off]",
         "---", "Print Sample Label [off]", "---", "Page Setup [off]", "---", "Upload Tracking File to USPS [off]",
         "---", "Backup Zelmoro Settings", "Restore Settings from Backup"},
        {"Preparation Wizard", "---", "Prepare Mailing But Skip Setup Screens",
         "Check Your List for Errors [off]", "---", "Create USPS Test Labels"},
        {"Mailing Categories", "Mailer and Post Office", "Extra Mailing Services",
         "Move Update Methods", "Statement Information", "Preferences"},
        {"Marketing Mail", "First Class Presort", "Bound Printed Matter", "Parcel Select Lightweight",
         "Extra Parcel Services", "Complete USPS Price List (Web)"},
        {"User Guide", "Step-by-Step", "  For Comma-sep, Tab-sep (.csv, .txt, .tab)", "  For dBase Files (.dbf)",
         "  For Excel Files (.xls, .xlsx)", "  For Filemaker Pro Files", "Applying for USPS Approval",
         "Bulkmail 101", "Ask a Question", "---", "Print Postal Sorting Lists", "  3-Digit Areas [off]",
         "  3-Digit Scheme Trays [off]", "  SCFs [off]", "  ADCs - Marketing Mail [off]", "  Mixed ADCs [off]",
         "  NDCs [off]", "  ASF1s [off]", "  Zones - Bound Printed Matter [off]"},
    };
    // Stops the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(window.mainMenus.size(), expected.size());
    // Each menu is joined into one text, so a failure prints the whole menu beside the expected
    // one instead of a single differing entry.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(describe(window.mainMenus[i]).join(u'\n').toStdString(), expected[i].join(u'\n').toStdString());
    EXPECT_EQ(window.commandAction(app::CommandId::Quit)->shortcut(), QKeySequence(QKeySequence::Quit));
}

// An item's enabled state follows the handler of its command while the window is open: setting one
// enables it, and setting nullptr disables it again.
TEST(MainWindow, ACommandBuiltLaterEnablesItsItem)
{
    app::TMainWindow window;
    EXPECT_FALSE(window.commandAction(app::CommandId::ErrorCheckWOSorting)->isEnabled());
    int runs = 0;
    app::setCommandHandler(app::CommandId::ErrorCheckWOSorting, [&] { ++runs; });
    EXPECT_TRUE(window.commandAction(app::CommandId::ErrorCheckWOSorting)->isEnabled());
    window.commandAction(app::CommandId::ErrorCheckWOSorting)->trigger();
    EXPECT_EQ(runs, 1);
    // The handler refers to the local variable runs, so it has to be removed before the test
    // returns. Handlers are set without naming a window, so one left behind would also alter the
    // menus that other tests expect.
    app::setCommandHandler(app::CommandId::ErrorCheckWOSorting, nullptr);
    EXPECT_FALSE(window.commandAction(app::CommandId::ErrorCheckWOSorting)->isEnabled());
}

TEST(MainWindow, TheWindowIsTheSizeAndColourOfItsDesignWithTheStartPanelShown)
{
    app::TMainWindow window;
    EXPECT_EQ(window.centralWidget()->size(), QSize(975, 630));
    EXPECT_EQ(window.centralWidget()->palette().color(QPalette::Window), QColor(0x0F, 0x5A, 0x72));
    EXPECT_EQ(window.Heading->text(), QStringLiteral("Welcome to Zelmoro!"));
    EXPECT_EQ(window.Subheading->text(), QStringLiteral("Checking the Zelmoro server for any messages..."));
    QStringList startTexts;
    // findChildren() searches nested widgets too, so the texts are found however the labels are
    // grouped inside the panel.
    for (const QLabel* label : window.Panel1->findChildren<QLabel*>())
        startTexts.append(label->text());
    // Four texts are checked, not five: the two adjacent literals in the middle are joined by the
    // compiler into one sentence, which one label must hold whole.
    for (const char* line : {"Prepare Your Mailing", "Click the carton to start.",
                             "Zelmoro will ask for the information it needs, and accurately prepare your shipment "
                             "for USPS.",
                             "Or, choose another option from the menus above."})
        EXPECT_TRUE(startTexts.contains(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(window.Panel1->isHidden());
    EXPECT_TRUE(window.Panel3->isHidden());
    // The same size as the image from newEnvelopeImage(), so a frame fits the canvas without
    // scaling.
    EXPECT_EQ(window.envelopeCanvas->size(), QSize(132, 130));
    QStringList stages;
    for (const QLabel* caption : window.stageCaption)
        stages.append(caption->text());
    // The order matters beyond looks: the position of a caption is also the index of its pictures,
    // so "Saving File" at index 3 goes with stageIdle[3] and stageActiveImage[3].
    EXPECT_EQ(stages, (QStringList{"Reading File", "Sorting Pieces", "Printing Reports", "Saving File",
                                   "Printing Labels", "Sending File"}));
    EXPECT_EQ(window.envelopetimer.interval(), platform::timings().animationFrameMs);
    EXPECT_FALSE(window.envelopetimer.isActive());
    // A new window registers itself as the progress display. That is how the free functions in
    // jobdata, such as addStatusLine(), reach the window in the tests below without being given
    // it.
    EXPECT_EQ(jobdata::progressDisplay(), &window);
}

TEST(MainWindow, OnALowScreenTheContentScrollsInABoxFiftyPointsLowerThanTheWorkArea)
{
    app::TMainWindow window;
    // 500 less the 50 points kept free gives a box of 450, lower than the 630 of the content, so
    // scrolling is needed.
    window.fitToWorkArea(500);
    EXPECT_EQ(window.VertScrollBox1->height(), 450);
    EXPECT_EQ(window.VertScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(window.outerScrollBarRect->isHidden());
    // The strip is 11 wide and starts at 964, which ends it at 975, the full width of the content.
    EXPECT_EQ(window.outerScrollBarRect->geometry(), QRect(964, 0, 11, 450));

    // 1200 less 50 would be 1150, but the box stops at the content's height of 630 and the strip
    // is hidden. Calling it again on the same window shows that the low-screen layout is undone.
    window.fitToWorkArea(1200);
    EXPECT_EQ(window.VertScrollBox1->height(), 630);
    EXPECT_TRUE(window.outerScrollBarRect->isHidden());
}

TEST(Envelope, FrameNShowsFiveMinusNBacksAndNFronts)
{
    // One image serves for the six frames, so each call to drawEnvelopeFrame() has to wipe what
    // the frame before it left.
    QImage image = app::newEnvelopeImage();
    ASSERT_EQ(image.size(), QSize(132, 130));
    for (int n = 0; n <= 5; ++n) {
        app::drawEnvelopeFrame(image, n);
        // Each front carries one stamp. A stamp partly covered by the next front keeps its top
        // rows and right column, which still touch, so it remains a single blob.
        EXPECT_EQ(countYellowBlobs(image), n) << "frame " << n;
        // A drawn back shows its lower left corner (the backs after it lie up and to the right). Where
        // a back is not drawn, its top corner stays empty unless a front lies over it.
        for (int k = 0; k < 5; ++k) {
            // The offset of back k, down and to the left: 36 for back 0 and 0 for back 4. The
            // corner tested next is therefore (1, 85) for back 0 and (37, 49) for back 4.
            const int d = 36 - 9 * k;
            // Frame n has 5 - n backs, numbered from 0: frame 2 draws backs 0 to 2, and frame 5
            // draws none.
            if (k <= 4 - n) {
                EXPECT_EQ(image.pixel(37 - d, 49 + d), qRgba(0, 0, 0, 255)) << "frame " << n << " back " << k;
                continue;
            }
            const QPoint top(54 - d, 19 + d);
            bool underAFront = false;
            for (int f = 0; f < n; ++f)
                underAFront |= QRect(QPoint(43 - 9 * f, 8 * f), QPoint(130 - 9 * f, 35 + 8 * f)).contains(top);
            if (!underAFront) {
                EXPECT_EQ(qAlpha(image.pixel(top)), 0) << "frame " << n << " back " << k;
            }
        }
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "frame " << n; // the canvas stays transparent
    }
    // Going from frame 5 back to frame 0 shows that stamps and address blocks are erased too; the
    // backs have neither yellow nor grey.
    app::drawEnvelopeFrame(image, 0);
    EXPECT_EQ(countColour(image, qRgba(0xC0, 0xC0, 0xC0, 255)), 0);
    EXPECT_EQ(countColour(image, qRgba(255, 255, 0, 255)), 0);
    app::drawEnvelopeFrame(image, 1);
    EXPECT_EQ(countColour(image, qRgba(255, 255, 0, 255)), 25);            // one whole 5 by 5 stamp
    EXPECT_EQ(countColour(image, qRgba(0xC0, 0xC0, 0xC0, 255)), 27 * 10);  // one whole address block
    // Each front lies 9 to the left of and 8 below the one before. Four stamps keep two full rows
    // of 5 and 3 more pixels of the right column, 13 in all, and the stamp of the last front keeps
    // its 25: 4 * 13 + 25 = 77.
    app::drawEnvelopeFrame(image, 5);
    // The front before the last hides the lower part of each earlier stamp but its right column.
    EXPECT_EQ(countColour(image, qRgba(255, 255, 0, 255)), 4 * (2 * 5 + 3) + 25);
    EXPECT_EQ(image.pixel(43, 0), qRgba(0, 0, 0, 255));                    // the first front's corner
}

// Frame 9 has to equal frame 5, and frame -3 has to equal frame 0. Both images come from
// newEnvelopeImage(), so size and format match and the comparison rests on the pixels alone.
TEST(Envelope, AFrameOutsideTheRangeIsClamped)
{
    QImage clamped = app::newEnvelopeImage();
    QImage expected = app::newEnvelopeImage();
    app::drawEnvelopeFrame(clamped, 9);
    app::drawEnvelopeFrame(expected, 5);
    EXPECT_EQ(clamped, expected);
    app::drawEnvelopeFrame(clamped, -3);
    app::drawEnvelopeFrame(expected, 0);
    EXPECT_EQ(clamped, expected);
}

// Follows the end of a command in two steps: commandFinished() merely rearms the envelope timer in
// its "progress" state, and the tick of that timer, delivered by the event loop, swaps the panels,
// empties the texts and puts the timer back to its animation state.
TEST(MainWindow, AfterACommandTheStartPanelReturnsEmptiedWithTheMenusEnabled)
{
    // Made before the window, because a new window's timer takes its interval from
    // platform::timings().
    ShortTimings timings;
    app::TMainWindow window;
    jobdata::showProgressPanel();
    jobdata::dimMainMenu();
    EXPECT_FALSE(window.menusEnabled());
    for (int i = 1; i <= 12; ++i)
        jobdata::addStatusLine(QStringLiteral("step %1").arg(i));
    jobdata::addStatusLine(QStringLiteral("Finished"));
    // Thirteen lines were added and the label keeps the last ten: steps 1 to 3 have dropped off
    // the top, leaving steps 4 to 12 and "Finished".
    EXPECT_EQ(window.progressLabel->text(),
              QStringLiteral("step 4\nstep 5\nstep 6\nstep 7\nstep 8\nstep 9\nstep 10\nstep 11\nstep 12\nFinished"));
    EXPECT_TRUE(window.progressPanelShown());

    jobdata::commandFinished();
    EXPECT_EQ(window.animationState, QStringLiteral("progress"));
    EXPECT_EQ(window.envelopetimer.interval(), 20);
    EXPECT_TRUE(window.progressPanelShown()); // still showing until the timer ticks

    // The timer can fire only while events are processed, so the wait has to run the event loop
    // rather than sleep.
    ASSERT_TRUE(processUntil([&] { return !window.progressPanelShown(); }));
    EXPECT_FALSE(window.Panel1->isHidden());
    EXPECT_EQ(window.statusText(), QString());
    EXPECT_EQ(window.progressLabel->text(), QString());
    EXPECT_TRUE(window.menusEnabled());
    EXPECT_EQ(window.animationState, QStringLiteral("envelope"));
    EXPECT_EQ(window.envelopetimer.interval(), 1);
    // The timer is stopped as well as reset; left running, it would go on ticking with no
    // animation or return to serve.
    EXPECT_FALSE(window.envelopetimer.isActive());
}

TEST(MainWindow, EnvelopeWaitsItsOwnFrameEvenWhileTheReturnIsPending)
{
    ShortTimings timings;
    // A minute is far longer than the test should take, so an Envelope() call that waited for the
    // return timer would show up as a stall.
    platform::timings().returnToStartMs = 60000;
    app::TMainWindow window;
    window.showProgressPanel();
    window.commandFinished(); // the timer now waits a minute to bring the start panel back
    window.Envelope(3);       // must come back after one frame, not wait for that timer
    EXPECT_TRUE(window.envelopeFlag);
    QImage expected = app::newEnvelopeImage();
    app::drawEnvelopeFrame(expected, 3);
    EXPECT_EQ(window.envelopeImage, expected);
    // Waiting for the frame must not bring the pending return forward either: the progress panel
    // stays.
    EXPECT_TRUE(window.progressPanelShown());
}

TEST(MainWindow, StagesShowTheirActivePictureOnlyWhileActive)
{
    app::TMainWindow window;
    jobdata::setStageActive(jobdata::Stage::SavingFile, true);
    EXPECT_TRUE(window.stageActive(jobdata::Stage::SavingFile));
    EXPECT_TRUE(window.stageIdle[3]->isHidden());
    EXPECT_FALSE(window.stageActiveImage[3]->isHidden());
    // Activating one stage leaves the others as they were.
    EXPECT_FALSE(window.stageActive(jobdata::Stage::SortingPieces));
    jobdata::setStageActive(jobdata::Stage::SavingFile, false);
    EXPECT_FALSE(window.stageActive(jobdata::Stage::SavingFile));
    EXPECT_FALSE(window.stageIdle[3]->isHidden());
}

// The command tries to end the program in two ways while it is running, by closing the window and
// by the Quit command. Both requests are put off until runCommand() is done with the handler, and
// together they end the program once.
TEST(MainWindow, ClosingWhileACommandRunsWaitsForTheCommandToEnd)
{
    shelltest::QuitRecorder quits;
    app::TMainWindow window;
    window.show();
    // This and the next flag start at the opposite of what is expected, so the test fails if the
    // handler is not run.
    bool closedDuringCommand = true;
    bool visibleDuringCommand = false;
    std::size_t endsDuringCommand = 0;
    app::setCommandHandler(app::CommandId::SortOneFile, [&] {
        // close() returns false when the window refuses the close event, which is how the
        // postponement shows here.
        closedDuringCommand = window.close();
        app::runCommand(app::CommandId::Quit);
        visibleDuringCommand = window.isVisible();
        endsDuringCommand = quits.statuses.size();
    });
    app::runCommand(app::CommandId::SortOneFile);
    app::setCommandHandler(app::CommandId::SortOneFile, nullptr);

    EXPECT_FALSE(closedDuringCommand);
    EXPECT_TRUE(visibleDuringCommand);
    EXPECT_EQ(endsDuringCommand, 0u);
    EXPECT_EQ(quits.statuses, std::vector<int>{0}); // ended once, when the command was done
    EXPECT_TRUE(app::programEnding());
}

TEST(MainWindow, ClosingWhenIdleEndsTheProgramAtOnce)
{
    shelltest::QuitRecorder quits;
    app::TMainWindow window;
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(quits.statuses, std::vector<int>{0});
}

// Ending the program reaches past the window to the welcome dialog: its startup lists are released
// and its Tag is set to Ending. The second call has to find that done and neither release again
// nor record a second quit status.
TEST(MainWindow, EndApplicationTwiceReleasesTheListsOnceAndMarksTheWelcomeDialog)
{
    shelltest::Installation install;
    shelltest::QuitRecorder quits;
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    app::TMainWindow window;
    app::TWelcomeDlog welcome(job, app::TWelcomeDlog::Splash);
    welcome.startup.firstRoutine(install.binFolder());
    // Without lists created first, the later check that they are gone would prove nothing.
    ASSERT_TRUE(welcome.startup.tablesCreated());

    window.commandAction(app::CommandId::Quit)->trigger();
    app::TMainWindow::EndApplication();

    EXPECT_EQ(quits.statuses, std::vector<int>{0});
    EXPECT_FALSE(welcome.startup.tablesCreated());
    EXPECT_EQ(welcome.Tag, app::TWelcomeDlog::Ending);
    // FormShow() is called directly, as a late request to show the dialog would, and the Ending
    // tag has to keep it hidden.
    welcome.FormShow();
    EXPECT_FALSE(welcome.isVisible()); // nothing shows it again
}

TEST(MainWindow, EndApplicationAfterAFailedStartHasNoListsToRelease)
{
    shelltest::Installation install;
    shelltest::QuitRecorder quits;
    // With one table file gone before firstRoutine() runs, startup fails and no lists exist.
    // Ending the program then has nothing to release and still has to record exactly one quit
    // status.
    QFile::remove(install.share() + QStringLiteral("secondtables/tdchrt.dat"));
    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    app::TWelcomeDlog welcome(job, app::TWelcomeDlog::Splash);
    welcome.startup.firstRoutine(install.binFolder());
    ASSERT_TRUE(welcome.startup.startupFailed);
    EXPECT_FALSE(welcome.startup.tablesCreated());
    app::EndApplication();
    app::EndApplication();
    EXPECT_EQ(quits.statuses, std::vector<int>{0});
}

TEST(MainWindow, AFailingCommandIsReportedAndLeavesTheMenusEnabled)
{
    testsupport::TempHome home;
    ShortTimings timings;
    app::TMainWindow window;
    // Throws after dimming the menus and showing the progress panel, without reaching
    // commandFinished(), so the clean-up has to come from runCommand().
    app::setCommandHandler(app::CommandId::SortOneFile, [&] {
        jobdata::dimMainMenu();
        jobdata::showProgressPanel();
        throw platform::FileError(QStringLiteral("Cannot write /lists/out.txt"));
    });
    // True means that the command was run, not that it succeeded: the exception is caught inside
    // and its text becomes the one prompt checked below.
    EXPECT_TRUE(app::runCommand(app::CommandId::SortOneFile));
    app::setCommandHandler(app::CommandId::SortOneFile, nullptr);
    EXPECT_EQ(home.prompts().texts(), QStringList{QStringLiteral("Cannot write /lists/out.txt")});
    EXPECT_TRUE(window.menusEnabled());
    EXPECT_FALSE(app::commandRunning());
    // The menus are back at once, but the start panel returns on a timer, hence the wait.
    EXPECT_TRUE(processUntil([&] { return !window.progressPanelShown(); }));
}

TEST(MainWindow, TheCartonStartsTheWizardAndTheHelpPictureOpensTheWebHelp)
{
    app::TMainWindow window;
    int wizards = 0;
    QList<QUrl> opened;
    // Records the address instead of opening a browser. Like the command handler it refers to a
    // local variable, so both are reset before the test ends.
    platform::setUrlOpener([&](const QUrl& url) { opened.append(url); });
    app::setCommandHandler(app::CommandId::PrepWizard, [&] { ++wizards; });
    for (QLabel* picture : {window.cartonImage, window.helpImage}) {
        // A click is a press and a release at the same point, both sent by hand. sendEvent()
        // delivers them before it returns, so the counts can be checked without running the event
        // loop.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(picture, &press);
        QApplication::sendEvent(picture, &release);
    }
    app::setCommandHandler(app::CommandId::PrepWizard, nullptr);
    platform::setUrlOpener(nullptr);
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.zelmoro.example.com/help/"))});
}

TEST(MainWindow, LooksAsDesigned)
{
    ShortTimings timings;
    app::TMainWindow window;
    window.show();
    QApplication::processEvents();
    const QImage start = window.centralWidget()->grab().toImage();
    // A grabbed image is measured in device pixels: on a screen with ratio 2 it is 1950 by 1260.
    ASSERT_EQ(start.size(), QSize(975, 630) * start.devicePixelRatio());
    // The window's colour around the panels, and the carton drawn in its panel.
    EXPECT_EQ(QColor(start.pixel(8, 620)), QColor(0x0F, 0x5A, 0x72));
    // The picture sits inside a panel, so the point is converted to the coordinates of the central
    // widget, which is what was grabbed.
    const QPoint cartonCentre = window.cartonImage->mapTo(window.centralWidget(), QPoint(110, 140));
    EXPECT_NE(QColor(start.pixel(cartonCentre)), QColor(0xF4, 0xF8, 0xF9));

    window.showProgressPanel();
    window.setMessageLine(app::noMessageServiceText(), false);
    window.setPreparingText(QStringLiteral("Preparing your mailing ..."));
    for (const char* line : {"Reading clients.xlsx", "1250 records read", "Building 5-Digit Sacks machinable",
                             "Building 3-Digit Sacks machinable"})
        jobdata::addStatusLine(QString::fromLatin1(line));
    window.setStageActive(jobdata::Stage::ReadingFile, false);
    window.setStageActive(jobdata::Stage::SortingPieces, true);
    window.Envelope(3);
    const QImage progress = window.centralWidget()->grab().toImage();
    // The whole message line fits above the panels.
    EXPECT_LE(window.Subheading->heightForWidth(window.Subheading->width()), window.Subheading->height());
    EXPECT_LE(window.Subheading->geometry().bottom(), window.Panel3->geometry().top());

    jobdata::Mailing mailing;
    jobdata::Context context;
    app::JobDriver job{mailing, context};
    app::TWelcomeDlog about(job, app::TWelcomeDlog::About);
    about.FormShow();
    const QImage aboutImage = about.grab().toImage();
    EXPECT_EQ(aboutImage.size(), QSize(500, 268) * aboutImage.devicePixelRatio());
    // The pictures are written just when this variable names a folder; in an ordinary run the test
    // leaves no files.
    const QString folder = qEnvironmentVariable("ZELMORO_SCREENSHOTS");
    if (!folder.isEmpty()) {
        start.save(folder + QStringLiteral("/mainwindow-start.png"));
        progress.save(folder + QStringLiteral("/mainwindow-progress.png"));
        aboutImage.save(folder + QStringLiteral("/about.png"));
        window.grab().save(folder + QStringLiteral("/mainwindow-whole.png"));
    }
    EXPECT_NE(start, progress);
}

// A command that leaves by a way of its own (a warning and return, as the list check does on a
// dBase table whose records are all deleted) still gives the menus and the start panel back.
TEST(MainWindow, EveryWayOutOfACommandGivesTheMenusAndTheStartPanelBack)
{
    ShortTimings timings;
    testsupport::TempHome home;
    app::TMainWindow window;
    // Neither of the two handlers calls commandFinished(), so what is restored below is restored
    // by runCommand() and the timer it leaves running.
    const auto leaveEarly = [] {
        jobdata::dimMainMenu();
        jobdata::showProgressPanel();
        platform::warning(QStringLiteral("Sorry, there were no records found."));
    };
    const auto leaveWithPanelHidden = [] { jobdata::dimMainMenu(); };
    // The two lambdas have different types, so each is wrapped in CommandHandler to share one
    // list. The second does not show the progress panel, which covers the case where there is no
    // panel to take away.
    for (const app::CommandHandler& handler : {app::CommandHandler(leaveEarly), app::CommandHandler(leaveWithPanelHidden)}) {
        app::setCommandHandler(app::CommandId::ErrorCheckWOSorting, handler);
        ASSERT_TRUE(app::runCommand(app::CommandId::ErrorCheckWOSorting));
        ASSERT_TRUE(processUntil([&] { return window.menusEnabled() && !window.progressPanelShown(); }))
            << "menus enabled: " << window.menusEnabled() << ", progress panel: " << window.progressPanelShown();
        EXPECT_FALSE(window.Panel1->isHidden());
    }
    app::setCommandHandler(app::CommandId::ErrorCheckWOSorting, nullptr);
}

// The menus answer as soon as a command has ended, while its progress panel still waits to give
// way to the start panel; a command started meanwhile keeps the panel and the menus dimmed.
TEST(MainWindow, TheMenusWorkAsSoonAsACommandEndsWhileItsPanelStillShows)
{
    ShortTimings timings;
    // Keeps the return to the start panel pending for the whole first half of the test.
    platform::timings().returnToStartMs = 60000;
    app::TMainWindow window;
    const auto finishedJob = [] {
        jobdata::dimMainMenu();
        jobdata::showProgressPanel();
        jobdata::addStatusLine(QStringLiteral("Finished"));
        jobdata::commandFinished();
    };
    app::setCommandHandler(app::CommandId::SortOneFile, finishedJob);
    window.commandAction(app::CommandId::SortOneFile)->trigger();
    EXPECT_TRUE(window.menusEnabled());
    EXPECT_TRUE(window.progressPanelShown());
    EXPECT_TRUE(window.returnToStartPending());
    for (QMenu* menu : window.mainMenus)
        EXPECT_TRUE(menu->menuAction()->isEnabled()) << menu->title().toStdString();

    // The next click is not lost: the next command runs. A command that shows the progress panel
    // keeps it; one that only dims the menus (a settings window) keeps them dimmed while the last
    // command's panel gives way to the start panel.
    bool pendingDuringNext = true;
    // Showing the progress panel has to cancel the return left pending by the last command;
    // otherwise that timer would take the panel away from the command now running.
    app::setCommandHandler(app::CommandId::ErrorCheckWOSorting, [&] {
        jobdata::dimMainMenu();
        jobdata::showProgressPanel();
        pendingDuringNext = window.returnToStartPending();
    });
    window.commandAction(app::CommandId::ErrorCheckWOSorting)->trigger();
    EXPECT_FALSE(pendingDuringNext);
    EXPECT_TRUE(window.menusEnabled());

    // Now the return has to come due while the next command is still running. The value is changed
    // before the trigger, because commandFinished() starts the wait.
    platform::timings().returnToStartMs = 20;
    window.commandAction(app::CommandId::SortOneFile)->trigger();
    ASSERT_TRUE(window.returnToStartPending());
    bool enabledDuringNext = true;
    bool startPanelCame = false;
    app::setCommandHandler(app::CommandId::MailType, [&] {
        jobdata::dimMainMenu();
        // Runs the event loop inside the handler, so the old timer fires while this command still
        // counts as running.
        startPanelCame = processUntil([&] { return !window.progressPanelShown(); });
        enabledDuringNext = window.menusEnabled();
    });
    window.commandAction(app::CommandId::MailType)->trigger();
    for (app::CommandId id : {app::CommandId::ErrorCheckWOSorting, app::CommandId::SortOneFile, app::CommandId::MailType})
        app::setCommandHandler(id, nullptr);
    EXPECT_TRUE(startPanelCame);
    // The return to the start panel normally leaves the menus enabled, but here it must not, since
    // the running command dimmed them. They come back when that command ends, as the next check
    // shows.
    EXPECT_FALSE(enabledDuringNext);
    EXPECT_TRUE(window.menusEnabled());
}

// The menus open from the keyboard: Alt and the underlined letter of each, and F10 for the first;
// a dimmed menu bar does not open.
TEST(MainWindow, AltAndALetterOrF10OpenTheMenus)
{
    app::TMainWindow window;
    window.show();
    // Qt gives menu shortcuts to the active window, so keys sent earlier could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::size_t menu;
    };
    // The letters are those after the ampersand in the menu titles, and the last number is the
    // index in mainMenus. F10 has no letter and opens the first menu.
    const Case cases[] = {
        {Qt::Key_Z, Qt::AltModifier, 0}, {Qt::Key_F, Qt::AltModifier, 1}, {Qt::Key_P, Qt::AltModifier, 2},
        {Qt::Key_S, Qt::AltModifier, 3}, {Qt::Key_O, Qt::AltModifier, 4}, {Qt::Key_H, Qt::AltModifier, 5},
        {Qt::Key_F10, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        const QString title = window.mainMenus[c.menu]->title();
        SCOPED_TRACE(title.toStdString());
        QTest::keyClick(&window, c.key, c.modifiers);
        EXPECT_TRUE(processUntil([&] { return QApplication::activePopupWidget() == window.mainMenus[c.menu]; }));
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Has to succeed before the next key: an open menu takes the keyboard, so the following
        // shortcut would go to it instead of the window.
        ASSERT_TRUE(processUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
    window.dimMainMenu();
    QTest::keyClick(&window, Qt::Key_F10);
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    // Gives a menu the chance to open, so that finding none afterwards means the keys were ignored
    // and not merely still waiting.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    window.undimMainMenu();
}
