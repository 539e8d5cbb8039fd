/*
 * Asks for a mailing's class, price category, shape, weight, sack limit and source of serial
 * numbers, and keeps the answers in the mailtype lines of the settings. The screen is three bands
 * of controls, and a chain of setup methods keeps them consistent: the class step ends in the
 * price step, that in the machinability step, that in the serial number step. Which controls are
 * visible is state that the checks and the saving read too. The entry rules stand in a free
 * function that sees only plain values and two callbacks, so they need no window. After a save the
 * mail category object is worked out again from the settings.
 */
#include "app/mailtypedlog.h"

#include "app/mainwindow.h"
#include "app/keptwindow.h"
#include "app/shell.h"
#include "forms/widgets.h"
#include "jobdata/mailcategory.h"
#include "jobdata/settingslines.h"
#include "platform/platform.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTransform>

namespace app {

namespace {

namespace ml = jobdata::mailtype;

const QChar cr(u'\r');
const QString twoCr = QStringLiteral("\r\r");

// classsetup puts one of these two over the sack field: the 25 lbs. text for Bound Printed Matter
// (class code 3), the 35 lbs. text for the other classes.
const QString sack35 = QStringLiteral("What is the most weight you want to carry in any sack (35 lbs.  - 70 lbs.)?");
const QString sack25 = QStringLiteral("What is the most weight you want to carry in any sack (25 lbs.  - 70 lbs.)?");
const QString boundAdvice = QStringLiteral(
    "If your mail is a book, catalog, or similar bound material, consider using Bound Printed Matter instead of ");

// Asked for a weight above 0 but below 0.1 ounces. Only OK keeps the weight; another answer counts
// as a failed rule.
QString lightQuestion()
{
    return QStringLiteral("You have entered a weight less than 0.10 ounces. That is so light that it is probably incorrect.")
           + twoCr + QStringLiteral("Please note that Zelmoro asks for weight in OUNCES, not pounds.") + twoCr
           + QStringLiteral("Most small office scales use ounces, but the scale at the post office is in pounds. If you "
                            "are using the weight you got at the post office, you need to mulitply it by 16 before you "
                            "enter it on this screen.")
           + twoCr
           + QStringLiteral("Click OK to leave the weight as it is and continue, or Cancel to return to the screen to "
                            "change your setting.");
}

// The shared end of the two dimension questions, so that both explain OK and Cancel in the same
// words.
QString machinableClosing()
{
    return twoCr
           + QStringLiteral("If your parcel does not meet these requirements, please choose Irregular instead of Machinable.")
           + twoCr + QStringLiteral("Click OK to continue using Machinable, or click Cancel to change your setting.");
}

// In practice this covers 3.5 up to but not including 5 ounces, because a lighter machinable
// parcel has already failed when the question's turn comes.
QString under5Question()
{
    return QStringLiteral("A machinable parcel weighing less than 5 oz. must be a paperboard or fiberboard box with the "
                          "following dimensions:")
           + cr + QStringLiteral("6 to 7 inches long;") + cr + QStringLiteral("3.5 to 5 inches high; and,") + cr
           + QStringLiteral("1.5 to 3 inches thick.") + machinableClosing();
}

// Covers 5 up to but not including 6 ounces; from 6 ounces on no dimensions are asked about.
QString under6Question()
{
    return QStringLiteral("A machinable parcel weighing at least 5 oz. but less than 6 oz. must fit the following "
                          "dimensions:")
           + cr + QStringLiteral("6 to 12 inches long;") + cr + QStringLiteral("3.5 to 9 inches high; and,") + cr
           + QStringLiteral("3/4 to 6 inches thick.") + machinableClosing();
}

// Called only with class codes 0, 1 and 4, so the default branch speaks for code 0, Marketing
// Mail.
QString tooHeavyMessage(int mailClass)
{
    switch (mailClass) {
    case 1:
        return QStringLiteral("Sorry, First Class Package Service parcels must weigh less than 16 ounces.") + twoCr
               + boundAdvice + QStringLiteral("First Class.");
    case 4:
        return QStringLiteral("Sorry, Parcel Select Lightweight mail must weigh less than 16 ounces.") + twoCr
               + boundAdvice + QStringLiteral("Parcel Select Lightweight.");
    default:
        return QStringLiteral("Sorry, Marketing Mail mail must weigh less than 16 ounces.") + twoCr + boundAdvice
               + QStringLiteral("Marketing Mail.");
    }
}

// Makes one choice of a group. The code becomes the button's id in the group and is the number
// written to the settings, so changing one changes the meaning of settings already saved. The
// geometry is relative to the box, which owns the button.
QRadioButton* radio(QGroupBox* box, QButtonGroup* group, int code, const QString& name, const QString& caption,
                    QRect geometry)
{
    auto* button = new QRadioButton(caption, box);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setFont(forms::robotoFont(9));
    group->addButton(button, code);
    return button;
}

// The object name is more than a label: checkRules looks a box up by it ("machsort") to blink the
// choice a failed rule points at.
QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& title, QRect geometry)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(forms::robotoFont(9, true));
    return box;
}

// A band's narrow panel with its title written upwards.
void bandTitle(QWidget* parent, const QString& text, QRect geometry)
{
    // The strip's object name is the title without its spaces: "Class and Price" gives
    // "ClassandPriceStrip".
    QWidget* strip = forms::panel(parent, text.simplified().remove(u' ') + QStringLiteral("Strip"), geometry);
    const QFont font = forms::robotoFont(10, true);
    // Width and height are swapped because the text is drawn lying down and turned afterwards: for
    // a strip 28 wide and 113 high the picture is 113 by 28, and the turn by 270 degrees makes it
    // 28 by 113, reading upwards.
    QPixmap picture = forms::sharpPixmap(QSize(geometry.height(), geometry.width()));
    {
        // The inner block ends the painter before the picture is transformed; a pixmap should not
        // be read while a painter is still active on it.
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(forms::darkText);
        painter.drawText(QRect(0, 0, geometry.height(), geometry.width()), Qt::AlignCenter, text);
    }
    auto* label = new QLabel(strip);
    label->setGeometry(0, 0, geometry.width(), geometry.height());
    label->setPixmap(picture.transformed(QTransform().rotate(270)));
}

} // namespace

std::optional<double> typedDecimal(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

// The pounds shown beside the weight field: "12" gives "(=0.7500 lbs.)". An empty field gives a
// plain 0, and a text that is no number is shown as 0.0000.
QString pcWtLbConvert(const QString& ounces)
{
    const QString trimmed = ounces.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("(=0 lbs.)");
    const float pounds = typedDecimal(trimmed).value_or(0.0) / 16.0f;
    return QStringLiteral("(=") + QString::number(pounds, 'f', 4) + QStringLiteral(" lbs.)");
}

// Returns true when no rule failed. Rules that test pass first stay silent once something has
// failed, so the user is not asked to confirm an entry that must be changed anyway. The tests for
// a missing weight, for Marketing Parcels of 16 ounces or more and for machinable parcels under
// 3.5 ounces do not look at pass, so they can speak after an earlier failure.
bool checkMailTypeRules(const MailTypeEntry& e, const RuleVoice& voice)
{
    bool pass = true;
    // An empty message means the user has just answered a question with a refusal: nothing more is
    // said, but the field is still named so that it can be pointed out.
    const auto fail = [&](const QString& message, const char* field) {
        pass = false;
        voice.fail(message, QString::fromLatin1(field));
    };
    const QString sackQuestion = QStringLiteral("\"What is the most weight you want to carry in any sack?\"");

    // The stack count is required only while its question is on the screen.
    if (e.stackShown && pass && e.stack.isEmpty())
        fail(QStringLiteral("Sorry, \"How many pieces are in that stack?\" must be filled in."), "stack");
    // An empty text converts to 0, so the test for an empty field comes first; its failure keeps
    // the "at least 25 pounds" message from following it.
    const double sack = e.sack.toDouble();
    if (pass && e.sack.isEmpty())
        fail(QStringLiteral("Sorry, ") + sackQuestion + QStringLiteral(" must be filled in."), "sackMax");
    // Both limits belong to the range: 70 and 25 pass, 71 and 24 do not.
    if (pass && sack > 70)
        fail(QStringLiteral("Sorry, ") + sackQuestion + QStringLiteral(" cannot exceed 70 pounds."), "sackMax");
    if (pass && sack < 25)
        fail(QStringLiteral("Sorry, ") + sackQuestion + QStringLiteral(" must be at least 25 pounds."), "sackMax");

    const QString unfilled = QStringLiteral("Sorry, the weight of each piece must be filled in.");
    const std::optional<double> typed = typedDecimal(e.weight);
    // weighed stays true only when typed holds a number above 0. The rules below read *typed
    // without another test, so each new way of refusing a weight must clear weighed as well.
    bool weighed = true;
    if (e.weight.isEmpty()) {
        fail(unfilled, "PcWt");
        weighed = false;
    } else if (!typed || *typed <= 0) {
        // A text the key filter let through that is no number ("1.2.3", a lone point) is no weight.
        fail(unfilled, "PcWt");
        weighed = false;
    }
    if (weighed) {
        const double w = *typed;
        if (pass && w < 0.1 && !voice.confirm(lightQuestion()))
            fail(QString(), "PcWt");
        // Size category 3 is Marketing Parcels, which have just the one limit here: 15.9 ounces
        // passes and 16 fails. Category 4 covers the other parcels, of whatever class, and brings
        // in machinability.
        if (e.sizeCategory == 3) {
            if (w >= 16)
                fail(QStringLiteral("Sorry, Marketing Mail pieces must weigh less than 16 ounces.") + twoCr + boundAdvice
                         + QStringLiteral("Marketing Mail."),
                     "PcWt");
        } else if (e.sizeCategory == 4) {
            // Code 0 is the Yes button of the machinability question.
            const bool machinable = e.machinability == 0;
            // First Class Package Service is exempt from the 3.5 ounce minimum and from both
            // dimension questions.
            const bool notFirst = e.mailClass != 1;
            if (notFirst && w < 3.5 && machinable)
                fail(QStringLiteral("Sorry, Machinable parcels must weigh at least 3.5 ounces.") + twoCr
                         + QStringLiteral("Please choose Irregular instead of Machinable."),
                     "machsort");
            // Asked only when the entry differs from the saved settings, so an entry already
            // confirmed and saved is not questioned again. A changed machinable Marketing Mail
            // parcel of 4.5 ounces passes the 3.5 minimum, gets this question, skips the next one
            // and then meets the 16 ounce limit; one of 3.2 ounces has failed already and is asked
            // nothing.
            if (notFirst && pass && machinable && e.changed && w < 5 && !voice.confirm(under5Question()))
                fail(QString(), "PcWt");
            if (notFirst && pass && machinable && e.changed && w >= 5 && w < 6 && !voice.confirm(under6Question()))
                fail(QString(), "PcWt");
            // These three classes stop below 16 ounces. Bound Printed Matter, code 3, has its own
            // limit next, and there 240 ounces itself still passes.
            if (pass && (e.mailClass == 0 || e.mailClass == 1 || e.mailClass == 4) && w >= 16)
                fail(tooHeavyMessage(e.mailClass), "PcWt");
            if (pass && e.mailClass == 3 && w > 240)
                fail(QStringLiteral("Sorry, Bound Printed Matter pieces can weigh no more than 240 ounces (15 pounds)."),
                     "PcWt");
        }
    }
    // As with the stack count, a serial number that is hidden because the numbers come from
    // elsewhere is not demanded.
    if (e.serialShown && pass && e.serialNo.isEmpty())
        fail(QStringLiteral("Sorry, the starting serial number must be filled in."), "serialNo");
    return pass;
}

// Settings and category are held by reference and must outlive the window; keptWindow makes a new
// one when it is asked for with other data.
TMailTypeDlog::TMailTypeDlog(jobdata::Settings& settings, jobdata::MailCategory& category, QWidget* parent)
    : SettingsDialog(settings, &jobdata::Settings::mailtypeList,
                     {QStringLiteral(" - Mailing Categories"), QStringLiteral("mailtype.html"),
                      QStringLiteral("Postal Categories and Mail Size"),
                      QStringLiteral("Zelmoro needs to know about your mailing to prepare it correctly."), false, true},
                     parent),
      m_category(category)
{
    // The bands come before connectSetups, which connects the button groups and the weight field
    // they create.
    setObjectName(QStringLiteral("MailTypeDlog"));
    classAndPriceBand();
    shapeAndWeightBand();
    serialNumberBand();
    connectSetups();
}

// The class codes are 0, 1, 3 and 4; no button has 2. The rules and setup methods compare with
// these numbers directly.
void TMailTypeDlog::classAndPriceBand()
{
    bandTitle(content, QStringLiteral("Class and Price"), QRect(8, 60, 28, 113));
    QWidget* panel1 = forms::panel(content, QStringLiteral("Panel1"), QRect(40, 60, 921, 113));
    MailclassBox = groupBox(panel1, QStringLiteral("Mailclass"), QStringLiteral("What USPS mail class will you be using?:"),
                            QRect(2, 7, 577, 98));
    Mailclass = new QButtonGroup(this);
    radio(MailclassBox, Mailclass, 0, QStringLiteral("Standard"),
          QStringLiteral("Marketing Mail - Minimum 200 pieces or 50 pounds per mailing."), QRect(8, 20, 565, 18));
    radio(MailclassBox, Mailclass, 1, QStringLiteral("First"),
          QStringLiteral("First Class Package Service -  Minimum 200 pieces or 50 pounds per mailing if using permit."),
          QRect(8, 38, 565, 18));
    radio(MailclassBox, Mailclass, 3, QStringLiteral("BoundPrinted"),
          QStringLiteral("Bound Printed Matter - No minimum per mailing. Up to 15 pounds per piece."), QRect(8, 56, 565, 18));
    radio(MailclassBox, Mailclass, 4, QStringLiteral("ParcelSelect"),
          QStringLiteral("Parcel Select Lightweight - Min 200 pc. or 50 lbs. (Nonprofits should use Marketing Mail "
                         "Nonprofit.)"),
          QRect(8, 74, 565, 18));
    pricecatBox = groupBox(panel1, QStringLiteral("pricecat"), QStringLiteral("Please select your postage price category:"),
                           QRect(598, 7, 300, 46));
    pricecat = new QButtonGroup(this);
    // The two price buttons are kept as members because pricecatsetup asks which is checked and
    // classsetup disables Nonprofit outside Marketing Mail.
    Commercial = radio(pricecatBox, pricecat, 0, QStringLiteral("Commercial"), QStringLiteral("Commercial"),
                       QRect(8, 22, 130, 18));
    Nonprofit = radio(pricecatBox, pricecat, 1, QStringLiteral("Nonprofit"), QStringLiteral("Nonprofit"),
                      QRect(150, 22, 130, 18));
    forms::textLabel(panel1,
                     QStringLiteral("Your organization must have USPS approval to use nonprofit postage prices. Nonprofit "
                                    "prices are available for Marketing Mail only."),
                     QRect(598, 56, 310, 50), forms::robotoFont(8), forms::darkText, true);
}

// The size category box and the stack box share the lower half of this band, and each is hidden
// when its question does not apply: the first outside Marketing Mail, the second except for
// irregular Bound Printed Matter under 160 ounces.
void TMailTypeDlog::shapeAndWeightBand()
{
    const QColor text = forms::darkText;
    bandTitle(content, QStringLiteral("Shape and Weight"), QRect(8, 203, 28, 150));
    QWidget* panel2 = forms::panel(content, QStringLiteral("Panel2"), QRect(40, 203, 921, 150));
    machsortBox = groupBox(panel2, QStringLiteral("machsort"),
                           QStringLiteral("Can the mail piece be processed on USPS machines?"), QRect(2, 7, 326, 60));
    machsort = new QButtonGroup(this);
    radio(machsortBox, machsort, 0, QStringLiteral("machinable"),
          QStringLiteral("Yes - Machinable (rectangular, weighs 3.5 oz. or more)"), QRect(8, 20, 314, 18));
    radio(machsortBox, machsort, 1, QStringLiteral("nonmachinable"),
          QStringLiteral("No - Irregular (other shape, or any parcel under 3.5 oz.)"), QRect(8, 38, 314, 18));
    QGroupBox* weight = groupBox(panel2, QStringLiteral("Weight"), QStringLiteral("Weight of each piece in OUNCES: "),
                                 QRect(360, 7, 223, 51));
    // The allowed keys are the digits and the point, which still lets "1.2.3" through;
    // typedDecimal decides whether the text is a weight.
    PcWt = settingsField(weight, QStringLiteral("PcWt"), QRect(8, 22, 80, 22), QStringLiteral("1234567890."));
    PcWtLb = forms::textLabel(weight, QString(), QRect(96, 25, 124, 20), forms::robotoFont(9), text);
    PcWtLb->setObjectName(QStringLiteral("PcWtLb"));
    SackMaxGroup = groupBox(panel2, QStringLiteral("SackMaxGroup"), QString(), QRect(603, 7, 300, 60));
    Label3 = forms::textLabel(SackMaxGroup, sack35, QRect(6, 4, 240, 52), forms::robotoFont(8, true), text, true);
    sackMax = settingsField(SackMaxGroup, QStringLiteral("sackMax"), QRect(250, 16, 40, 22), QStringLiteral("1234567890"), 2);
    SizecatBox = groupBox(panel2, QStringLiteral("Sizecat"),
                          QStringLiteral("Please choose the type of Marketing Mail you are using:"), QRect(2, 78, 599, 60));
    Sizecat = new QButtonGroup(this);
    radio(SizecatBox, Sizecat, 3, QStringLiteral("Marketing"),
          QStringLiteral("Marketing Parcels - Maximum size: 12\" h, 9\" w, 2\" thick. Cannot be used for order "
                         "fullfillment."),
          QRect(8, 20, 587, 18));
    // Kept as a member because pricecatsetup disables it while the price is Commercial.
    OtherParcels = radio(SizecatBox, Sizecat, 4, QStringLiteral("OtherParcels"),
                         QStringLiteral("Nonprofit Parcels - Parcels other than Marketing Parcels. (For commercial use "
                                        "Parcel Select Ltwt.)"),
                         QRect(8, 38, 587, 18));
    StackGroup = groupBox(panel2, QStringLiteral("StackGroup"), QStringLiteral("Thickness measure:"), QRect(603, 78, 300, 62));
    forms::textLabel(StackGroup,
                     QStringLiteral("Please make a 5\" thick stack of your pieces. How many pieces are in that stack? "),
                     QRect(6, 18, 240, 40), forms::robotoFont(8), text, true);
    stack = settingsField(StackGroup, QStringLiteral("stack"), QRect(250, 24, 44, 22), QStringLiteral("1234567890"));
}

// Choice 0 has Zelmoro number the pieces and is the only one that needs the starting number, so
// serialSetUp shows that field and its label for it alone.
void TMailTypeDlog::serialNumberBand()
{
    bandTitle(content, QStringLiteral("Serial Numbers"), QRect(8, 382, 28, 143));
    QWidget* panel4 = forms::panel(content, QStringLiteral("Panel4"), QRect(40, 382, 789, 143));
    serialTypeBox = groupBox(panel4, QStringLiteral("serialType"),
                             QStringLiteral("Each tracking code contains a serial number. Should Zelmoro create the serial #s?"),
                             QRect(2, 7, 535, 130));
    serialType = new QButtonGroup(this);
    // Each choice's caption wraps in a label of its own beside its button.
    const auto wrapped = [this](int code, const QString& name, const QString& caption, int y) {
        // A radio button does not wrap its own caption, so the button is made without one and
        // clicks on the label beside it are passed on to it.
        QRadioButton* b = radio(serialTypeBox, serialType, code, name, QString(), QRect(8, y + 2, 18, 18));
        QLabel* l = forms::textLabel(serialTypeBox, caption, QRect(28, y, 500, 34), forms::robotoFont(9), forms::darkText, true);
        clickThrough(l, b);
    };
    wrapped(0, QStringLiteral("UniqueAddress"),
            QStringLiteral("Yes. Zelmoro will create the serial numbers, starting with the number shown to the right."), 20);
    wrapped(1, QStringLiteral("SerialsFromTracking"),
            QStringLiteral("No. Use the serial numbers from the last set of tracking numbers.  (Choose thiis ONLY when you "
                           "need to correct or delete some addresses after you've printed the labels.)"),
            54);
    wrapped(2, QStringLiteral("SerialsInFile"),
            QStringLiteral("No. Use the serial numbers that I'll provide in my mailing list file. (Be sure not to reuse "
                           "any serial number within 45 days.)"),
            90);
    serialLabel = forms::textLabel(panel4, QStringLiteral("Starting serial number for this mailing:"),
                                   QRect(550, 30, 140, 40), forms::robotoFont(9, true), forms::darkText, true);
    serialLabel->setObjectName(QStringLiteral("serialLabel"));
    serialNo = settingsField(panel4, QStringLiteral("serialNo"), QRect(694, 36, 86, 22), QStringLiteral("1234567890"), 9);
}

void TMailTypeDlog::connectSetups()
{
    // The dependent controls follow the user's choices; while loading, afterShow brings them into
    // line once.
    connect(Mailclass, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // A change of choice toggles two buttons, the old one off and the new one on; testing on
        // runs the setup once. The visibility test holds it back while loadFields is still filling
        // the other groups, when it would act on a mixture of old and new answers.
        if (on && isVisible())
            classsetup();
    });
    connect(pricecat, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && isVisible())
            pricecatsetup();
    });
    connect(machsort, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && isVisible())
            machinesetup();
    });
    // No visibility test is needed here: serialSetUp depends on this group alone, so it gives the
    // right result even during loading.
    connect(serialType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            serialSetUp();
    });
    connect(PcWt, &QLineEdit::textChanged, this, [this] { PcWtChangeTracking(); });
}

// A code line that is no number reads as 0, which stands for Marketing Mail, Commercial,
// machinable and numbers made by Zelmoro in their groups.
void TMailTypeDlog::loadFields()
{
    MailclassBox->setFocus();
    checkCode(Mailclass, ml::mailClass.text(settings()).toInt());
    checkCode(pricecat, ml::priceCategory.text(settings()).toInt());
    checkCode(Sizecat, ml::sizeCategory.text(settings()).toInt());
    PcWt->setText(ml::pieceWeight.text(settings()));
    // Set here as well because a line edit reports only real changes: when the saved weight equals
    // the text already in the field, PcWtChangeTracking is not called.
    PcWtLb->setText(pcWtLbConvert(PcWt->text()));
    stack->setText(ml::stackCount.text(settings()));
    sackMax->setText(ml::sackWeight.text(settings()));
    checkCode(machsort, ml::machinability.text(settings()).toInt());
    serialNo->setText(ml::nextSerial.text(settings()));
    checkCode(serialType, ml::serialSource.text(settings()).toInt());
}

// Starts the chain at its head, since the class, price and machinability handlers ignored the
// choices made before the window was visible.
void TMailTypeDlog::afterShow()
{
    classsetup();
}

// Brings everything that depends on the class into line, then passes control on to pricecatsetup.
// It may change the user's other answers, not just their visibility.
void TMailTypeDlog::classsetup()
{
    const int mailClass = checkedCode(Mailclass);
    const bool marketing = mailClass == 0;
    SizecatBox->setVisible(marketing);
    Nonprofit->setEnabled(marketing);
    // Outside Marketing Mail the size box is hidden and Nonprofit is disabled, so the user could
    // not correct these answers. Going from nonprofit Marketing Parcels to Bound Printed Matter
    // turns size category 3 into 4 and price category 1 into 0; the weight is then judged by the
    // rules for category 4.
    if (!marketing) {
        if (checkedCode(Sizecat) == 3)
            checkCode(Sizecat, 4);
        if (checkedCode(pricecat) == 1)
            checkCode(pricecat, 0);
    }
    Label3->setText(mailClass == 3 ? sack25 : sack35);
    // machinesetup leaves the stack box alone when neither machinability button is checked, so it
    // is hidden here for the classes that never need it.
    if (mailClass != 3)
        stackset(false);
    // Called directly because the price buttons report only a change; a class change that leaves
    // the price as it was would otherwise end the chain here.
    pricecatsetup();
}

void TMailTypeDlog::pricecatsetup()
{
    if (checkedCode(Mailclass) == 0) {
        if (Commercial->isChecked()) {
            // The choice moves to Marketing Parcels before Nonprofit Parcels is disabled, so that
            // no disabled button stays checked. This also settles a return to Marketing Mail from
            // another class, which arrives with category 4 and Commercial.
            if (checkedCode(Sizecat) == 4)
                checkCode(Sizecat, 3);
            OtherParcels->setEnabled(false);
        } else if (Nonprofit->isChecked()) {
            OtherParcels->setEnabled(true);
        }
    } else {
        // Size category 4 is the one the other classes use, so its button is left enabled although
        // its box is hidden.
        OtherParcels->setEnabled(true);
    }
    machinesetup();
}

// An empty field counts as below, as does a text that is no number, so the stack question is shown
// until a weight of 160 ounces or more is entered: 159.9 shows it, 160 hides it.
bool TMailTypeDlog::weightBelow160() const
{
    const QString w = PcWt->text();
    return w.isEmpty() || typedDecimal(w).value_or(0.0) < 160;
}

// With neither button checked the id is -1 and the stack box stays as it is.
void TMailTypeDlog::machinesetup()
{
    const int id = machsort->checkedId();
    if (id == 0)
        stackset(false);
    else if (id == 1)
        stackset(checkedCode(Mailclass) == 3 && weightBelow160());
    serialSetUp();
}

// Hiding the field also takes it out of the check and the saving: checkRules does not require a
// hidden number and writeFields leaves the saved one untouched.
void TMailTypeDlog::serialSetUp()
{
    const bool own = serialType->checkedId() == 0;
    serialNo->setVisible(own);
    serialLabel->setVisible(own);
}

// The visibility set here decides whether checkRules demands a stack count and whether writeFields
// may save an empty one.
void TMailTypeDlog::stackset(bool shown)
{
    StackGroup->setVisible(shown);
}

// Runs at each change of the weight text, also when loadFields sets it. A text that does not fit
// the pattern leaves the pounds as last shown.
void TMailTypeDlog::PcWtChangeTracking()
{
    static const QRegularExpression patterns(QStringLiteral("^(\\d+|.\\d+|\\d+.\\d+|\\d+.)$"));
    const QString w = PcWt->text();
    if (!w.isEmpty() && !patterns.match(w).hasMatch())
        return;
    PcWtLb->setText(pcWtLbConvert(w));
    // For irregular Bound Printed Matter the stack question comes and goes as the weight crosses
    // 160 ounces while the user types.
    if (checkedCode(Mailclass) == 3 && machsort->checkedId() == 1)
        stackset(weightBelow160());
}

// Collects the screen into plain values and runs the rules on them. With speaking false a failure
// shows no message and blinks nothing; only the result tells of it.
bool TMailTypeDlog::checkRules(bool speaking)
{
    MailTypeEntry e;
    e.mailClass = checkedCode(Mailclass);
    e.sizeCategory = checkedCode(Sizecat);
    e.machinability = checkedCode(machsort);
    e.weight = PcWt->text();
    e.stack = stack->text();
    e.sack = sackMax->text();
    e.serialNo = serialNo->text();
    // Visibility is asked relative to the dialog, so a control counts as shown even if the dialog
    // itself is not on the screen.
    e.stackShown = StackGroup->isVisibleTo(this);
    e.serialShown = serialNo->isVisibleTo(this);
    // Compares with the saved lines, so it has meaning only before writeFields replaces them. The
    // comparison is by text: "4.50" against a saved "4.5" is a change. Price, sack limit, stack
    // count and serial number do not count.
    e.changed = ml::mailClass.text(settings()) != QString::number(e.mailClass)
                || ml::sizeCategory.text(settings()) != QString::number(e.sizeCategory) || ml::pieceWeight.text(settings()) != e.weight
                || ml::machinability.text(settings()) != QString::number(e.machinability);
    RuleVoice voice;
    voice.fail = [this, speaking](const QString& message, const QString& field) {
        if (!speaking)
            return;
        if (!message.isEmpty())
            platform::warning(message);
        // The rule's field name is an object name: a line edit for the typed fields, a group box
        // for "machsort". Renaming a control without its rule would lose the blinking silently.
        if (auto* edit = findChild<QLineEdit*>(field))
            blinkField(edit);
        else if (auto* group = findChild<QGroupBox*>(field))
            blinkRadio(group);
    };
    voice.confirm = [](const QString& question) {
        return platform::warning(question, platform::PromptButtons::OKNo) == platform::Answer::Ok;
    };
    return checkMailTypeRules(e, voice);
}

void TMailTypeDlog::writeFields()
{
    ml::mailClass.set(settings(), QString::number(checkedCode(Mailclass)));
    ml::priceCategory.set(settings(), QString::number(checkedCode(pricecat)));
    // A hidden size box means a class other than Marketing Mail, and those are saved as category
    // 4.
    ml::sizeCategory.set(settings(), SizecatBox->isVisibleTo(this) ? QString::number(checkedCode(Sizecat)) : QStringLiteral("4"));
    ml::weightFlag.set(settings(), QStringLiteral("1"));
    ml::pieceWeight.set(settings(), PcWt->text());
    // A stack count the user could not see is kept rather than saved empty: the bundle size is
    // derived from it.
    if (!stack->text().isEmpty() || StackGroup->isVisibleTo(this))
        ml::stackCount.set(settings(), stack->text());
    else if (ml::stackCount.text(settings()).isEmpty())
        ml::stackCount.set(settings(), QString::fromLatin1(ml::stackCount.defaultText));
    ml::sackWeight.set(settings(), sackMax->text());
    ml::machinability.set(settings(), QString::number(checkedCode(machsort)));
    // A hidden serial number is not written, so the saved next serial survives a mailing that
    // takes its numbers from elsewhere.
    if (serialNo->isVisibleTo(this))
        ml::nextSerial.set(settings(), serialNo->text());
    ml::serialSource.set(settings(), QString::number(checkedCode(serialType)));
}

// Runs on the lines just written. setMailtypeCategories is given only the category object, so it
// must follow setMailtype, which brings the settings into it.
void TMailTypeDlog::afterSave()
{
    jobdata::setMailtype(m_category, settings());
    jobdata::setMailtypeCategories(m_category);
    jobdata::setuptraysizes(m_category, settings());
    // There may be no main window, and then there is no caption to refresh.
    if (TMainWindow* window = mainWindow())
        window->updateQualificationCaption(settings());
}

// One window is kept between calls, and the pointer clears itself when the main window that owns
// it is destroyed. A call with other settings or another category deletes the old window, so a
// reference from an earlier call should not be kept.
TMailTypeDlog& mailTypeDlog(jobdata::Settings& settings, jobdata::MailCategory& category)
{
    static QPointer<TMailTypeDlog> dialog;
    return keptWindow(dialog, nullptr, settings, category);
}

int MailTypeCaller(jobdata::Settings& settings, jobdata::MailCategory& category, bool wizardStep)
{
    return mailTypeDlog(settings, category).showAs(wizardStep);
}

} // namespace app
