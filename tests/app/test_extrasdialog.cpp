// The extra services dialog offscreen as the user meets it: the saved lines loaded into the boxes,
// fields and endorsement and saved back byte for byte, the category's rules as the boxes are
// clicked, the service type code following the ticks, the value and endorsement rules told on
// Next and silent on OK and Back, Cancel, and the look of the window.
#include "app/extrasdlog.h"
#include "platform/webpages.h"
#include "settingsfixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using app::SettingsDialog;
using app::TExtrasDlog;
using settingstest::DialogDriver;
namespace ex = jobdata::extras;

void key(QWidget* widget, int code, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    key(field, Qt::Key_Backspace);
    for (QChar c : text)
        key(field, c.toUpper().unicode(), QString(c));
}

// The checked boxes by name, in line order.
QString checkedBoxes(const TExtrasDlog& d)
{
    QStringList on;
    for (QCheckBox* b : d.boxes()) {
        if (b->isChecked())
            on.append(b->objectName());
    }
    return on.join(u' ');
}

QString enabledBoxes(const TExtrasDlog& d)
{
    QStringList on;
    for (QCheckBox* b : d.boxes()) {
        if (b->isEnabled())
            on.append(b->objectName());
    }
    return on.join(u' ');
}

const QString codeCaption = QStringLiteral("The USPS Service Type ID code that will be encoded into your barcode is: ");

class ExtrasDialog : public settingstest::SettingsHome {
protected:
    // The mail category and the extra services file as saved.
    void saved(const char* mailClass, const char* size, const QStringList& extrasLines)
    {
        jobdata::mailtype::mailClass.set(settings, QString::fromLatin1(mailClass));
        jobdata::mailtype::sizeCategory.set(settings, QString::fromLatin1(size));
        settings.mailtypeList.save();
        for (int i = 0; i < extrasLines.size(); ++i)
            ex::lines[size_t(i)].set(settings, extrasLines[i]);
        settings.extrasList.save();
    }
    // Acts on the dialog when it comes up.
    void then(std::function<void(TExtrasDlog&)> action)
    {
        driver.then([action](SettingsDialog& d) { action(static_cast<TExtrasDlog&>(d)); });
    }
    DialogDriver driver;
};

TEST_F(ExtrasDialog, LoadsEveryLineAndSavesEveryLineBack)
{
    saved("1", "4",
          {"f", "f", "f", "t", "f", "t", "t", "f", "f", "f", "250.00", "1200.50", "TEMP-RTN SERVICE REQUESTED"});
    then([](TExtrasDlog& d) {
        EXPECT_EQ(d.windowTitle(), jobdata::programTitle + QStringLiteral(" - Extra Mailing Services"));
        EXPECT_TRUE(d.okBtn->isVisible());
        EXPECT_FALSE(d.nextBtn->isVisible());
        EXPECT_FALSE(d.backBtn->isVisible());
        EXPECT_EQ(checkedBoxes(d), QStringLiteral("sigconf registered restricted"));
        EXPECT_EQ(enabledBoxes(d), QStringLiteral("uspstrack inslow inshigh sigconf Certified registered restricted rtnrcpt"));
        EXPECT_EQ(d.InsuredVal->text(), QStringLiteral("250.00"));
        EXPECT_FALSE(d.InsuredVal->isEnabled());
        EXPECT_EQ(d.RegisteredVal->text(), QStringLiteral("1200.50"));
        EXPECT_TRUE(d.RegisteredVal->isEnabled());
        EXPECT_TRUE(d.endorsementButtons[app::TRSR]->isChecked());
        EXPECT_TRUE(d.endorsementButtons[app::TRSR]->isEnabled());
        EXPECT_TRUE(d.bulkinslabel->isHidden());
        EXPECT_EQ(d.servicetypecode->text(), codeCaption + QStringLiteral("940"));
        d.okBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, false), 1);
    EXPECT_EQ(fileOf(settings.extrasList),
              QByteArray("\nf\nf\nf\nt\nf\nt\nt\nf\nf\nf\n250.00\n1200.50\nTEMP-RTN SERVICE REQUESTED\n"));

    // Changed through the windows: tracking clears the rest, then certified mail with a paper
    // receipt and "Return Service Requested".
    then([](TExtrasDlog& d) {
        d.uspstrack->click();
        EXPECT_EQ(checkedBoxes(d), QStringLiteral("uspstrack"));
        EXPECT_FALSE(d.RegisteredVal->isEnabled());
        d.Certified->click();
        d.rtnrcpt->click();
        d.endorsementButtons[app::RSR]->click();
        EXPECT_EQ(d.servicetypecode->text(), codeCaption + QStringLiteral("147"));
        d.okBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, false), 1);
    // The closed value fields keep their saved lines.
    EXPECT_EQ(fileOf(settings.extrasList),
              QByteArray("\nf\nf\nf\nf\nt\nf\nf\nf\nt\nf\n250.00\n1200.50\nRETURN SERVICE REQUESTED\n"));
    EXPECT_TRUE(prompts().records().empty());
    EXPECT_TRUE(driver.unexpected.isEmpty());
}

// The code shown follows every tick, in the codes of the mailing's class.
TEST_F(ExtrasDialog, TheServiceTypeCodeFollowsTheTicks)
{
    saved("1", "4", {"t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", ""});
    QStringList seen;
    then([&seen](TExtrasDlog& d) {
        const auto shown = [&] { seen.append(d.servicetypecode->text().mid(codeCaption.size())); };
        EXPECT_TRUE(d.servicetypecode->text().startsWith(codeCaption));
        shown();                 // tracking
        d.sigconf->click();      // signature alone
        shown();
        d.restricted->click();   // with restricted delivery
        shown();
        d.registered->click();   // registered with signature and restricted delivery
        shown();
        d.inshigh->click();      // insurance over $500 with restricted delivery
        shown();
        d.rtnrcpt->click();
        shown();
        d.CancelBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, false), 0);
    // Insurance over $500 keeps restricted delivery and clears the rest.
    EXPECT_EQ(seen.join(u' ').toStdString(), "001 021 894 940 174 189");

    // Bound Printed Matter: the same boxes carry the codes of their class.
    saved("3", "4", {"t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", ""});
    then([](TExtrasDlog& d) {
        EXPECT_EQ(d.servicetypecode->text(), codeCaption + QStringLiteral("419"));
        d.rtnrcptmdse->click();
        EXPECT_EQ(checkedBoxes(d), QStringLiteral("rtnrcptmdse"));
        EXPECT_EQ(d.servicetypecode->text(), codeCaption + QStringLiteral("469"));
        d.CancelBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, false), 0);
}

TEST_F(ExtrasDialog, UntickingTheOnlyTrackableServiceIsRefusedOnce)
{
    saved("1", "4", {"t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", ""});
    then([](TExtrasDlog& d) {
        d.uspstrack->click();
        EXPECT_TRUE(d.uspstrack->isChecked());
        d.CancelBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, true), 0);
    // One message: the box checked again by the rule starts no other handler.
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral(
                  "Sorry, all First Class parcels must have at least one of the following: USPS Tracking, Insurance, "
                  "Certified, Registered or Signature Confirmation. You need to select another option before you can "
                  "turn USPS Tracking off.")});
}

TEST_F(ExtrasDialog, MarketingParcelsOfferOnlyTrackingAndNoEndorsement)
{
    saved("0", "3",
          {"t", "t", "f", "t", "t", "f", "t", "t", "t", "t", "20", "", "ADDRESS SERVICE REQUESTED"});
    then([](TExtrasDlog& d) {
        EXPECT_EQ(checkedBoxes(d), QStringLiteral("uspstrack"));
        EXPECT_EQ(enabledBoxes(d), QStringLiteral("uspstrack"));
        EXPECT_FALSE(d.endorsementBox->isEnabled());
        EXPECT_TRUE(d.endorsementButtons[app::NoEndorsement]->isChecked());
        EXPECT_TRUE(d.nextBtn->isVisible());
        EXPECT_TRUE(d.backBtn->isVisible());
        d.uspstrack->click();   // Marketing Mail may go without tracking
        d.nextBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, true), 1);
    EXPECT_EQ(fileOf(settings.extrasList), QByteArray("\nf\nf\nf\nf\nf\nf\nf\nf\nf\nf\n20\n\n\n"));
    EXPECT_TRUE(prompts().records().empty());
}

// "Temp-Rtn Service Requested" is only for First-Class: loaded for another class it becomes "No
// Endorsement", and its button cannot be chosen.
TEST_F(ExtrasDialog, TheTemporaryReturnEndorsementIsOnlyForFirstClass)
{
    for (const char* mailClass : {"3", "4", "0"}) {
        SCOPED_TRACE(mailClass);
        saved(mailClass, "4",
              {"f", "t", "f", "f", "f", "f", "f", "f", "f", "f", "20", "", "TEMP-RTN SERVICE REQUESTED"});
        then([](TExtrasDlog& d) {
            EXPECT_TRUE(d.endorsementBox->isEnabled());
            EXPECT_FALSE(d.endorsementButtons[app::TRSR]->isEnabled());
            EXPECT_TRUE(d.endorsementButtons[app::NoEndorsement]->isChecked());
            d.endorsementButtons[app::FSR]->click();
            d.okBtn->click();
        });
        EXPECT_EQ(app::extrasCaller(settings, false), 1);
        EXPECT_TRUE(fileOf(settings.extrasList).endsWith("\n20\n\nFORWARDING SERVICE REQUESTED\n"));
    }
    // A line that names no button leaves the choice of the last showing.
    saved("1", "4", {"t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", "PLEASE FORWARD"});
    then([](TExtrasDlog& d) {
        EXPECT_TRUE(d.endorsementButtons[app::FSR]->isChecked());
        d.CancelBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, false), 0);
}

// Marketing Mail other parcels: each rule is told on Next at its field or group and the dialog
// stays; once mended, Next saves.
TEST_F(ExtrasDialog, NextTellsEachRuleAtItsFieldUntilMended)
{
    saved("0", "4", {"t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", "ELECTRONIC SERVICE REQUESTED"});
    QStringList pointed;
    then([&pointed](TExtrasDlog& d) {
        d.nextBtn->click();   // tracking wants an address correction that forwards or returns
        pointed.append(d.pointedAt());
        EXPECT_TRUE(d.endorsementBox->isEnabled()) << "the blink leaves the group as the category has it";
        d.endorsementButtons[app::CSR]->click();
        d.inslow->click();
        type(d.InsuredVal, QStringLiteral("$20"));
        d.nextBtn->click();   // not a value
        pointed.append(d.pointedAt());
        type(d.InsuredVal, QStringLiteral("1.2.3"));
        d.nextBtn->click();   // not a number either: told the same, no error
        pointed.append(d.pointedAt());
        type(d.InsuredVal, QStringLiteral("500.00"));
        d.nextBtn->click();   // change service does not serve insurance
        pointed.append(d.pointedAt());
        d.endorsementButtons[app::ASR]->click();
        d.nextBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, true), 1);
    EXPECT_EQ(pointed, (QStringList{"endorsement", "InsuredVal", "InsuredVal", "endorsement"}));
    const QString low = QStringLiteral(
        "If \"Insurance $500 or less\" is checked, then \"Insured Value\" must be withn 1.00 to 500.00.");
    EXPECT_EQ(prompts().texts(),
              (QStringList{QStringLiteral("For Marketing Mail nonprofit parcels, if you USPS tracking, you must select one "
                                          "of the following:\r\rAddress Service Requested\rChange Service Requested\r"
                                          "Forwarding Service Requested\rReturn Service Requested"),
                           low, low,
                           QStringLiteral("For Marketing Mail nonprofit parcels, if you select insurance or return receipt "
                                          "for merchandise, you must select one of the following:\r\rAddress Service "
                                          "Requested\rForwarding Service Requested\rReturn Service Requested")}));
    EXPECT_EQ(fileOf(settings.extrasList),
              QByteArray("\nt\nt\nf\nf\nf\nf\nf\nf\nf\nf\n500.00\n\nADDRESS SERVICE REQUESTED\n"));
}

TEST_F(ExtrasDialog, OkWithABadValueStaysSilentAndBackLeavesUnsaved)
{
    saved("1", "4", {"f", "f", "t", "f", "f", "f", "f", "f", "f", "f", "750", "", ""});
    const QByteArray before = fileOf(settings.extrasList);
    then([](TExtrasDlog& d) {
        type(d.InsuredVal, QStringLiteral("500.00"));
        d.okBtn->click();
        EXPECT_TRUE(d.isVisible()) << "OK with a bad value keeps the dialog open";
        d.CancelBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, false), 0);
    then([](TExtrasDlog& d) {
        EXPECT_EQ(d.InsuredVal->text(), QStringLiteral("750")) << "the cancelled value is gone";
        d.sigconf->click();
        d.inshigh->click();
        type(d.InsuredVal, QStringLiteral("6000"));
        d.backBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, true), -1);
    EXPECT_EQ(fileOf(settings.extrasList), before);
    EXPECT_EQ(ex::insuredValue.text(settings), QStringLiteral("750"));
    EXPECT_FALSE(ex::signature.isTrue(settings));
    EXPECT_TRUE(prompts().records().empty());
    // Back with good fields saves and still goes back.
    then([](TExtrasDlog& d) {
        type(d.InsuredVal, QStringLiteral("5000"));
        d.backBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, true), -1);
    EXPECT_EQ(fileOf(settings.extrasList), QByteArray("\nf\nf\nt\nf\nf\nf\nf\nf\nf\nf\n5000\n\n\n"));
}

TEST_F(ExtrasDialog, CancelAfterEditsKeepsTheFileAndTheNextShowingReloads)
{
    saved("4", "4", {"f", "f", "f", "t", "f", "f", "t", "f", "f", "f", "", "", "RETURN SERVICE REQUESTED"});
    const QByteArray before = fileOf(settings.extrasList);
    then([](TExtrasDlog& d) {
        EXPECT_EQ(checkedBoxes(d), QStringLiteral("sigconf restricted"));
        EXPECT_FALSE(d.bulkinslabel->isHidden());
        d.uspstrack->click();
        d.inslow->click();
        type(d.InsuredVal, QStringLiteral("99"));
        d.endorsementButtons[app::ASR]->click();
        d.HelpBtn->click();
        d.CancelBtn->click();
    });
    QList<QUrl> opened;
    platform::setUrlOpener([&opened](const QUrl& url) { opened.append(url); });
    EXPECT_EQ(app::extrasCaller(settings, false), 0);
    platform::setUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].fileName(), QStringLiteral("extras.html"));
    EXPECT_EQ(fileOf(settings.extrasList), before);
    then([](TExtrasDlog& d) {
        EXPECT_EQ(checkedBoxes(d), QStringLiteral("sigconf restricted"));
        EXPECT_TRUE(d.InsuredVal->text().isEmpty());
        EXPECT_FALSE(d.InsuredVal->isEnabled());
        EXPECT_TRUE(d.endorsementButtons[app::RSR]->isChecked());
        d.CancelBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, false), 0);
}

// A size line the categories dialog never saves: the boxes keep the last showing and no rule runs.
TEST_F(ExtrasDialog, AnUnknownSizeShowsTheBoxesAsTheyWere)
{
    saved("1", "4", {"t", "f", "f", "f", "f", "f", "f", "f", "f", "f", "", "", ""});
    then([](TExtrasDlog& d) { d.CancelBtn->click(); });
    app::extrasCaller(settings, false);
    saved("1", "7", {"f", "f", "f", "f", "t", "f", "f", "f", "f", "f", "", "", ""});
    then([](TExtrasDlog& d) {
        EXPECT_EQ(checkedBoxes(d), QStringLiteral("uspstrack"));
        EXPECT_EQ(d.servicetypecode->text(), codeCaption + QStringLiteral("001"));
        d.CancelBtn->click();
    });
    EXPECT_EQ(app::extrasCaller(settings, false), 0);
}

// Every control lies inside its panel and no caption is cut off, in the widest state (every box
// offered), the narrowest (Marketing Parcels) and with the bulk insurance note (Lightweight).
TEST_F(ExtrasDialog, NothingIsClippedOrOffTheWindow)
{
    const QString folder = qEnvironmentVariable("ZELMORO_SCREENSHOTS");
    for (const char* category : {"1", "0", "4"}) {
        SCOPED_TRACE(category);
        saved(category, *category == '1' ? "4" : "3",
              {"f", "f", "f", "t", "f", "t", "t", "f", "f", "f", "250.00", "1200.50", "TEMP-RTN SERVICE REQUESTED"});
        then([&](TExtrasDlog& d) {
            QApplication::processEvents();
            EXPECT_TRUE(d.rect().contains(d.childrenRect()));
            for (QWidget* w : d.content->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&d) || !w->parentWidget())
                    continue;
                EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << w->objectName().toStdString();
                if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
                    if (label->wordWrap()) {
                        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
                    } else {
                        EXPECT_LE(label->sizeHint().width(), label->width() + 2) << label->text().toStdString();
                    }
                }
                if (auto* radio = qobject_cast<QRadioButton*>(w)) {
                    EXPECT_LE(radio->sizeHint().width(), radio->width() + 2) << radio->text().toStdString();
                }
            }
            if (!folder.isEmpty())
                d.grab().save(folder + QStringLiteral("/extras-") + QLatin1String(category) + QStringLiteral(".png"));
            d.CancelBtn->click();
        });
        EXPECT_EQ(app::extrasCaller(settings, true), 0);
    }
}

} // namespace
