#pragma once
// The extra services dialog: USPS extra services for every piece of the mailing (tracking,
// insurance, signature confirmation, certified and registered mail, restricted delivery, return
// receipts), the insured and registered values, and the address correction endorsement printed on
// the labels. The ticks stay legal for the mail category as the user makes them, and the service
// type code the labels' barcodes will carry is shown live. Third step of the preparation wizard.
#include "app/extrasrules.h"
#include "app/settingsdialog.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace app {

class TExtrasDlog : public SettingsDialog {
    Q_OBJECT
public:
    explicit TExtrasDlog(jobdata::Settings& settings, QWidget* parent = nullptr);

    QCheckBox *uspstrack = nullptr, *inslow = nullptr, *inshigh = nullptr, *sigconf = nullptr, *Certified = nullptr,
              *registered = nullptr, *restricted = nullptr, *rtnrcptmdse = nullptr, *rtnrcpt = nullptr,
              *rtnrcptelect = nullptr;
    QLineEdit *InsuredVal = nullptr, *RegisteredVal = nullptr;
    QLabel *parcelTypeLabel = nullptr, *bulkinslabel = nullptr, *servicetypecode = nullptr;
    QGroupBox* endorsementBox = nullptr;   // the group "endorsement" the rules point at
    QButtonGroup* endorsement = nullptr;   // its buttons, by code
    std::array<QRadioButton*, 7> endorsementButtons{};

    // The boxes in line order (lines 1 to 10 of the extra services settings).
    std::array<QCheckBox*, extraCount> boxes() const;

    void setEndorsement(int code);
    int getEndorsement() const;

    // Brings the loaded boxes into line with the mail category.
    void parcelClassSetup();
    // The endorsement choices the mail category allows.
    void endorsementsSetup();
    // Shows the service type code of the boxes as they stand.
    void setServiceCode();
    // Points at the endorsement group, then puts back what the category allows of it.
    void blinkRadio(QWidget* group) override;

protected:
    void loadFields() override;
    bool checkRules(bool speaking) override;
    void writeFields() override;

private:
    ExtrasState readState() const;
    void showState(const ExtrasState& state);
    // The handler of every box: the rules of the user's tick.
    void boxChange(Extra changed);
};

int extrasCaller(jobdata::Settings& settings, bool wizardStep);
TExtrasDlog& extrasDlog(jobdata::Settings& settings);

} // namespace app
