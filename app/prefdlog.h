#pragma once
// The preferences dialog: what the mail preparation instructions list, the sack tags' starting
// serial number and cutting box, where the job saves its sort information (and the name and
// format of a separate file), the order of the shipping labels and the bar width of their
// barcode. Last settings step of the preparation wizard.
#include "app/settingsdialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;

namespace app {

class TPrefDlog : public SettingsDialog {
    Q_OBJECT
public:
    explicit TPrefDlog(jobdata::Settings& settings, QWidget* parent = nullptr);

    QCheckBox *rejectRpt = nullptr, *pageBreaks = nullptr, *condense = nullptr, *drawbox = nullptr;
    QLineEdit* firsttray = nullptr;
    QButtonGroup *PrefOutput = nullptr, *savename = nullptr, *OutFormat = nullptr, *labelOrder = nullptr,
                 *barWidth = nullptr;
    QGroupBox *savenameBox = nullptr, *OutFormatBox = nullptr;

    // Shows the naming and format groups only while a separate output file is chosen.
    void setUp();

protected:
    void loadFields() override;
    void afterShow() override { setUp(); }
    bool checkRules(bool speaking) override;
    void writeFields() override;

private:
    // The parts of the two panels: saving and label order above, the printing options below.
    void savingOptions(QWidget* panel);
    void labelOrderOptions(QWidget* panel);
    void instructionOptions(QWidget* panel);
    void sackTagOptions(QWidget* panel);
    void shippingLabelOptions(QWidget* panel);
};

int PrefsCaller(jobdata::Settings& settings, bool wizardStep);
TPrefDlog& prefDlog(jobdata::Settings& settings);

} // namespace app
