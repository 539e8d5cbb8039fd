/*
 * Builds the program's main window and shows on it how far a running command has got. Menu items,
 * the carton and the help picture all lead to runCommand. A start panel and a progress panel share
 * one rectangle: showProgressPanel swaps the second in, Envelope and setStageActive animate it
 * while the command works, and commandFinished starts a delay after which envelopetimerTimer
 * brings the start panel back. One timer and the animationState text are shared by these steps, so
 * the state, the interval and the running timer have to be changed together.
 */
#include "app/mainwindow.h"

#include "app/envelope.h"
#include "app/shell.h"
#include "app/startup.h"
#include "app/welcome.h"
#include "forms/forms.h"
#include "forms/widgets.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>

namespace app {

namespace {

using forms::accent;
using forms::darkText;
using forms::panel;
using forms::panelColour;
using forms::pictureLabel;
using forms::robotoFont;
using forms::textLabel;

const QColor stripColour(0x0B, 0x4A, 0x5E);

} // namespace

// The order matters: the content exists before the menus, and the menus exist before
// refreshCommandItems, which walks the actions they created. The window is not placed on the
// screen here; that waits for its first show.
TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setMainWindow(this);
    // No window of the program lets Alt+letter type into its fields (the upload login among them).
    forms::keepAltKeysOutOfFields();
    setWindowTitle(jobdata::programTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* container = new QWidget(this);
    container->setFixedSize(clientWidth, clientHeight);
    forms::fillBackground(container, forms::windowColour);

    // The strip takes x 964 to 974. The panels end at x 950 and the help picture at 949, so
    // nothing clickable lies under it.
    outerScrollBarRect = forms::makeScrollBarRect(container);
    outerScrollBarRect->setGeometry(964, 0, 11, clientHeight);

    VertScrollBox1 = forms::makeScrollBox(container);
    VertScrollBox1->setGeometry(0, 0, clientWidth, clientHeight);
    auto* content = new QWidget;
    content->setFixedSize(clientWidth, clientHeight);
    content->setAutoFillBackground(false);
    buildContent(content);
    VertScrollBox1->setWidget(content);

    setCentralWidget(container);
    buildMenus();
    // The window takes the size its layout asks for and the user cannot drag it; a change of the
    // container's size therefore changes the window too.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Only the idle state and the frame interval are set; the timer itself is started by
    // commandFinished.
    animationState = QStringLiteral("envelope");
    envelopetimer.setInterval(platform::timings().animationFrameMs);
    connect(&envelopetimer, &QTimer::timeout, this, &TMainWindow::envelopetimerTimer);

    jobdata::setProgressDisplay(this);
    installCommands();
    // Each item is enabled or greyed by whether its command has a handler now. A handler installed
    // later needs another refresh before its item can be clicked.
    refreshCommandItems();
    FormCreate();
}

// Both registrations are cleared only while they still name this window, so that destroying it
// leaves the registration of another window in place.
TMainWindow::~TMainWindow()
{
    if (jobdata::progressDisplay() == this)
        jobdata::setProgressDisplay(nullptr);
    if (mainWindow() == this)
        setMainWindow(nullptr);
}

void TMainWindow::buildContent(QWidget* content)
{
    // Positions are pixels inside the fixed-size content widget. There is no layout to move
    // neighbours, so a control made larger has to be checked against those beside and below it by
    // hand.
    mailboxesImage = pictureLabel(content, QStringLiteral("mailboxes"), QRect(24, 14, 120, 110));
    Heading = textLabel(content, QStringLiteral("Welcome to Zelmoro!"), QRect(164, 12, 540, 42),
                        robotoFont(24, true), Qt::white);
    // Room for the longest message: the three paragraphs shown when the server cannot be reached.
    Subheading = textLabel(content, QStringLiteral("Checking the Zelmoro server for any messages..."),
                           QRect(166, 54, 780, 116), robotoFont(9), Qt::white, true);
    bannerImage = pictureLabel(content, QStringLiteral("banner"), QRect(785, 4, 170, 51));

    // The start panel.
    Panel1 = panel(content, QStringLiteral("Panel1"), QRect(24, 172, 927, 272), panelColour);
    cartonImage = pictureLabel(Panel1, QStringLiteral("carton"), QRect(40, 36, 220, 200));
    cartonImage->setCursor(Qt::PointingHandCursor);
    cartonImage->setToolTip(QStringLiteral("Preparation Wizard"));
    // A label sends no clicked signal. The filter passes the picture's mouse events to
    // eventFilter, which starts the wizard; the help picture works the same way.
    cartonImage->installEventFilter(this);
    textLabel(Panel1, QStringLiteral("Prepare Your Mailing"), QRect(300, 44, 600, 40), robotoFont(22, true),
              darkText);
    textLabel(Panel1, QStringLiteral("Click the carton to start."), QRect(300, 94, 600, 28),
              robotoFont(14, true), accent);
    textLabel(Panel1,
              QStringLiteral("Zelmoro will ask for the information it needs, and accurately prepare your "
                             "shipment for USPS."),
              QRect(300, 134, 560, 50), robotoFont(12), darkText, true);
    textLabel(Panel1, QStringLiteral("Or, choose another option from the menus above."), QRect(300, 196, 600, 28),
              robotoFont(12), darkText);

    // The progress panel, in the same place, hidden until a command runs.
    Panel3 = panel(content, QStringLiteral("Panel3"), QRect(24, 172, 927, 272), panelColour);
    preparingLabel = textLabel(Panel3, QString(), QRect(30, 14, 700, 30), robotoFont(16, true), darkText);
    // The text ends at x 730, left of the envelope canvas at 764, and at y 262 within a panel 272
    // high, so a status text has 214 pixels of height for all its lines.
    progressLabel = textLabel(Panel3, QString(), QRect(30, 48, 700, 214), robotoFont(10), darkText);
    envelopeCanvas = new QLabel(Panel3);
    envelopeCanvas->setGeometry(764, 66, envelopeCanvasWidth, envelopeCanvasHeight);
    Panel3->hide();

    // The stage strip.
    Panel2 = panel(content, QStringLiteral("Panel2"), QRect(24, 456, 866, 160), stripColour);
    // The position in this array is the stage's number: setStageActive uses the value of
    // jobdata::Stage as the index. The captions, forms::stageNames() and that enum must keep the
    // same order.
    static const char* const captions[6] = {"Reading File",  "Sorting Pieces",  "Printing Reports",
                                            "Saving File",   "Printing Labels", "Sending File"};
    for (int i = 0; i < 6; ++i) {
        // Six columns 143 apart: x runs 8, 151, 294, 437, 580, 723. The last caption ends at 723 +
        // 142 = 865, just inside the strip's width of 866. A picture 110 wide is centred over its
        // caption by (142 - 110) / 2 = 16.
        const int x = 8 + i * 143;
        const QString name = QStringLiteral("stage-") + forms::stageNames().at(i);
        stageIdle[i] = pictureLabel(Panel2, name + QStringLiteral("-idle"), QRect(x + 16, 14, 110, 90));
        // The active picture lies exactly over the idle one and starts hidden; setStageActive
        // shows one of the pair and hides the other.
        stageActiveImage[i] = pictureLabel(Panel2, name + QStringLiteral("-active"), QRect(x + 16, 14, 110, 90));
        stageActiveImage[i]->hide();
        stageCaption[i] = textLabel(Panel2, QString::fromLatin1(captions[i]), QRect(x, 112, 142, 26),
                                    robotoFont(11, true), Qt::white);
        stageCaption[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }

    helpImage = pictureLabel(content, QStringLiteral("help"), QRect(906, 568, 44, 44));
    helpImage->setCursor(Qt::PointingHandCursor);
    helpImage->setToolTip(QStringLiteral("Help"));
    helpImage->installEventFilter(this);

    // The image is kept as a member because Envelope draws each frame into it; the label gets a
    // fresh pixmap made from it every time.
    envelopeImage = newEnvelopeImage();
    envelopeCanvas->setPixmap(QPixmap::fromImage(envelopeImage));
}

// The action is returned so that the caller can add a shortcut or menu role. m_actions holds one
// action for an id: adding the same id to a second menu would replace the first there, and
// refreshCommandItems would no longer reach it.
QAction* TMainWindow::addCommand(QMenu* menu, const QString& caption, CommandId id)
{
    QAction* action = menu->addAction(caption);
    connect(action, &QAction::triggered, this, [id] { runCommand(id); });
    m_actions[id] = action;
    return action;
}

void TMainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(true);

    QMenu* zelmoro = bar->addMenu(QStringLiteral("&Zelmoro"));
    // Menu roles matter on macOS, where Qt moves About, Quit and Preferences items to the
    // application menu, going by their text if no role is set. NoRole keeps an item in the menu it
    // was added to.
    addCommand(zelmoro, QStringLiteral("About Zelmoro"), CommandId::About)->setMenuRole(QAction::AboutRole);
    addCommand(zelmoro, QStringLiteral("Credits"), CommandId::Credits)->setMenuRole(QAction::NoRole);
    QAction* quit = addCommand(zelmoro, QStringLiteral("Quit Zelmoro"), CommandId::Quit);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    addCommand(file, QStringLiteral("Print Postage Statement"), CommandId::PrintPostageStatement);
    addCommand(file, QStringLiteral("Print Mail Preparation Instructions"), CommandId::PrintInstructions);
    // Kept in a member because updateQualificationCaption rewrites its text when the mail class
    // calls for it.
    PrintQualificationReport1 =
        addCommand(file, QStringLiteral("Print Price Qualification Report"), CommandId::PrintQualificationReport);
    addCommand(file, QStringLiteral("Print Tray/Sack Tags"), CommandId::PrintTags);
    addCommand(file, QStringLiteral("Print Shipping Labels"), CommandId::PrintLabels);
    file->addSeparator();
    addCommand(file, QStringLiteral("Print Sample Label"), CommandId::PrintSampleLabel);
    file->addSeparator();
    addCommand(file, QStringLiteral("Page Setup"), CommandId::PageSetup);
    file->addSeparator();
    addCommand(file, QStringLiteral("Upload Tracking File to USPS"), CommandId::SendSSFFile);
    file->addSeparator();
    addCommand(file, QStringLiteral("Backup Zelmoro Settings"), CommandId::BackupSettings);
    addCommand(file, QStringLiteral("Restore Settings from Backup"), CommandId::RestoreSettings);

    QMenu* prepare = bar->addMenu(QStringLiteral("&Prepare Your Mailing"));
    addCommand(prepare, QStringLiteral("Preparation Wizard"), CommandId::PrepWizard);
    prepare->addSeparator();
    addCommand(prepare, QStringLiteral("Prepare Mailing But Skip Setup Screens"), CommandId::SortOneFile);
    addCommand(prepare, QStringLiteral("Check Your List for Errors"), CommandId::ErrorCheckWOSorting);
    prepare->addSeparator();
    addCommand(prepare, QStringLiteral("Create USPS Test Labels"), CommandId::USPSTest);

    QMenu* settings = bar->addMenu(QStringLiteral("&Settings"));
    addCommand(settings, QStringLiteral("Mailing Categories"), CommandId::MailType);
    addCommand(settings, QStringLiteral("Mailer and Post Office"), CommandId::MailerInformation);
    addCommand(settings, QStringLiteral("Extra Mailing Services"), CommandId::ExtraServices);
    addCommand(settings, QStringLiteral("Move Update Methods"), CommandId::MoveUpdate);
    addCommand(settings, QStringLiteral("Statement Information"), CommandId::StatementInfo);
    addCommand(settings, QStringLiteral("Preferences"), CommandId::Preferences)->setMenuRole(QAction::NoRole);

    // The underlined letter is O because P already opens Prepare Your Mailing; each top menu needs
    // a letter of its own for Alt to open it directly.
    QMenu* prices = bar->addMenu(QStringLiteral("P&ostage Prices"));
    addCommand(prices, QStringLiteral("Marketing Mail"), CommandId::MarketingRates);
    addCommand(prices, QStringLiteral("First Class Presort"), CommandId::FirstClassRates);
    addCommand(prices, QStringLiteral("Bound Printed Matter"), CommandId::BoundPrintedMatterRates);
    addCommand(prices, QStringLiteral("Parcel Select Lightweight"), CommandId::ParcelSelectLightweightRates);
    addCommand(prices, QStringLiteral("Extra Parcel Services"), CommandId::ExtraServicesPrices);
    addCommand(prices, QStringLiteral("Complete USPS Price List (Web)"), CommandId::CompletePriceList);

    QMenu* help = bar->addMenu(QStringLiteral("Instructions/&Help"));
    addCommand(help, QStringLiteral("User Guide"), CommandId::Contents);
    QMenu* steps = help->addMenu(QStringLiteral("Step-by-Step"));
    addCommand(steps, QStringLiteral("For Comma-sep, Tab-sep (.csv, .txt, .tab)"), CommandId::ForAscii);
    addCommand(steps, QStringLiteral("For dBase Files (.dbf)"), CommandId::FordBaseUsers);
    addCommand(steps, QStringLiteral("For Excel Files (.xls, .xlsx)"), CommandId::ForExcelFiles);
    addCommand(steps, QStringLiteral("For Filemaker Pro Files"), CommandId::ForFilemakerProUsers);
    addCommand(help, QStringLiteral("Applying for USPS Approval"), CommandId::Approval);
    addCommand(help, QStringLiteral("Bulkmail 101"), CommandId::Bulkmail101);
    addCommand(help, QStringLiteral("Ask a Question"), CommandId::Askaquestion);
    help->addSeparator();
    QMenu* lists = help->addMenu(QStringLiteral("Print Postal Sorting Lists"));
    addCommand(lists, QStringLiteral("3-Digit Areas"), CommandId::ThreeDigitSacks);
    addCommand(lists, QStringLiteral("3-Digit Scheme Trays"), CommandId::SchemeSacks);
    addCommand(lists, QStringLiteral("SCFs"), CommandId::SCFSacks);
    addCommand(lists, QStringLiteral("ADCs - Marketing Mail"), CommandId::ADCSacks);
    addCommand(lists, QStringLiteral("Mixed ADCs"), CommandId::MixedADCs);
    addCommand(lists, QStringLiteral("NDCs"), CommandId::NDCs);
    addCommand(lists, QStringLiteral("ASF1s"), CommandId::ASF1s);
    addCommand(lists, QStringLiteral("Zones - Bound Printed Matter"), CommandId::PeriodicalZones);

    // Only the top menus are listed, as their submenus cannot be reached once these are dimmed.
    // Zelmoro must stay first: the F10 shortcut opens element 0.
    mainMenus = {zelmoro, file, prepare, settings, prices, help};

    // Alt and a menu's underlined letter open it; F10 opens the first menu, from which the arrow
    // keys reach the others.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        // While dimMainMenu has the menus disabled, F10 does nothing.
        QAction* first = mainMenus[0]->menuAction();
        if (first->isEnabled())
            menuBar()->setActiveAction(first);
    });
}

// This sets the single items, whereas dimMainMenu and undimMainMenu set the top menus. Undimming
// therefore never enables an item whose command has no handler.
void TMainWindow::refreshCommandItems()
{
    for (const auto& [id, action] : m_actions)
        action->setEnabled(hasCommandHandler(id));
}

// Null for a command without a menu item, such as HelpImage, which is run from the picture alone;
// callers have to test the result.
QAction* TMainWindow::commandAction(CommandId id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// Class "3" names the zone reports in the caption as well; any other text, an empty one included,
// gives the plain caption. The caption does not follow the settings by itself, so this has to be
// called after they change.
void TMainWindow::updateQualificationCaption(const jobdata::Settings& settings)
{
    if (PrintQualificationReport1)
        PrintQualificationReport1->setText(jobdata::mailtype::mailClass.text(settings) == u"3"
                                               ? QStringLiteral("Print Qualification and Zone Reports")
                                               : QStringLiteral("Print Price Qualification Report"));
}

void TMainWindow::FormCreate()
{
    envelopeCanvas->setFixedSize(envelopeCanvasWidth, envelopeCanvasHeight);
}

void TMainWindow::placeOnScreen()
{
    // Centred across the screen, 20 points from its top; scrolling only on a screen too low for it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Fitting comes first because it can change the height, adjustSize then makes the window
        // follow, and only after that is the frame's width right for centring.
        fitToWorkArea(area.height());
        adjustSize();
        // On an area 1440 wide a frame of 980 lands (1440 - 980) / 2 = 230 from the left edge. A
        // frame wider than the area would give a negative offset; the zero keeps its left side on
        // the screen.
        move(area.left() + std::max(0, (area.width() - frameGeometry().width()) / 2), area.top() + 20);
    }
}

void TMainWindow::fitToWorkArea(int workAreaHeight)
{
    // The menu bar stands above the content; the bar shows only when there is something to scroll.
    forms::fitToWorkArea({centralWidget(), VertScrollBox1, outerScrollBarRect, clientWidth, clientHeight,
                          menuBar()->sizeHint().height(), Qt::ScrollBarAsNeeded},
                         workAreaHeight);
}

void TMainWindow::showEvent(QShowEvent* event)
{
    // Placed when first shown, not when made: measuring the menu bar loads the fonts, which a window
    // that is never shown (an unattended run) does not need.
    if (!placed) {
        // Set once, so a window that is hidden and shown again stays where the user moved it.
        // FormShow, by contrast, runs at every show.
        placed = true;
        placeOnScreen();
    }
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainWindow::FormShow()
{
    animationState = QStringLiteral("envelope");
    // The banner covers rows 4 to 54 and Subheading begins at row 54, so the two overlap by a row;
    // raising the banner keeps it on top.
    bannerImage->raise();
}

// ---- progress ----

QString TMainWindow::statusText() const
{
    return m_statusText;
}

void TMainWindow::setStatusText(const QString& text)
{
    // The text is stored as given and only the label gets the display form, so statusText()
    // returns exactly what was set.
    m_statusText = text;
    progressLabel->setText(platform::displayText(text));
}

void TMainWindow::setPreparingText(const QString& text)
{
    preparingLabel->setText(text);
}

void TMainWindow::showProgressPanel()
{
    // A command that starts while the last one's panel waits to go keeps the panel for its own.
    if (returnToStartPending()) {
        // Without the stop, the pending timeout would hide the progress panel and clear the status
        // text in the middle of the new command.
        envelopetimer.stop();
        animationState = QStringLiteral("envelope");
        envelopetimer.setInterval(platform::timings().animationFrameMs);
    }
    Panel1->hide();
    Panel3->show();
}

bool TMainWindow::progressPanelShown() const
{
    // isHidden() tells the panel's own state. isVisible() would also be false whenever the main
    // window itself is not shown, as in an offscreen run.
    return !Panel3->isHidden();
}

bool TMainWindow::returnToStartPending() const
{
    // Both conditions are needed: the timer may run in the envelope state, where its tick does not
    // bring the start panel back.
    return animationState == u"progress" && envelopetimer.isActive();
}

QString TMainWindow::linesScroll(const QString& text, int limit)
{
    return jobdata::linesScroll(text, limit);
}

// Shows one frame and returns after the wait. The pixmap is set before the wait because the label
// is repainted by the events handled during it. Those events can also call other methods of this
// window, closeEvent for one, before this call returns.
void TMainWindow::Envelope(int frame)
{
    drawEnvelopeFrame(envelopeImage, frame);
    envelopeCanvas->setPixmap(QPixmap::fromImage(envelopeImage));
    // The wait has a timer of its own: it ends after one frame whatever the state of the timer
    // that brings the start panel back.
    // Nobody watches an unattended run or a window on the offscreen platform: the frame is drawn
    // and what waits in the event queue is handled, without waiting out the animation's pacing.
    const bool watched = !platform::runIsUnattended() && QGuiApplication::platformName() != u"offscreen";
    envelopeFlag = false;
    forms::waitMs(watched ? platform::timings().animationFrameMs : 0, forms::UserInput::Answered);
    envelopeFlag = true;
}

void TMainWindow::dimMainMenu()
{
    for (QMenu* menu : mainMenus)
        menu->menuAction()->setEnabled(false);
}

void TMainWindow::undimMainMenu()
{
    for (QMenu* menu : mainMenus)
        menu->menuAction()->setEnabled(true);
}

// True only when every top menu is enabled; a single dimmed one makes it false.
bool TMainWindow::menusEnabled() const
{
    for (QMenu* menu : mainMenus) {
        if (!menu->menuAction()->isEnabled())
            return false;
    }
    return true;
}

void TMainWindow::setStageActive(jobdata::Stage stage, bool active)
{
    // The conversion to an unsigned index lets one comparison catch both ends: a negative value
    // becomes a huge one and is ignored like a stage past the last picture. Index 1, for example,
    // lights Sorting Pieces.
    const auto i = static_cast<std::size_t>(stage);
    if (i >= stageIdle.size())
        return;
    stageActiveImage[i]->setVisible(active);
    stageIdle[i]->setVisible(!active);
}

bool TMainWindow::stageActive(jobdata::Stage stage) const
{
    const auto i = static_cast<std::size_t>(stage);
    return i < stageIdle.size() && !stageActiveImage[i]->isHidden();
}

// The progress panel stays up for returnToStartMs with its last status text. Calling this again
// within that time starts the delay afresh, and showProgressPanel cancels it.
void TMainWindow::commandFinished()
{
    animationState = QStringLiteral("progress");
    envelopetimer.setInterval(platform::timings().returnToStartMs);
    envelopetimer.start();
}

// The tick's meaning depends on animationState: in the envelope state it only raises envelopeFlag
// and the timer goes on; otherwise it is the end of the delay after a command, and the start panel
// returns.
void TMainWindow::envelopetimerTimer()
{
    if (animationState == u"envelope") {
        envelopeFlag = true;
        return;
    }
    // A QTimer repeats unless stopped; this makes the return to the start panel happen once for
    // each finished command.
    envelopetimer.stop();
    Panel1->show();
    Panel3->hide();
    setStatusText(QString());
    // The menus came back when the command ended; a command running now keeps them dimmed.
    if (!commandRunning())
        undimMainMenu();
    animationState = QStringLiteral("envelope");
    envelopetimer.setInterval(platform::timings().animationFrameMs);
}

// ---- the message line ----

void TMainWindow::setMessageLine(const QString& text, bool red)
{
    // The colour is set on every call, so an ordinary message after a red one turns white again.
    forms::setTextColour(Subheading, red ? forms::warningRed : QColor(Qt::white));
    Subheading->setText(platform::displayText(text));
}

void TMainWindow::blinkMessageLine()
{
    forms::blink(Subheading, forms::UserInput::Answered);
}

// ---- ending ----

void TMainWindow::EndApplication()
{
    // The app:: prefix is required: without it the name would find this method and call itself
    // without end.
    app::EndApplication();
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // Tested first, so that a close arriving while the program is already ending is accepted
    // without starting EndApplication a second time.
    if (programEnding()) {
        event->accept();
        return;
    }
    if (commandRunning()) {
        // Closing under a running command would pull its data away: the program ends once the
        // command is done.
        event->ignore();
        // The ignored event leaves the window open, and the wish to quit is kept until the running
        // command is done, so the user need not close again.
        endWhenCommandsFinish();
        return;
    }
    event->accept();
    EndApplication();
}

// ---- pictures that act as buttons ----

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only a mouse event may be read as QMouseEvent. The
    // click counts on release of the left button; returning true ends the event there, and
    // everything else goes on to QMainWindow.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == cartonImage) {
            runCommand(CommandId::PrepWizard);
            return true;
        }
        if (watched == helpImage) {
            helpImageClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::helpImageClick()
{
    runCommand(CommandId::HelpImage);
}

// Shows the existing welcome dialog as the About box. Nothing happens when there is no such dialog
// or when it is already in its Ending role, which must not be overwritten. Tag is set before
// FormShow so that the dialog is shown with the new role in place.
void TMainWindow::About2Click()
{
    if (TWelcomeDlog* welcome = welcomeDialog()) {
        if (welcome->Tag == TWelcomeDlog::Ending)
            return;
        welcome->Tag = TWelcomeDlog::About;
        welcome->FormShow();
    }
}

} // namespace app
