#pragma once
// The mailing categories dialog: mail class, price and size category, machinability, the weight of
// one piece, the stack count and sack weight the presort needs, and where the tracking serial
// numbers come from. First step of the preparation wizard (no Back).
#include "app/settingsdialog.h"
#include "jobdata/mailcategory.h"

#include <functional>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace app {

// What the rules of the dialog look at, as the user left the controls.
struct MailTypeEntry {
    int mailClass = 0;       // "0", "1", "3", "4" of the class line
    int sizeCategory = 4;    // 3 Marketing Parcels, 4 other parcels
    int machinability = 0;   // 0 machinable, 1 irregular
    QString weight;          // ounces, as typed
    QString stack;
    QString sack;
    QString serialNo;
    bool stackShown = false;
    bool serialShown = false;
    bool changed = false;    // class, size, weight or machinability differ from the saved lines
};

// The voice of the rules: a failed rule's message (empty after a question answered No) and the
// field it points at; and a question with OK and No, true for OK.
struct RuleVoice {
    std::function<void(const QString& message, const QString& field)> fail;
    std::function<bool(const QString& question)> confirm;
};

// Tries the rules in their order; true when every rule passed.
bool checkMailTypeRules(const MailTypeEntry& entry, const RuleVoice& voice);

// A weight as the user typed it: a decimal number of digits with at most one point ("8", "8.5",
// ".5", "8."); nullopt for anything else.
std::optional<double> typedDecimal(const QString& text);

// "(=2.5000 lbs.)" for 40 ounces; "(=0 lbs.)" for an empty text.
QString pcWtLbConvert(const QString& ounces);

class TMailTypeDlog : public SettingsDialog {
    Q_OBJECT
public:
    // The dialog edits the mailing categories settings of `settings`; a save derives the mail
    // category `category` from them anew.
    TMailTypeDlog(jobdata::Settings& settings, jobdata::MailCategory& category, QWidget* parent = nullptr);

    bool shows(const jobdata::Settings& settings, const jobdata::MailCategory& category) const
    {
        return SettingsDialog::shows(settings) && &category == &m_category;
    }

    QButtonGroup* Mailclass = nullptr;
    QButtonGroup* pricecat = nullptr;
    QButtonGroup* Sizecat = nullptr;
    QButtonGroup* machsort = nullptr;
    QButtonGroup* serialType = nullptr;
    QGroupBox* MailclassBox = nullptr;
    QGroupBox* pricecatBox = nullptr;
    QGroupBox* SizecatBox = nullptr;
    QGroupBox* machsortBox = nullptr;
    QGroupBox* serialTypeBox = nullptr;
    QGroupBox* SackMaxGroup = nullptr;
    QGroupBox* StackGroup = nullptr;
    QRadioButton* Commercial = nullptr;
    QRadioButton* Nonprofit = nullptr;
    QRadioButton* OtherParcels = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* PcWtLb = nullptr;
    QLabel* serialLabel = nullptr;
    QLineEdit* PcWt = nullptr;
    QLineEdit* stack = nullptr;
    QLineEdit* sackMax = nullptr;
    QLineEdit* serialNo = nullptr;

    void classsetup();
    void pricecatsetup();
    void machinesetup();
    void serialSetUp();
    void PcWtChangeTracking();

protected:
    void loadFields() override;
    void afterShow() override;
    bool checkRules(bool speaking) override;
    void writeFields() override;
    void afterSave() override;
    bool speaksOnOk() const override { return true; }

private:
    // The bands of the window, top to bottom, and the handlers that keep its controls in line.
    void classAndPriceBand();
    void shapeAndWeightBand();
    void serialNumberBand();
    void connectSetups();
    void stackset(bool shown);
    bool weightBelow160() const;

    jobdata::MailCategory& m_category;
};

int MailTypeCaller(jobdata::Settings& settings, jobdata::MailCategory& category, bool wizardStep);
TMailTypeDlog& mailTypeDlog(jobdata::Settings& settings, jobdata::MailCategory& category);

} // namespace app
