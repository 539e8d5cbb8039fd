/*
 * Builds the preferences dialog and moves its choices between the controls and the job's settings.
 * Each radio button has a numeric code, which is both its id in the button group and the number
 * stored in the settings, so loading looks a button up by the saved number and saving writes the
 * checked one back. The output choice also controls two further boxes, for the name and format of
 * a separate file, which are shown and saved just for that choice. The length allowed for the sack
 * tag serial depends on the Mailer ID and is set anew at each load.
 */
#include "app/prefdlog.h"

#include "app/mainwindow.h"
#include "app/keptwindow.h"
#include "app/shell.h"
#include "forms/widgets.h"
#include "jobdata/settingslines.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QTransform>

namespace app {

namespace {

namespace pr = jobdata::prefs;

// The text form in which writeFields stores the check boxes: "t" for on, "f" for off.
const QString flag(bool on)
{
    return on ? QStringLiteral("t") : QStringLiteral("f");
}

// Gives just the titled frame. The codes of the buttons inside come from a separate QButtonGroup,
// which each caller creates and hands to choice.
QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& title, QRect geometry)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setFont(forms::robotoFont(9, true));
    return box;
}

// A radio button whose caption wraps in a label beside it, clicking the label checking the button.
QRadioButton* choice(QGroupBox* box, QButtonGroup* group, int code, const QString& name, const QString& caption,
                     QRect geometry)
{
    // The button has no caption of its own because a QRadioButton does not wrap its text. The
    // geometry covers both parts: QRect(8, 20, 564, 30) puts the button at (8, 21) and the label
    // at (28, 20) with a width of 544.
    auto* button = new QRadioButton(box);
    button->setObjectName(name);
    button->setGeometry(geometry.x(), geometry.y() + 1, 18, 18);
    // The code ends up in the settings, so renumbering a button would change the meaning of
    // choices already saved.
    group->addButton(button, code);
    auto* label = forms::textLabel(box, caption, QRect(geometry.x() + 20, geometry.y(), geometry.width() - 20,
                                                       geometry.height()),
                                   forms::robotoFont(9), forms::darkText, true);
    clickThrough(label, button);
    return button;
}

// The titles over each part of a panel.
QFont titleFont()
{
    return forms::robotoFont(10, true);
}

// Said over both the saving and the label order choices.
QString savingExplained()
{
    return QStringLiteral("Zelmoro provides information to help you prepare and track your mailing. You can choose how "
                          "Zelmoro saves this information.");
}

// Makes a vertical caption by drawing the text on a horizontal picture and turning that. A strip
// 28 wide and 262 high starts as a picture 262 wide and 28 high; rotated by 270 degrees it fits
// the strip and reads from bottom to top.
void sideCaption(QWidget* parent, const QString& text, QRect geometry)
{
    // The object name comes from the caption without spaces and ampersands: "Saving & Sorting
    // Options" gives "SavingSortingOptionsStrip".
    QWidget* strip = forms::panel(parent, text.simplified().remove(u' ').remove(u'&') + QStringLiteral("Strip"), geometry);
    QPixmap picture = forms::sharpPixmap(QSize(geometry.height(), geometry.width()));
    {
        // The painter lives in its own block so that it has finished with the picture before the
        // picture is rotated below.
        QPainter painter(&picture);
        painter.setFont(forms::robotoFont(10, true));
        painter.setPen(forms::darkText);
        // Without the Qt::TextShowMnemonic flag, drawText prints an ampersand as it is, so the "&"
        // in a caption needs no doubling.
        painter.drawText(QRect(0, 0, geometry.height(), geometry.width()), Qt::AlignCenter, text);
    }
    auto* label = new QLabel(strip);
    label->setGeometry(0, 0, geometry.width(), geometry.height());
    label->setPixmap(picture.transformed(QTransform().rotate(270)));
}

} // namespace

TPrefDlog::TPrefDlog(jobdata::Settings& settings, QWidget* parent)
    : SettingsDialog(settings, &jobdata::Settings::prefsList,
                     {QStringLiteral(" - Preferences"), QStringLiteral("prefs.html"), QStringLiteral("Zelmoro Preferences"),
                      QStringLiteral("These settings determine how Zelmoro operates. "), true, true},
                     parent)
{
    setObjectName(QStringLiteral("PrefDlog"));
    sideCaption(content, QStringLiteral("Saving & Sorting Options"), QRect(8, 66, 28, 262));
    // Two methods share this panel and must keep to their own columns: the saving options run from
    // x = 10 to 590, the label order from 610 to 910.
    QWidget* p1 = forms::panel(content, QStringLiteral("Panel1"), QRect(40, 66, 921, 262));
    savingOptions(p1);
    labelOrderOptions(p1);

    sideCaption(content, QStringLiteral("Printing Options"), QRect(8, 336, 28, 250));
    // Three columns share this panel, starting at x = 10, 316 and 612; a wider control in one of
    // them would run into the next.
    QWidget* p2 = forms::panel(content, QStringLiteral("Panel2"), QRect(40, 336, 921, 250));
    instructionOptions(p2);
    sackTagOptions(p2);
    shippingLabelOptions(p2);

    // A change of choice sends two signals, one for the button going off and one for the button
    // coming on; reacting to the second is enough. Toggles that come while the dialog is not
    // visible are passed over, so setUp has to run separately for those.
    connect(PrefOutput, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on && isVisible())
            setUp();
    });
}

void TPrefDlog::savingOptions(QWidget* p1)
{
    forms::textLabel(p1, QStringLiteral("Saving Tracking and Sorting Infomation"), QRect(10, 6, 580, 20), titleFont(),
                     forms::darkText);
    forms::textLabel(p1, savingExplained(), QRect(10, 26, 580, 32), forms::robotoFont(8), forms::darkText, true);
    QGroupBox* out = groupBox(p1, QStringLiteral("PrefOutput"),
                              QStringLiteral("How should Zelmoro save the information for your mailing?"),
                              QRect(10, 58, 580, 126));
    PrefOutput = new QButtonGroup(this);
    choice(out, PrefOutput, 0, QStringLiteral("sortlist"),
           QStringLiteral("Save tracking numbers and sort my mailing list by sack.\n(Recommended for Excel, csv, "
                          "tab-separated, Access or dBase files)."),
           QRect(8, 20, 564, 30));
    choice(out, PrefOutput, 1, QStringLiteral("nosort"),
           QStringLiteral("Save tracking numbers, but leave my mailing list in its original order."), QRect(8, 52, 564, 18));
    // Code 2 is the one setUp tests for to show the file name and format boxes, so the two places
    // must change together.
    choice(out, PrefOutput, 2, QStringLiteral("separate"),
           QStringLiteral("Save tracking numbers and sack numbers in a separate file.\n(Recommended for Filemaker Pro "
                          "users)"),
           QRect(8, 70, 270, 50));
    choice(out, PrefOutput, 3, QStringLiteral("nosave"),
           QStringLiteral("Do not save tracking numbers or sort my mailing list.\nJust create my reports and labels."),
           QRect(290, 70, 282, 50));
    // The name and format of a separate file, shown only while one is chosen.
    savenameBox = groupBox(p1, QStringLiteral("savename"), QStringLiteral("How should the output file be named?"),
                           QRect(10, 190, 330, 64));
    savename = new QButtonGroup(this);
    choice(savenameBox, savename, 0, QStringLiteral("default"),
           QStringLiteral("Name it \"Z$sort1.txt\", without asking."), QRect(8, 20, 316, 18));
    choice(savenameBox, savename, 1, QStringLiteral("custom"), QStringLiteral("Let me name it each time."),
           QRect(8, 40, 316, 18));
    // This box and savenameBox are kept as members, unlike the other frames, because setUp shows
    // and hides them and writeFields checks whether they are in use.
    OutFormatBox = groupBox(p1, QStringLiteral("OutFormat"), QStringLiteral("What file format should be used?"),
                            QRect(350, 190, 240, 64));
    OutFormat = new QButtonGroup(this);
    choice(OutFormatBox, OutFormat, 0, QStringLiteral("comma"), QStringLiteral("Comma-separated (.csv)"),
           QRect(8, 20, 226, 18));
    choice(OutFormatBox, OutFormat, 1, QStringLiteral("tab"), QStringLiteral("Tab-delimited (.tab)"), QRect(8, 40, 226, 18));
}

void TPrefDlog::labelOrderOptions(QWidget* p1)
{
    forms::textLabel(p1, QStringLiteral("Sorting Your Shipping Labels"), QRect(610, 6, 300, 20), titleFont(),
                     forms::darkText);
    forms::textLabel(p1, savingExplained(), QRect(610, 26, 300, 44), forms::robotoFont(8), forms::darkText, true);
    QGroupBox* order = groupBox(p1, QStringLiteral("labelOrder"),
                                QStringLiteral("In what order should the shipping labels be printed?"),
                                QRect(610, 72, 300, 112));
    labelOrder = new QButtonGroup(this);
    choice(order, labelOrder, 0, QStringLiteral("labelsBySack"),
           QStringLiteral("Print them in order by sack (and by bundle, where applicable)"), QRect(8, 22, 284, 36));
    choice(order, labelOrder, 1, QStringLiteral("labelsNoSort"),
           QStringLiteral("Print them in the same order as my original mailing list file."), QRect(8, 62, 284, 36));
}

void TPrefDlog::instructionOptions(QWidget* p2)
{
    forms::textLabel(p2, QStringLiteral("Mail Preparation Instructions Report"), QRect(10, 6, 290, 20), titleFont(),
                     forms::darkText);
    rejectRpt = settingsCheckBox(p2, QStringLiteral("rejectRpt"),
                         QStringLiteral("Include a list of pieces that are rejected by Zelmoro, with the reason for "
                                        "rejection of each."),
                         QRect(10, 32, 290, 48));
    pageBreaks = settingsCheckBox(p2, QStringLiteral("pageBreaks"), QStringLiteral("Start each sack on a new page."),
                          QRect(10, 84, 290, 20));
    condense = settingsCheckBox(p2, QStringLiteral("condense"),
                        QStringLiteral("Save paper by listing only the 3-digit area, instead of individual zips, when all "
                                       "zips in that 3-digit area go into the same sack, (or into the same bundle, where "
                                       "bundles are used.)  "),
                        QRect(10, 110, 290, 96));
}

// Builds the field for the first tag serial and the cutting box choice. The length limit of the
// field is replaced in loadFields, which knows the Mailer ID.
void TPrefDlog::sackTagOptions(QWidget* p2)
{
    forms::textLabel(p2, QStringLiteral("Sack Tags"), QRect(316, 6, 280, 20), titleFont(), forms::darkText);
    forms::textLabel(p2,
                     QStringLiteral("USPS requires each sack tag to include a serial number that is not repeated in any "
                                    "45-day period. Zelmoro automatically numbers the tags in sequence. The starting serial "
                                    "number for tags in this mailing is:"),
                     QRect(316, 32, 280, 96), forms::robotoFont(9), forms::darkText, true);
    firsttray = settingsField(p2, QStringLiteral("firsttray"), QRect(316, 132, 100, 22), QStringLiteral("1234567890"), 8);
    drawbox = settingsCheckBox(p2, QStringLiteral("drawbox"),
                       QStringLiteral("Check here if you want Zelmoro to draw a cutting box around each sack tag."),
                       QRect(316, 166, 280, 48));
}

void TPrefDlog::shippingLabelOptions(QWidget* p2)
{
    forms::textLabel(p2, QStringLiteral("Shipping Labels"), QRect(612, 6, 300, 20), titleFont(), forms::darkText);
    forms::textLabel(p2,
                     QStringLiteral("Depending on your printer and paper, you may need to adjust the bar width for the "
                                    "barcodes on your shipping labels in otder to meet USPS standards. Zelmoro offers two "
                                    "options. "),
                     QRect(612, 32, 300, 80), forms::robotoFont(9), forms::darkText, true);
    QGroupBox* bars = groupBox(p2, QStringLiteral("barWidth"), QStringLiteral("What bar width works best for you?"),
                               QRect(612, 118, 300, 50));
    barWidth = new QButtonGroup(this);
    choice(bars, barWidth, 0, QStringLiteral("BarNarrow"), QStringLiteral("Narrow"), QRect(8, 22, 120, 18));
    choice(bars, barWidth, 1, QStringLiteral("barWider"), QStringLiteral("Wider"), QRect(150, 22, 120, 18));
}

void TPrefDlog::loadFields()
{
    // A 9-digit Mailer ID leaves room for five digits of the tag serial; a longer saved serial is
    // shown as "1" and reaches the file only when the user saves.
    const bool longMid = jobdata::mailer::mailerId.text(settings()).size() == 9;
    // The limit must be set before the text. QLineEdit cuts text that is too long, so if the limit
    // of 5 from an earlier job were still in force, an eight-digit serial would lose its last
    // three digits.
    firsttray->setMaxLength(longMid ? 5 : 8);
    rejectRpt->setFocus();
    rejectRpt->setChecked(pr::listRejects.isTrue(settings()));
    pageBreaks->setChecked(pr::sackPerPage.isTrue(settings()));
    condense->setChecked(pr::condenseZips.isTrue(settings()));
    const QString serial = pr::nextContainerSerial.text(settings());
    // With a 9-character Mailer ID, "123456" is replaced by "1" and not cut to "12345", while
    // "12345" still fits and is kept.
    firsttray->setText(longMid && serial.size() > 5 ? QStringLiteral("1") : serial);
    drawbox->setChecked(pr::tagCuttingBox.isTrue(settings()));
    // Text that is not a number converts to 0 and so selects the first choice. A number without a
    // button, such as 7 for the output choice, leaves the group as it was.
    const auto set = [this](QButtonGroup* group, const jobdata::SettingsLine& line) {
        if (QAbstractButton* b = group->button(line.text(settings()).toInt()))
            b->setChecked(true);
    };
    set(PrefOutput, pr::saveResults);
    set(savename, pr::outputFileName);
    set(OutFormat, pr::outputFileFormat);
    set(labelOrder, pr::labelOrder);
    set(barWidth, pr::labelBarWidth);
}

// Hiding the two boxes does not clear them, so a name or format picked earlier is still there when
// the user returns to the separate file.
void TPrefDlog::setUp()
{
    const bool separate = checkedCode(PrefOutput) == 2;
    savenameBox->setVisible(separate);
    OutFormatBox->setVisible(separate);
}

// The serial is the one preference that can block saving, and it is tested just for being empty;
// its length is already held down by the limit set in loadFields.
bool TPrefDlog::checkRules(bool speaking)
{
    if (!firsttray->text().isEmpty())
        return true;
    fail(speaking, QStringLiteral("Sorry, the starting sack serial number must be filled in."), firsttray);
    return false;
}

void TPrefDlog::writeFields()
{
    pr::listRejects.set(settings(), flag(rejectRpt->isChecked()));
    pr::sackPerPage.set(settings(), flag(pageBreaks->isChecked()));
    pr::condenseZips.set(settings(), flag(condense->isChecked()));
    // Stores what the field shows, so a long serial that was displayed as "1" is overwritten at
    // this point.
    pr::nextContainerSerial.set(settings(), firsttray->text());
    pr::tagCuttingBox.set(settings(), flag(drawbox->isChecked()));
    pr::saveResults.set(settings(), QString::number(checkedCode(PrefOutput)));
    // isVisibleTo asks whether the box would show if the dialog did, so the answer holds even when
    // the dialog itself is hidden. When another output choice is active, the stored file name and
    // format choices are left untouched.
    if (savenameBox->isVisibleTo(this))
        pr::outputFileName.set(settings(), QString::number(checkedCode(savename)));
    if (OutFormatBox->isVisibleTo(this))
        pr::outputFileFormat.set(settings(), QString::number(checkedCode(OutFormat)));
    pr::labelOrder.set(settings(), QString::number(checkedCode(labelOrder)));
    pr::labelBarWidth.set(settings(), QString::number(checkedCode(barWidth)));
}

// The static pointer lets later calls find the same dialog again; being a QPointer, it becomes
// null if that dialog is destroyed.
TPrefDlog& prefDlog(jobdata::Settings& settings)
{
    static QPointer<TPrefDlog> dialog;
    return keptWindow(dialog, nullptr, settings);
}

// Passes on the result of showAs unchanged, whether the dialog is shown alone or as a wizard step.
int PrefsCaller(jobdata::Settings& settings, bool wizardStep)
{
    return prefDlog(settings).showAs(wizardStep);
}

} // namespace app
