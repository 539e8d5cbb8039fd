#pragma once
// The statement information dialogs: a picture of page 1 of the mailing's postage statement form
// with an edit over every box, in the colour of what it needs (required, optional, filled by the
// program). One dialog per form (PS Form 3602 for Marketing Mail, 3600 for First-Class Package
// Service, 3605 for Bound Printed Matter and Parcel Select Lightweight), shown by the Settings
// menu and as the wizard's statement step. It saves statement.dat only when every rule passes;
// Cancel leaves the statement information as it was when the dialog opened, also after a setup
// was retrieved or saved meanwhile.
#include "app/settingsdialog.h"
#include "statements/facsimile.h"
#include "statements/statementforms.h"

#include <QHash>
#include <QPixmap>
#include <QStringList>

class QLabel;
class QScrollArea;

namespace app {

class TStatementDlog : public SettingsDialog {
    Q_OBJECT
public:
    TStatementDlog(jobdata::Settings& settings, statements::StatementForm form, QWidget* parent = nullptr);

    statements::StatementForm form() const { return m_form; }

    QScrollArea* VertScrollBoxForm = nullptr;
    QWidget* page = nullptr;   // the form page, 765 by 990, with the edits over its picture
    QLabel* picture = nullptr;
    QPushButton* saveBtn = nullptr;
    QPushButton* retrievebtn = nullptr;

    // An edit by its field name; nullptr when the form has no such field.
    QLineEdit* field(const QString& name) const { return m_fields.value(name); }
    // Whether nonprofit prices were in force when the dialog last loaded.
    bool nonprofit() const { return m_nonprofit; }
    // The field pointed at last.
    QString pointedField() const { return m_pointed; }

    // The texts of every field now.
    statements::FieldTexts fieldTexts() const;

    // A click on a box, as the mouse gives it.
    void boxClick(const QString& name);
    // The postage-type rules: which affixed-price fields show and what they hold.
    void SetUp();
    // Points at a field: scrolls to it, focuses it, blinks it three times and selects its text.
    void blinkField(QLineEdit* field);

    void retrievebtnClick();
    void saveBtnClick();

    // Ends the dialog; whatever did not end in a save puts the statement information back.
    void done(int result) override;

protected:
    void loadFields() override;
    void afterShow() override;
    bool checkRules(bool speaking) override;
    void writeFields() override;
    void afterSave() override { m_saved = true; }
    bool speaksOnOk() const override { return true; }

private:
    void dataload();
    void setBox(const QString& name, bool marked);
    bool marked(const QString& name) const;
    void showField(const QString& name, bool shown);
    QString baseStyle(const QLineEdit* edit) const;
    QPixmap facsimilePixmap(statements::FacsimilePage pageShown);

    statements::StatementForm m_form;
    bool m_nonprofit = false;
    QHash<QString, QLineEdit*> m_fields;
    QString m_pointed;
    QStringList m_snapshot;       // statementList when the dialog opened
    QString m_setupSnapshot;      // and the setup used last
    bool m_saved = false;
    bool m_demoNoticeShown = false;   // the demo company's notice, once a session
    QHash<int, QPixmap> m_pictures;   // the facsimile pages drawn so far
};

class Tstatement3602dlog : public TStatementDlog {
    Q_OBJECT
public:
    explicit Tstatement3602dlog(jobdata::Settings& settings, QWidget* parent = nullptr);
};
class Tstatement3600dlog : public TStatementDlog {
    Q_OBJECT
public:
    explicit Tstatement3600dlog(jobdata::Settings& settings, QWidget* parent = nullptr);
};
class Tstatement3605dlog : public TStatementDlog {
    Q_OBJECT
public:
    explicit Tstatement3605dlog(jobdata::Settings& settings, QWidget* parent = nullptr);
};

// The dialogs, each made the first time it is needed.
TStatementDlog& statement3602dlog(jobdata::Settings& settings);
TStatementDlog& statement3600dlog(jobdata::Settings& settings);
TStatementDlog& statement3605dlog(jobdata::Settings& settings);

// Shows the statement dialog of the mail class (mailtype.dat line 1): "0" PS Form 3602, "1" 3600,
// "3" and "4" 3605; any other class shows nothing and gives 0. Returns the step result.
int StatementInformationCaller(jobdata::Settings& settings, bool wizardStep);

} // namespace app
