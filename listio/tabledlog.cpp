/*
 * Shows a fixed-size modal dialog with one worksheet name per row and hands back the row picked.
 * choose() fills the grid through FormShow, waits in exec() and returns m_chosen; the accept or
 * reject code of exec() is not looked at. So FormShow sets m_chosen to -1 at every showing, and it
 * becomes a row number only in rowSelect, which Next and a double click share.
 */
#include "listio/tabledlog.h"

#include "forms/widgets.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

namespace listio {

namespace {

constexpr int formWidth = 420;
constexpr int formHeight = 380;

const QString dialogStyle = QStringLiteral(
    "QPushButton { background-color: #0B4A5E; color: white; border: 1px solid #0A3F50; border-radius: 5px;"
    " padding: 3px 10px; }"
    "QPushButton:hover, QPushButton:focus { background-color: #E9853C; }");

} // namespace

TTableDlog::TTableDlog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TableDlog"));
    setWindowTitle(QStringLiteral("Worksheet Selector"));
    setModal(true);
    setFixedSize(formWidth, formHeight);
    setStyleSheet(dialogStyle);
    forms::fillBackground(this, forms::windowColour);

    forms::textLabel(this, QStringLiteral("Worksheet Selector"), QRect(20, 14, 380, 30), forms::robotoFont(16, true),
                     Qt::white);
    QFrame* body = forms::panel(this, QStringLiteral("sheetPanel"), QRect(16, 52, 388, 268));
    forms::textLabel(body, QStringLiteral("The Excel file you selected has more than one worksheet."),
                     QRect(12, 10, 364, 22), forms::robotoFont(10), forms::darkText, true);
    forms::textLabel(body, QStringLiteral("Please select the worksheet that has the mailing list you want to use:"),
                     QRect(12, 34, 364, 40), forms::robotoFont(10), forms::darkText, true);

    TablesGrid = new QTableWidget(body);
    TablesGrid->setObjectName(QStringLiteral("TablesGrid"));
    TablesGrid->setGeometry(12, 80, 364, 176);
    TablesGrid->setColumnCount(1);
    TablesGrid->horizontalHeader()->hide();
    TablesGrid->verticalHeader()->hide();
    // With editing off, a double click picks the row instead of opening a cell editor.
    TablesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TablesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One column and single selection leave at most one selected item, so rowSelect need look only
    // at the first.
    TablesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TablesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TablesGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TablesGrid->setFont(forms::robotoFont(10));
    connect(TablesGrid, &QTableWidget::cellDoubleClicked, this, [this] { rowSelect(); });

    CancelBtn = forms::pushButton(this, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"),
                                  QRect(16, 334, 100, 32));
    nextBtn = forms::pushButton(this, QStringLiteral("nextBtn"), QStringLiteral("Next"), QRect(304, 334, 100, 32));
    // Escape does not pass through this handler but also yields -1, because rowSelect changes
    // m_chosen only when it accepts.
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        m_chosen = -1;
        reject();
    });
    connect(nextBtn, &QPushButton::clicked, this, [this] { rowSelect(); });
}

void TTableDlog::FormShow(const QStringList& names)
{
    m_chosen = -1;
    if (QWidget* main = parentWidget()) {
        const QRect area = main->geometry();
        // Centres on the parent: with the parent at left 100 and 1000 wide, the 420 wide dialog
        // goes to 100 + 500 - 210 = 390.
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // The one column takes the grid's width, less room for the bar that always shows.
    TablesGrid->setColumnWidth(0, TablesGrid->width() - 24);
    TablesGrid->clearSelection();
    // The table owns its items: rows cut off here, and items replaced below, are deleted by it, so
    // the dialog can be shown again with other names.
    TablesGrid->setRowCount(int(names.size()));
    for (int r = 0; r < names.size(); ++r)
        TablesGrid->setItem(r, 0, new QTableWidgetItem(names.at(r)));
    // No row starts out chosen, so Next does nothing until the user picks one.
    TablesGrid->setCurrentCell(-1, -1);
    TablesGrid->clearSelection();
}

void TTableDlog::rowSelect()
{
    // A row with an empty name is treated like no selection: the dialog stays open.
    const QList<QTableWidgetItem*> selected = TablesGrid->selectedItems();
    if (selected.isEmpty() || selected.first()->text().isEmpty())
        return;
    m_chosen = selected.first()->row();
    accept();
}

int TTableDlog::choose(const QStringList& names)
{
    FormShow(names);
    exec();
    return m_chosen;
}

} // namespace listio
