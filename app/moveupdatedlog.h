#pragma once
// The move-update methods dialog: how a Marketing Mail or Parcel Select Lightweight mailer meets
// the move-update requirement, as ten flags the postage statement marks. The menus stay enabled
// while it is shown.
#include "app/settingsdialog.h"

#include <array>

class QCheckBox;

namespace app {

class TmoveUpdateDlog : public SettingsDialog {
    Q_OBJECT
public:
    explicit TmoveUpdateDlog(jobdata::Settings& settings, QWidget* parent = nullptr);

    QCheckBox *currentResident = nullptr, *directlyAcquired = nullptr, *acsAny = nullptr, *acsFullService = nullptr,
              *acsOneCode = nullptr, *acsKeyline = nullptr, *acsEndorsement = nullptr, *ncoa = nullptr,
              *accuracy = nullptr, *legal = nullptr;
    QWidget* Panel1 = nullptr;   // the methods, for the classes that need them
    QWidget* Panel2 = nullptr;   // the note for the classes that do not
    QLabel* moveUpdateLabel = nullptr;

    // The boxes in line order (lines 1 to 10 of the move-update settings).
    std::array<QCheckBox*, 10> boxes() const;

protected:
    void loadFields() override;
    bool checkRules(bool speaking) override;
    void writeFields() override;
    bool hasSomethingToSave() const override;

private:
    void setMethodsEnabled(bool enabled);
};

int moveUpdateCaller(jobdata::Settings& settings, bool wizardStep);
TmoveUpdateDlog& moveUpdateDlog(jobdata::Settings& settings);

} // namespace app
