#pragma once
// The chooser of saved mailer statement setups: lists the setups and, to save, asks for the name.
// The statement dialogs show it modally with Tag 1 to retrieve a setup or 2 to save one; it ends
// with 1 and the chosen setup file in resultPath(), or anything else when cancelled.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace jobdata {
struct Settings;
} // namespace jobdata

namespace app {

class TCustSelectDlog : public QDialog {
    Q_OBJECT
public:
    enum Mode { Retrieve = 1, Save = 2 };
    explicit TCustSelectDlog(QWidget* parent = nullptr);

    int Tag = Retrieve;

    QLabel* Label9 = nullptr;
    QLabel* header = nullptr;
    QTableWidget* TablesGrid = nullptr;
    QLabel* mailerLabel = nullptr;
    QLineEdit* saveName = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* deleteBtn = nullptr;

    // The setup file chosen (empty until OK ends the chooser).
    QString resultPath() const { return m_result; }
    // The names the grid lists.
    QStringList listed() const { return m_names; }

    // Shows the chooser in the given mode until it ends: 1 with the chosen setup in resultPath(),
    // anything else when cancelled. Nobody can choose a setup in an unattended run: the prompts
    // answer the window in its place and it counts as cancelled. A setup deleted meanwhile is no
    // longer the settings' current setup file.
    int choose(jobdata::Settings& settings, Mode mode);

    void okBtnClick();
    void TablesGridCellClick(int row);
    void TablesGridCellDblClick(int row);
    // Deletes the selected setup once the user agreed.
    void deleteBtnClick();
    // Points at the name field: focus, three blinks, its text selected.
    void blinkField(QLineEdit* field);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void fillGrid();
    void resultFileName(const QString& name);
    // Asks whether to replace an existing setup; true for OK.
    bool replaceAsked(const QString& name);
    QString selectedName() const;
    QStringList m_names;
    QString m_result;
    // The settings of the statement dialog that shows the chooser, while it is shown.
    jobdata::Settings* m_settings = nullptr;
};

// The chooser, made the first time it is needed.
TCustSelectDlog& custSelectDlog();

} // namespace app
