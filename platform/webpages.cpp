#include "platform/webpages.h"

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace platform {

namespace {

UrlOpener& opener()
{
    static UrlOpener current;
    return current;
}

PageLauncher& launcher()
{
    static PageLauncher current;
    return current;
}

// Hands a page to the desktop; `failed` runs when the desktop did not open it. On Linux that is
// only known once xdg-open has tried: it may be there with no browser behind it (or only a name
// such as sensible-browser that leads to none), and it then ends with a failure status after a
// moment. So it runs on its own and is watched, and the windows are never held up meanwhile. A
// browser that xdg-open keeps running in front is left to run.
void launch(const QUrl& url, const std::function<void()>& failed)
{
    if (launcher()) {
        if (!launcher()(url))
            failed();
        return;
    }
#if defined(Q_OS_LINUX)
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        failed();
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A page can take seconds to come up (a browser starting, or xdg-open looking for one in
    // vain): the busy cursor shows meanwhile, until the launcher ends or the longest wait is over.
    auto busy = std::make_shared<bool>(false);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        *busy = true;
    }
    const auto notBusy = [busy] {
        if (*busy) {
            *busy = false;
            QGuiApplication::restoreOverrideCursor();
        }
    };
    QTimer::singleShot(std::max(0, timings().pageLaunchBusyMs), process, notBusy);
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed, notBusy](int exitCode, QProcess::ExitStatus status) {
                         notBusy();
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             failed();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed, notBusy](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         notBusy();
                         process->deleteLater();
                         failed();
                     });
    process->start(xdgOpen, {url.toString(QUrl::FullyEncoded)});
#else
    if (!QDesktopServices::openUrl(url))
        failed();
#endif
}

QPointer<QDialog>& helpWindowStore()
{
    static QPointer<QDialog> window;
    return window;
}

class HelpWindow : public QDialog {
public:
    HelpWindow()
    {
        setObjectName(QStringLiteral("helpWindow"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(760, 640);
        auto* layout = new QVBoxLayout(this);
        m_browser = new QTextBrowser(this);
        m_browser->setObjectName(QStringLiteral("helpPage"));
        m_browser->setOpenLinks(false);
        layout->addWidget(m_browser);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
        // Pages of the help folder open here; web addresses in the browser.
        connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            if (url.isLocalFile() || url.isRelative())
                m_browser->setSource(m_browser->source().resolved(url));
            else
                openWebPage(url.toString());
        });
        connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
            const QString title = m_browser->documentTitle();
            setWindowTitle(title.isEmpty() ? QStringLiteral("Zelmoro Help") : title);
        });
    }

    // Makes the help window a window of `owner` (none: a window of its own), so that it stands in
    // front of it and takes clicks while `owner` is modal; shown, it stays shown. When the owner
    // is hidden (a dialog answered), the help window passes on to the window the owner belongs to.
    void standBefore(QWidget* owner)
    {
        if (owner == parentWidget())
            return;
        if (QWidget* old = parentWidget())
            old->removeEventFilter(this);
        const bool shown = isVisible();
        const QRect place = geometry();
        setParent(owner, windowFlags());
        if (owner)
            owner->installEventFilter(this);
        if (shown) {
            setGeometry(place);
            show();
            raise();
        }
    }

    void showPage(const QString& path)
    {
        if (!QFileInfo::exists(path)) {
            m_browser->setHtml(QStringLiteral("<p>Sorry, the help page ") + QFileInfo(path).fileName().toHtmlEscaped()
                               + QStringLiteral(" is missing from the help folder of Zelmoro.</p>"));
            setWindowTitle(QStringLiteral("Zelmoro Help"));
        } else {
            m_browser->setSource(QUrl::fromLocalFile(path));
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Hide && !parentWidget()->isVisible()) {
            QWidget* owner = parentWidget();
            QWidget* next = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
            standBefore(next && next->isVisible() ? next : nullptr);
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    QTextBrowser* m_browser;
};

// The window that asks for help: the modal window in front (which blocks every window but its
// own), or else the active one; never the help window itself.
QWidget* askingWindow(const QWidget* help)
{
    QWidget* asking = QApplication::activeModalWidget();
    if (!asking)
        asking = QApplication::activeWindow();
    if (asking == help)
        return help->parentWidget();
    return asking;
}

} // namespace

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

void setPageLauncher(PageLauncher l)
{
    launcher() = std::move(l);
}

QString noBrowserMessage(const QString& address)
{
    return QStringLiteral("Zelmoro could not find a web browser to open this page. Please open it in your"
                          " web browser:\r\r")
           + address;
}

void showHelpWindow(const QString& pagePath)
{
    QPointer<QDialog>& window = helpWindowStore();
    if (!window)
        window = new HelpWindow;
    auto* help = static_cast<HelpWindow*>(window.data());
    help->showPage(pagePath);
    help->standBefore(askingWindow(help));
    help->show();
    help->raise();
    help->activateWindow();
}

QDialog* helpWindow()
{
    return helpWindowStore().data();
}

void helpReader(const QString& pageName)
{
    const QString path = folders().helpFolder + pageName;
    const QUrl url = QUrl::fromLocalFile(path);
    if (opener()) {
        opener()(url);
        return;
    }
    launch(url, [path] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            showHelpWindow(path);
    });
}

void openWebPage(const QString& address)
{
    const QUrl url(address);
    if (opener()) {
        opener()(url);
        return;
    }
    launch(url, [address] { information(noBrowserMessage(address)); });
}

} // namespace platform
