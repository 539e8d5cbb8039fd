#pragma once
// What every settings dialog shares: it edits one settings file and is shown either alone from the
// Settings menu (with OK) or as a step of the preparation wizard (with Next, and Back where the step
// has one). The caller sets the mode, the dialog loads its fields from the settings lines, tells the
// user's changes from its own, checks its rules in order, points at the field in error and saves the
// whole file only when every rule passes.
#include "jobdata/settings.h"

#include <QDialog>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace app {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The modes a caller gives, and the marks the dialog itself sets.
    enum Mode { Loaded = 0, Single = 1, WizardStep = 2, Changing = 100 };
    // What a caller hands back: go on, go back, stop.
    enum StepResult { StepBack = -1, StepStop = 0, StepNext = 1 };
    // The dialog's result for Back (OK and Next end with 1, Cancel with 2).
    static constexpr int BackResult = 4;

    struct Design {
        QString captionSuffix;   // after the program title
        QString helpPage;        // in the help folder
        QString heading;
        QString subheading;
        bool hasBack = false;
        bool dimsMenus = true;   // the main menus are disabled while the dialog is shown
    };

    // The dialog edits the list `list` of `settings`; it keeps a reference to them.
    SettingsDialog(jobdata::Settings& settings, jobdata::SettingsList jobdata::Settings::*list, Design design,
                   QWidget* parent = nullptr);

    // The settings the dialog reads and writes.
    jobdata::Settings& settings() const { return m_settings; }
    bool shows(const jobdata::Settings& settings) const { return &settings == &m_settings; }

    // Shows the dialog modally as a wizard step or alone and returns the step result.
    int showAs(bool wizardStep);

    int Tag = 0;

    // The parts every settings dialog has, named as elsewhere in the program.
    QScrollArea* VertScrollBox1 = nullptr;
    QWidget* outerScrollBarRect = nullptr;
    QWidget* content = nullptr;   // 975 by 630, the whole layout
    QLabel* Heading = nullptr;
    QLabel* Subheading = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* nextBtn = nullptr;
    QPushButton* backBtn = nullptr;   // only in dialogs with Back

    // The object name of the field or group pointed at last (for the user it blinks).
    QString pointedAt() const { return m_pointedAt; }

    // Points at an edit field: focuses it and turns it pink three times, then selects its text.
    void blinkField(QLineEdit* field);
    // Points at a group: disables and enables it three times.
    virtual void blinkRadio(QWidget* group);

    // The handler of OK, Next and Back: checks the rules and saves when they all pass.
    void nextBtnClick(QAbstractButton* sender);
    void CancelBtnClick();
    void HelpBtnClick();

    static constexpr int layoutWidth = 975;
    static constexpr int layoutHeight = 630;

protected:
    // Fills every control from its settings line and brings the dependent controls into line.
    virtual void loadFields() = 0;
    // Setup that runs on every showing, after loading (whatever the mode).
    virtual void afterShow() {}
    // Tries the rules in order; speaking says whether failed rules show their message and point.
    virtual bool checkRules(bool speaking) = 0;
    // Writes every control into its settings line.
    virtual void writeFields() = 0;
    // What follows a successful save.
    virtual void afterSave() {}
    // Whether the dialog has anything to save in its present state (when not, OK, Next and Back
    // close without checking or saving).
    virtual bool hasSomethingToSave() const { return true; }
    // Whether a failed rule after OK shows its message too (after Next it always does).
    virtual bool speaksOnOk() const { return false; }

    // A failed rule: shows its message (warning, OK) and points at the field, when speaking.
    void fail(bool speaking, const QString& message, QLineEdit* field);
    void failGroup(bool speaking, const QString& message, QWidget* group);

    // The code of the checked button of a group, 0 when none is; checks the button of a code.
    static int checkedCode(const QButtonGroup* group);
    static void checkCode(QButtonGroup* group, int code);

    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    bool saveList();
    // The window answered OK (Next) without being shown: its fields loaded, checked and saved as
    // the button does; true when the rules passed and the settings were saved.
    bool acceptUnshown(bool wizardStep);

    jobdata::Settings& m_settings;
    jobdata::SettingsList& m_list;
    Design m_design;
    QString m_pointedAt;
};

// An edit field in the settings dialogs' look: a place, the characters it accepts (empty: any), its
// longest text and whether it turns letters into capitals as they are typed.
QLineEdit* settingsField(QWidget* parent, const QString& name, QRect geometry, const QString& allowed = {},
                         int maxLength = 0, bool upperCase = false);

// A check box whose caption wraps in a label of its own beside it, in the dialogs' look.
QCheckBox* settingsCheckBox(QWidget* parent, const QString& name, const QString& caption, QRect geometry);

// A caption in a label of its own (so that it wraps) that checks its button when clicked.
void clickThrough(QLabel* caption, QAbstractButton* button);

} // namespace app
