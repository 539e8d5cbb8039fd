#pragma once
// The worksheet chooser: asks which worksheet of a workbook with several holds the mailing list.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace listio {

class TTableDlog : public QDialog {
public:
    explicit TTableDlog(QWidget* parent = nullptr);

    // Shows the sheet names in workbook order, one row each, and waits for the user: returns the
    // chosen row (from 0), or -1 when the user cancelled.
    int choose(const QStringList& names);

    // The parts a test looks at.
    QTableWidget* TablesGrid = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* nextBtn = nullptr;

    // Next, or a double click on a row: takes the selected row; with none selected nothing happens.
    void rowSelect();
    void FormShow(const QStringList& names);
    int chosenRow() const { return m_chosen; }

private:
    int m_chosen = -1;
};

} // namespace listio
