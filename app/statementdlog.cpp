/*
 * Shows and edits the postage statement for one of three forms, as edits laid over a drawn picture
 * of the form page. loadFields takes a snapshot of the statement list and fills the edits, and
 * SetUp then fits the visible fields to the marked boxes. Clicks on boxes reach boxClick through
 * an event filter, and those that change the postage or affixed choice run SetUp again.
 * writeFields carries the edits back into the settings, and done puts the snapshot back unless
 * m_saved is set. StatementInformationCaller picks the dialog from the mail class.
 */
#include "app/statementdlog.h"

#include "app/custselectdlog.h"
#include "app/mainwindow.h"
#include "app/keptwindow.h"
#include "app/shell.h"
#include "forms/widgets.h"
#include "jobdata/runstate.h"
#include "jobdata/settingslines.h"
#include "jobdata/statementfile.h"
#include "platform/platform.h"
#include "statements/facsimile.h"
#include "statements/setups.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace app {

namespace {

using statements::FieldSpec;
using statements::FieldStyle;
using statements::StatementForm;

// The first three colours serve both the field backgrounds and the legend in the side panel, so a
// change here keeps the two in step.
const QColor requiredColour(0xFF, 0xC0, 0xC0);
const QColor optionalColour(0xA6, 0xCA, 0xF0);
const QColor programColour(0xC0, 0x90, 0xFF);
const QColor midnightBlue(0x19, 0x19, 0x70);

// The background is put into the style sheet as text, so it may be a colour name such as
// transparent or the form QColor::name gives: requiredColour becomes #ffc0c0.
QString styleOf(const QString& background)
{
    return QStringLiteral("QLineEdit { background-color: %1; border: none; padding: 0px; margin: 0px; color: black; }")
        .arg(background);
}

QString styleOf(FieldStyle style)
{
    switch (style) {
    case FieldStyle::Required: return styleOf(requiredColour.name());
    case FieldStyle::Optional: return styleOf(optionalColour.name());
    case FieldStyle::Program: return styleOf(programColour.name());
    // A plain field leaves the switch and gets the transparent background, so the page picture
    // shows through it.
    case FieldStyle::Plain: break;
    }
    return styleOf(QStringLiteral("transparent"));
}

// How a field looks while it blinks: no colour of its own.
const QString blinkStyle = QStringLiteral("QLineEdit { background-color: white; border: none; padding: 0px; }");

// The characters and length an edit takes.
struct Limit {
    const char* field;
    const char* allowed;
    // The constructor passes 0 for a field without a row here too, so 0 stands for no length of
    // its own.
    int maxLength;
};
// Rows are matched to form fields by exact name. The 10 of mailing_date fits a two-digit month and
// day, a four-digit year and two separators: 2 + 1 + 2 + 1 + 4.
constexpr Limit limits[] = {
    {"mailing_date", "1234567890/-", 10}, {"cass_month", "1234567890", 2}, {"cass_day", "1234567890", 2},
    {"cass_year", "1234567890", 4},       {"stats_month", "1234567890", 2}, {"stats_day", "1234567890", 2},
    {"stats_year", "1234567890", 4},      {"affixed_per", "1234567890.", 0}, {"incentive_amt", "1234567890.", 0},
    {"fee_amt", "1234567890.", 0},        {"sample_percent", "1234567890.", 0},
};

// The boxes of which exactly one is marked, by form.
QStringList postageBoxes(StatementForm form)
{
    // The empty list for PS3605 matters to boxClick: no name is found in it, so that form has no
    // postage group to switch.
    switch (form) {
    case StatementForm::PS3602:
        return {QStringLiteral("postage_imprint"), QStringLiteral("postage_precancel"), QStringLiteral("postage_meter")};
    case StatementForm::PS3600: return {QStringLiteral("postage_imprint"), QStringLiteral("postage_meter")};
    case StatementForm::PS3605: break;
    }
    return {};
}
const QStringList affixedBoxes = {QStringLiteral("affixed_correct"), QStringLiteral("affixed_lowest"),
                                  QStringLiteral("affixed_neither")};
// Both directions are listed, so a click on either box of a pair finds the other. Clicking a box
// that is already marked leaves it marked; the pair cannot be emptied by clicking.
const QHash<QString, QString> partners = {
    {QStringLiteral("political_yes"), QStringLiteral("political_no")},
    {QStringLiteral("political_no"), QStringLiteral("political_yes")},
    {QStringLiteral("election_yes"), QStringLiteral("election_no")},
    {QStringLiteral("election_no"), QStringLiteral("election_yes")},
};
// These boxes stand alone: a second click takes the mark off again.
const QStringList toggles = {QStringLiteral("sample_check"), QStringLiteral("dvd"), QStringLiteral("del_con"),
                             QStringLiteral("sig_con")};

// Passes a mouse press on a box to the dialog, which marks it.
class BoxClick : public QObject {
public:
    // The filter is a child of its box and is deleted with it. The box's object name is copied
    // here, so it must be set before the filter is made.
    BoxClick(TStatementDlog* dialog, QLineEdit* box) : QObject(box), m_dialog(dialog), m_name(box->objectName()) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt reports the second of two quick clicks as a double click instead of a press. Without
        // that case, a toggle clicked twice quickly would change only once.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                m_dialog->boxClick(m_name);
            // Presses of the other buttons are swallowed too, so the line edit itself sees no
            // press or double click.
            return true;
        }
        return false;
    }

private:
    TStatementDlog* m_dialog;
    QString m_name;
};


const char* objectNameOf(StatementForm form)
{
    switch (form) {
    case StatementForm::PS3602: return "statement3602dlog";
    case StatementForm::PS3600: return "statement3600dlog";
    case StatementForm::PS3605: break;
    }
    return "statement3605dlog";
}

} // namespace

// Builds the widgets from the form's field table without putting values in; loadFields does that
// at each opening. A field added to the table gets its edit here and a place in m_fields, which
// the loading and collecting loops run through.
TStatementDlog::TStatementDlog(jobdata::Settings& settings, StatementForm form, QWidget* parent)
    : SettingsDialog(settings, &jobdata::Settings::statementList,
                     {QStringLiteral(" - Postage Statement Information"), QStringLiteral("stateinfo.html"),
                      QStringLiteral("Information for the USPS Postage Statement"),
                      QStringLiteral("Be sure to scroll to see the entire form."), true, true},
                     parent),
      m_form(form)
{
    setObjectName(QString::fromLatin1(objectNameOf(form)));

    // The light rectangle behind the form's scroll bar, and the form page in its scroll box.
    QWidget* barRect = new QWidget(content);
    // This is made before the scroll box and so lies beneath it. It spans x 780 to 791, while the
    // scroll box ends at 20 + 770 = 790.
    barRect->setGeometry(780, 64, 11, 513);
    forms::fillBackground(barRect, QColor(0xF0, 0xF0, 0xF0));
    VertScrollBoxForm = new QScrollArea(content);
    VertScrollBoxForm->setObjectName(QStringLiteral("VertScrollBoxForm"));
    VertScrollBoxForm->setGeometry(20, 64, 770, 513);
    VertScrollBoxForm->setFrameShape(QFrame::NoFrame);
    VertScrollBoxForm->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VertScrollBoxForm->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page = new QWidget;
    page->setObjectName(QStringLiteral("formPage"));
    page->setFixedSize(statements::pageWidth, statements::pageHeight);
    forms::fillBackground(page, Qt::white);
    // The picture is made before the edits so that Qt stacks them above it; made later, it would
    // cover them.
    picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setGeometry(0, 0, statements::pageWidth, statements::pageHeight);
    // The page was created without a parent; from here the scroll area owns it.
    VertScrollBoxForm->setWidget(page);

    for (const FieldSpec& f : statements::formFields(form)) {
        const QString name = QString::fromLatin1(f.name);
        QString allowed;
        int maxLength = 0;
        for (const Limit& l : limits) {
            if (name == QLatin1String(l.field)) {
                allowed = QString::fromLatin1(l.allowed);
                maxLength = l.maxLength;
            }
        }
        QLineEdit* edit = settingsField(page, name, f.rect(), allowed, maxLength);
        QFont font = forms::robotoFont(10);
        // A pixel size replaces the point size of the font, because the page and its field
        // rectangles are laid out in pixels and the text must fit them.
        font.setPixelSize(f.fontSize);
        edit->setFont(font);
        edit->setFrame(false);
        edit->setTextMargins(0, 0, 0, 0);
        edit->setStyleSheet(styleOf(f.style));
        edit->setAlignment(f.align == statements::FieldAlign::Centre  ? Qt::AlignCenter
                           : f.align == statements::FieldAlign::Right ? Qt::AlignRight | Qt::AlignVCenter
                                                                      : Qt::AlignLeft | Qt::AlignVCenter);
        if (f.caption && *f.caption)
            edit->setToolTip(QString::fromUtf8(f.caption));
        // Boxes are read-only as well: their marks change through boxClick, not through typing.
        if (f.isBox() || f.style == FieldStyle::Program || f.style == FieldStyle::Plain) {
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
            edit->setCursor(f.isBox() && f.style != FieldStyle::Program && f.style != FieldStyle::Plain
                                ? Qt::PointingHandCursor
                                : Qt::ArrowCursor);
        }
        // Boxes with the arrow cursor get the filter too. A click on a box whose name is in none
        // of the groups boxClick knows has no effect.
        if (f.isBox())
            edit->installEventFilter(new BoxClick(this, edit));
        m_fields.insert(name, edit);
    }
    // The colour of holder_nonprofit depends on whether this field is empty. textChanged also
    // fires for setText, so loading a different number runs SetUp as well as typing does.
    if (QLineEdit* owner = field(QStringLiteral("owner_nonprofit")))
        connect(owner, &QLineEdit::textChanged, this, [this] { SetUp(); });

    // The legend of the colours and the setup buttons.
    QFrame* side = forms::panel(content, QStringLiteral("SidePanel"), QRect(805, 100, 152, 457));
    // Places a swatch and, 17 pixels below its top, the text: for y = 30 the text starts at 47. At
    // x 49 and 53 wide, the swatch sits in the middle of the 152-pixel panel.
    const auto legend = [&](int y, const QColor& colour, const QString& text) {
        QWidget* swatch = new QWidget(side);
        swatch->setGeometry(49, y, 53, 14);
        forms::fillBackground(swatch, colour);
        swatch->setAutoFillBackground(true);
        QLabel* label = forms::textLabel(side, text, QRect(8, y + 17, 136, 64), forms::robotoFont(9), midnightBlue, true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    };
    legend(30, requiredColour, QStringLiteral("Required information"));
    legend(86, optionalColour, QStringLiteral("Optional information"));
    legend(141, programColour, QStringLiteral("Information that Zelmoro will calculate or fill in from other screens."));
    QLabel* note = forms::textLabel(side,
                                    QStringLiteral("If you prepare mail for more than one mailer, you can save each "
                                                   "one's statement info so you don't need to re-enter it."),
                                    QRect(8, 236, 136, 100), forms::robotoFont(9), midnightBlue, true);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    saveBtn = forms::pushButton(side, QStringLiteral("saveBtn"), QStringLiteral("&Save Info"), QRect(28, 347, 96, 27));
    retrievebtn = forms::pushButton(side, QStringLiteral("retrievebtn"), QStringLiteral("&Retrieve Info"),
                                    QRect(28, 380, 96, 27));
    connect(saveBtn, &QPushButton::clicked, this, &TStatementDlog::saveBtnClick);
    connect(retrievebtn, &QPushButton::clicked, this, &TStatementDlog::retrievebtnClick);
}

QPixmap TStatementDlog::facsimilePixmap(statements::FacsimilePage pageShown)
{
    // Drawn once for each page the dialog shows, sharp on a dense screen.
    auto found = m_pictures.constFind(int(pageShown));
    if (found == m_pictures.constEnd()) {
        QPixmap pixmap = QPixmap::fromImage(statements::facsimileImage(pageShown, 2));
        // A ratio of 2 lays the pixmap out at half its pixel size, so 1600 pixels would cover 800
        // units of the label. It goes with the 2 given to facsimileImage; changing one alone would
        // make the picture and the edits disagree.
        pixmap.setDevicePixelRatio(2);
        found = m_pictures.insert(int(pageShown), pixmap);
    }
    return *found;
}

// Works out the background an edit should have now from the form table and the owner's number, not
// from its present style sheet. SetUp uses it to recolour and blinkField to end a blink. A form
// with holder_nonprofit must also have owner_nonprofit, whose text is read here.
QString TStatementDlog::baseStyle(const QLineEdit* edit) const
{
    const FieldSpec* f = statements::findField(m_form, edit->objectName());
    QString style = styleOf(f ? f->style : FieldStyle::Optional);
    // The permit holder's nonprofit number is required only while the owner's is empty.
    if (edit->objectName() == u"holder_nonprofit" && !field(QStringLiteral("owner_nonprofit"))->text().isEmpty())
        style = styleOf(FieldStyle::Optional);
    return style;
}

void TStatementDlog::loadFields()
{
    // The snapshot must come before anything that can change the list or the setup name, since
    // done restores from it.
    m_snapshot = settings().statementList.lines();
    m_setupSnapshot = settings().currentSetupFile;
    m_saved = false;
    m_pointed.clear();
    // On PS3602 any price category text other than 0, an empty one included, counts as nonprofit;
    // on the other forms this stays false. It decides the page shown, the fields shown at start
    // and the affixed amount.
    m_nonprofit = m_form == StatementForm::PS3602 && jobdata::mailtype::priceCategory.text(settings()) != u"0";

    picture->setPixmap(facsimilePixmap(statements::firstPage(m_form, m_nonprofit)));
    // The dialog is reused, so fields that SetUp hid last time may still be hidden. Visibility
    // therefore starts again from the form table.
    for (const FieldSpec& f : statements::formFields(m_form))
        field(QString::fromLatin1(f.name))->setVisible(statements::shownAtStart(f, m_nonprofit));
    VertScrollBoxForm->verticalScrollBar()->setValue(0);
    field(QStringLiteral("holder_name"))->setFocus();
    retrievebtn->setEnabled(statements::haveSetups());
    // The date is set here because dataload leaves it out.
    field(QStringLiteral("mailing_date"))->setText(statements::shownMailingDate(settings(), platform::today()));
    dataload();

    // The demo company is pointed out once a session: a user going back and forth through the
    // wizard, or opening the window again, has read it.
    if (jobdata::statement::holderName.text(settings()) == u"My Company" && !m_demoNoticeShown) {
        m_demoNoticeShown = true;
        platform::information(QStringLiteral("When you first run this software, this screen starts out with demo "
                                             "information for a make-believe company.\r\rTo use this software for a "
                                             "real mailing, please be sure to replace all of the demo information "
                                             "with the correct information for your organization."));
    }
}

// loadFields shows fields by the table alone; this pass then shows or hides the affixed and
// payment fields according to the marks just loaded.
void TStatementDlog::afterShow()
{
    SetUp();
}

void TStatementDlog::dataload()
{
    const statements::FieldTexts texts = statements::dataload(settings(), m_form, m_nonprofit);
    // The earlier value is put back afterwards instead of a fixed one, so a call made while Tag is
    // already Changing leaves it that way.
    const int saved = Tag;
    Tag = Changing;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // Skipping the date means that retrieving a setup keeps the date on the screen. A field
        // with no entry in texts is emptied.
        if (it.key() != u"mailing_date")
            it.value()->setText(texts.value(it.key()));
    }
    Tag = saved;
}

// Hidden fields are collected too, which is why checkRules passes a separate test of what is
// shown.
statements::FieldTexts TStatementDlog::fieldTexts() const
{
    statements::FieldTexts texts;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        texts.insert(it.key(), it.value()->text());
    return texts;
}

// A box the form does not have counts as unmarked, so SetUp can ask about any box without knowing
// whether the form has it. setBox and showField likewise skip missing fields.
bool TStatementDlog::marked(const QString& name) const
{
    const QLineEdit* box = field(name);
    return box && box->text() == jobdata::boxMark;
}

void TStatementDlog::setBox(const QString& name, bool on)
{
    if (QLineEdit* box = field(name))
        box->setText(on ? jobdata::boxMark : QString());
}

void TStatementDlog::showField(const QString& name, bool shown)
{
    if (QLineEdit* edit = field(name))
        edit->setVisible(shown);
}

// Treats a click by the group the box belongs to: one of several, one of a pair, or a toggle. On
// PS3602 a click on postage_meter marks it, clears postage_imprint and postage_precancel and runs
// SetUp; the affixed marks are left for SetUp to adjust.
void TStatementDlog::boxClick(const QString& name)
{
    const QStringList postage = postageBoxes(m_form);
    if (postage.contains(name) || (m_form != StatementForm::PS3605 && affixedBoxes.contains(name))) {
        for (const QString& other : postage.contains(name) ? postage : affixedBoxes)
            setBox(other, other == name);
        SetUp();
    } else if (partners.contains(name) && field(name)) {
        setBox(name, true);
        setBox(partners.value(name), false);
    } else if (toggles.contains(name) && field(name)) {
        setBox(name, !marked(name));
    }
}

// Brings the affixed boxes and payment fields into line with the marked postage box. With no
// postage box marked they stay as they are. It runs after loading, after clicks and after changes
// to the owner's number, so running it again on the same marks must change nothing more.
void TStatementDlog::SetUp()
{
    if (m_form == StatementForm::PS3605)
        return;
    const QStringList payment = {QStringLiteral("affixed_pc"), QStringLiteral("affixed_per"),
                                 QStringLiteral("permit_due")};
    const auto showPayment = [&](bool shown) {
        for (const QString& name : payment)
            showField(name, shown);
    };
    QLineEdit* per = field(QStringLiteral("affixed_per"));
    // The affixed boxes are hidden here but keep their marks, so going back to a meter or
    // precanceled stamps brings up the earlier choice.
    if (marked(QStringLiteral("postage_imprint"))) {
        for (const QString& name : affixedBoxes)
            showField(name, false);
        showPayment(false);
    }
    if (marked(QStringLiteral("postage_precancel"))) {
        // Precanceled stamps are not sold at the lowest price.
        if (marked(QStringLiteral("affixed_lowest"))) {
            // The mark moves before the box is hidden; otherwise a box the user cannot see would
            // hold the choice and no visible one would be marked.
            setBox(QStringLiteral("affixed_lowest"), false);
            setBox(QStringLiteral("affixed_neither"), true);
        }
        showField(QStringLiteral("affixed_correct"), true);
        showField(QStringLiteral("affixed_lowest"), false);
        showField(QStringLiteral("affixed_neither"), true);
        if (marked(QStringLiteral("affixed_correct"))) {
            showPayment(false);
        } else {
            showPayment(true);
            per->setEnabled(false);
            // The amount follows from the price category, so the edit is disabled and any loaded
            // text is replaced: .05 for nonprofit, .10 otherwise.
            per->setText(m_nonprofit ? QStringLiteral(".05") : QStringLiteral(".10"));
        }
    }
    if (marked(QStringLiteral("postage_meter"))) {
        // A meter always prints one of the two prices.
        if (marked(QStringLiteral("affixed_neither"))) {
            setBox(QStringLiteral("affixed_neither"), false);
            setBox(QStringLiteral("affixed_lowest"), true);
        }
        showField(QStringLiteral("affixed_correct"), true);
        showField(QStringLiteral("affixed_lowest"), true);
        showField(QStringLiteral("affixed_neither"), false);
        showPayment(false);
        if (!marked(QStringLiteral("affixed_correct"))) {
            showPayment(true);
            per->setEnabled(false);
            // Blanking the amount removes a .05 or .10 left from an earlier choice of precanceled
            // stamps.
            per->setText(QString());
        }
    }
    QLineEdit* holder = field(QStringLiteral("holder_nonprofit"));
    if (holder && !holder->isHidden())
        holder->setStyleSheet(baseStyle(holder));
}

// Tests the form's rules against the present edits and deals with the first failure alone. With
// speaking false the result is returned without a message or a blink.
bool TStatementDlog::checkRules(bool speaking)
{
    const std::optional<statements::RuleFailure> failure =
        statements::firstFailedRule(m_form, fieldTexts(), [this](const QString& name) {
            const QLineEdit* edit = field(name);
            // isHidden looks at the edit's own flag. isVisible would also be false for fields
            // merely because the dialog is not on the screen, and the rules would take them as not
            // shown.
            return edit && !edit->isHidden();
        });
    if (!failure)
        return true;
    if (speaking) {
        platform::warning(failure->message);
        blinkField(field(failure->field));
    }
    return false;
}

// refillInfoList may change the texts it is given, and the loop reads the date parts from that
// same map, so the loop must come after the call. The rules are not checked here.
void TStatementDlog::writeFields()
{
    statements::FieldTexts texts = fieldTexts();
    statements::refillInfoList(settings(), m_form, m_nonprofit, texts);
    // The padded date parts show as they were stored.
    for (const char* name : {"cass_month", "cass_day", "cass_year", "stats_month", "stats_day", "stats_year"}) {
        if (QLineEdit* edit = field(QString::fromLatin1(name)))
            edit->setText(texts.value(QString::fromLatin1(name)));
    }
}

void TStatementDlog::done(int result)
{
    // Whatever did not end in a save leaves the statement information as the dialog found it, a
    // setup retrieved or saved meanwhile included: later readers must not see values the user
    // cancelled, and the column names must not go into a setup the user did not keep.
    if (!m_saved && !m_snapshot.isEmpty()) {
        settings().statementList.setLines(m_snapshot);
        settings().currentSetupFile = m_setupSnapshot;
    }
    // With the snapshot cleared, a second call of done cannot overwrite settings changed since the
    // first.
    m_snapshot.clear();
    // The base class comes last, so whatever reacts to the closing already reads the restored
    // values.
    SettingsDialog::done(result);
}

// Scrolls to a field, flashes it three times and selects its text. Each round waits twice, so a
// blinkMs of 100 would take about 600 milliseconds. A null edit is ignored.
void TStatementDlog::blinkField(QLineEdit* edit)
{
    if (!edit)
        return;
    m_pointed = edit->objectName();
    // Events are processed during the blinking, and the edit may be destroyed meanwhile. The
    // QPointer then turns null, and it is tested again after the waits before the edit is touched.
    QPointer<QLineEdit> guard(edit);
    VertScrollBoxForm->ensureWidgetVisible(edit, 0, 40);
    edit->setFocus();
    // A selection's highlight would cover part of the flashing background.
    edit->deselect();
    const QString style = baseStyle(edit);
    const int ms = platform::timings().blinkMs;
    for (int i = 0; i < 3 && guard; ++i) {
        guard->setStyleSheet(blinkStyle);
        QCoreApplication::processEvents();
        forms::waitMs(ms, forms::UserInput::HeldBack);
        if (!guard)
            return;
        guard->setStyleSheet(style);
        QCoreApplication::processEvents();
        forms::waitMs(ms, forms::UserInput::HeldBack);
    }
    // At most the first 50 characters are selected; a text of 12 is selected whole.
    if (guard)
        guard->setSelection(0, std::min<int>(50, int(guard->text().size())));
}

void TStatementDlog::retrievebtnClick()
{
    TCustSelectDlog& chooser = custSelectDlog();
    const int result = chooser.choose(settings(), TCustSelectDlog::Retrieve);
    retrievebtn->setEnabled(statements::haveSetups());   // the chooser may have deleted setups
    if (result != 1)
        return;
    const QString path = chooser.resultPath();
    try {
        // When this returns false the edits and the current setup name stay as they were, without
        // a message.
        if (!statements::retrieveSetup(settings(), path))
            return;
    } catch (const std::exception& e) {
        platform::warning(QString::fromUtf8(e.what()));
        return;
    }
    // dataload must run first: SetUp decides from the marks that it has just put into the boxes.
    dataload();
    SetUp();
    // The name is recorded only after a successful retrieval; done takes it back if the dialog
    // ends without a save.
    settings().currentSetupFile = path;
}

void TStatementDlog::saveBtnClick()
{
    TCustSelectDlog& chooser = custSelectDlog();
    const int result = chooser.choose(settings(), TCustSelectDlog::Save);
    retrievebtn->setEnabled(statements::haveSetups());
    if (result != 1 || chooser.resultPath().isEmpty())
        return;
    const QString path = chooser.resultPath();
    // The setup keeps the fields as they are, checked or not.
    writeFields();
    try {
        statements::saveSetup(settings(), path);
    } catch (const std::exception& e) {
        platform::warning(QString::fromUtf8(e.what()));
        return;
    }
    // A setup now exists, so there is something to retrieve.
    retrievebtn->setEnabled(true);
    settings().currentSetupFile = path;
}

Tstatement3602dlog::Tstatement3602dlog(jobdata::Settings& settings, QWidget* parent)
    : TStatementDlog(settings, StatementForm::PS3602, parent)
{
}
Tstatement3600dlog::Tstatement3600dlog(jobdata::Settings& settings, QWidget* parent)
    : TStatementDlog(settings, StatementForm::PS3600, parent)
{
}
Tstatement3605dlog::Tstatement3605dlog(jobdata::Settings& settings, QWidget* parent)
    : TStatementDlog(settings, StatementForm::PS3605, parent)
{
}

// The static pointer serves one dialog for this form throughout the program. It turns null if Qt
// destroys the dialog, so keptWindow is not given a dangling pointer; the two functions below work
// the same way.
TStatementDlog& statement3602dlog(jobdata::Settings& settings)
{
    static QPointer<Tstatement3602dlog> dialog;
    return keptWindow(dialog, nullptr, settings);
}

TStatementDlog& statement3600dlog(jobdata::Settings& settings)
{
    static QPointer<Tstatement3600dlog> dialog;
    return keptWindow(dialog, nullptr, settings);
}

TStatementDlog& statement3605dlog(jobdata::Settings& settings)
{
    static QPointer<Tstatement3605dlog> dialog;
    return keptWindow(dialog, nullptr, settings);
}

// Opens the statement dialog that belongs to the mail class in the settings and returns its
// result. A mail class without a statement form gives StepStop and no window is shown.
int StatementInformationCaller(jobdata::Settings& settings, bool wizardStep)
{
    const std::optional<StatementForm> form = statements::formOfMailClass(jobdata::mailtype::mailClass.text(settings));
    if (!form)
        return SettingsDialog::StepStop;
    switch (*form) {
    case StatementForm::PS3602: return statement3602dlog(settings).showAs(wizardStep);
    case StatementForm::PS3600: return statement3600dlog(settings).showAs(wizardStep);
    case StatementForm::PS3605: break;
    }
    return statement3605dlog(settings).showAs(wizardStep);
}

} // namespace app
