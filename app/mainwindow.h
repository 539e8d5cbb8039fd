#pragma once
// The main window: the menus that start every command, the start panel, and the progress panel
// with its status area, envelope animation and stage pictures.
#include "app/commands.h"
#include "jobdata/progress.h"

#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <map>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace jobdata {
struct Settings;
} // namespace jobdata

namespace app {

class TMainWindow : public QMainWindow, public jobdata::ProgressDisplay {
    Q_OBJECT
public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    // The client area, in points.
    static constexpr int clientWidth = 975;
    static constexpr int clientHeight = 630;

    // ---- progress (what every running command reports through) ----
    QString statusText() const override;
    void setStatusText(const QString& text) override;
    void setPreparingText(const QString& text) override;
    void showProgressPanel() override;
    // Draws frame n and waits one animation frame while the window stays responsive.
    void Envelope(int frame) override;
    void dimMainMenu() override;
    void undimMainMenu() override;
    void setStageActive(jobdata::Stage stage, bool active) override;
    // A command has ended: the progress panel stays a while, then the start panel returns.
    void commandFinished() override;

    static QString linesScroll(const QString& text, int limit);
    static void EndApplication();

    bool progressPanelShown() const;
    bool returnToStartPending() const;  // the start panel comes back when the return timer runs out
    bool stageActive(jobdata::Stage stage) const;
    bool menusEnabled() const;         // all six top-level menus enabled

    // Titles the qualification report item by the mail class of the settings (until settings are
    // loaded it has the title of the other classes).
    void updateQualificationCaption(const jobdata::Settings& settings);
    // Enables the items whose command is built, disables the others.
    void refreshCommandItems();
    QAction* commandAction(CommandId id) const;

    // The message line under the heading.
    void setMessageLine(const QString& text, bool red);
    void blinkMessageLine();

    // Fits the window into a screen work area of the given height: when the window is higher, its
    // content scrolls inside a box 50 points lower than the work area.
    void fitToWorkArea(int workAreaHeight);

    void About2Click();
    void helpImageClick();

    // The window's parts, named as elsewhere in the program.
    QScrollArea* VertScrollBox1 = nullptr;
    QWidget* outerScrollBarRect = nullptr;
    QLabel* Heading = nullptr;
    QLabel* Subheading = nullptr;
    QLabel* mailboxesImage = nullptr;
    QLabel* bannerImage = nullptr;
    QWidget* Panel1 = nullptr;         // start panel
    QLabel* cartonImage = nullptr;
    QWidget* Panel3 = nullptr;         // progress panel
    QLabel* preparingLabel = nullptr;
    QLabel* progressLabel = nullptr;   // the status area
    QLabel* envelopeCanvas = nullptr;
    QWidget* Panel2 = nullptr;         // stage strip
    std::array<QLabel*, 6> stageIdle{};
    std::array<QLabel*, 6> stageActiveImage{};
    std::array<QLabel*, 6> stageCaption{};
    QLabel* helpImage = nullptr;
    std::array<QMenu*, 6> mainMenus{};  // Zelmoro, File, Prepare Your Mailing, Settings, Postage Prices, Instructions/Help
    QAction* PrintQualificationReport1 = nullptr;

    QString animationState;            // "envelope", or "progress" while waiting to return
    bool envelopeFlag = false;
    QTimer envelopetimer;
    QImage envelopeImage;
    bool placed = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void placeOnScreen();
    void FormShow();
    void envelopetimerTimer();
    void buildContent(QWidget* content);
    void buildMenus();
    QAction* addCommand(QMenu* menu, const QString& caption, CommandId id);

    QString m_statusText;              // the status area's text, carriage returns kept
    std::map<CommandId, QAction*> m_actions;
};

} // namespace app
