#pragma once
// The mailer and post office dialog: the Job ID, the Mailer IDs, the return address, the post office
// of the permit or meter, the mailer's home ZIP code and the post office or sorting centre where
// the mail is entered. Second step of the preparation wizard.
#include "app/settingsdialog.h"
#include "jobdata/context.h"

#include <functional>

class QButtonGroup;
class QGroupBox;
class QRadioButton;

namespace app {

// The fields the rules look at, as the user left them, and the class of the mailing.
struct MailerEntry {
    QString mailerId, ownerMid, homeZip, mlrZip, mlrCity, mlrState, return4, permitCity, permitState, permitZip,
        permitNumber, meterSerial;
    QString mailClass;   // the class line of the mailing categories
};

// The first failed rule: its message and the field it points at; an empty message when all pass.
struct RuleFailure {
    QString message;
    QString field;
};
RuleFailure checkMailerRules(const MailerEntry& entry);

class TMlrInfoDlog : public SettingsDialog {
    Q_OBJECT
public:
    // The dialog edits the mailer settings of `context`; the home ZIP code is looked up in its
    // reference tables and a saved post office ZIP code sets its local zone chart.
    explicit TMlrInfoDlog(jobdata::Context& context, QWidget* parent = nullptr);

    bool shows(const jobdata::Context& context) const { return &context == &m_context; }
    // A step of the USPS test-label run goes forward only: it has no Back.
    void setTestRun(bool testRun) { m_testRun = testRun; }

    QLineEdit *JobID = nullptr, *MailerID = nullptr, *ownerMid = nullptr, *return1 = nullptr, *return2 = nullptr,
              *return3 = nullptr, *return4 = nullptr, *permitcity = nullptr, *permitstate = nullptr,
              *permitzip = nullptr, *permitnumber = nullptr, *meterSerial = nullptr, *homeZip = nullptr,
              *MlrCity = nullptr, *MlrState = nullptr, *MlrZip = nullptr;
    QLabel* scfLabel = nullptr;
    QGroupBox* MlrSendBox = nullptr;
    QButtonGroup* MlrSend = nullptr;
    QRadioButton *local = nullptr, *scf = nullptr, *ndc = nullptr;

    // Looks up the home ZIP code's sorting centres and explains the discounts; warns about a ZIP
    // code without an SCF.
    void PostOfficeSetup();
    void citystatesetup();

protected:
    void loadFields() override;
    bool checkRules(bool speaking) override;
    void writeFields() override;
    void afterSave() override;

private:
    // The left panel (what goes on the labels and into the USPS file) with the permit's post office
    // at its foot, and the right one (the post office the mail is entered at) with its choice box.
    void labelInformationPanel();
    void permitOfficeFields(QWidget* panel);
    void postOfficePanel();
    void entryChoiceBox(QWidget* panel);
    void MlrSendClick(int code);
    QString m_lookedUp;   // the home ZIP code looked up last
    jobdata::Context& m_context;
    bool m_testRun = false;
};

// Shows the dialog alone or as a wizard step; a step of the USPS test-label run (testRun) is shown
// as a wizard step without Back.
int MailerInfoCaller(jobdata::Context& context, bool wizardStep, bool testRun = false);
TMlrInfoDlog& mlrInfoDlog(jobdata::Context& context);

} // namespace app
