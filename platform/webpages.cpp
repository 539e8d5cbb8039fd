#include "platform/webpages.h"

#include "platform/folders.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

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

// Whether the desktop has something that opens web pages. The desktop opener hands a page to the
// platform's launcher and counts that as done, even when the launcher then finds no browser; on
// Linux the launcher and a browser it can use are looked for first.
bool desktopHasBrowser()
{
#if defined(Q_OS_LINUX)
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    for (const char* browser : {"x-www-browser", "sensible-browser", "firefox", "firefox-esr", "chromium",
                                "chromium-browser", "google-chrome", "epiphany", "konqueror", "falkon"}) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty())
            return true;
    }
    // A desktop may name another program for web pages.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("text/html")});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
#else
    return true;
#endif
}

bool launch(const QUrl& url)
{
    if (launcher())
        return launcher()(url);
    return desktopHasBrowser() && QDesktopServices::openUrl(url);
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

private:
    QTextBrowser* m_browser;
};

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
    static_cast<HelpWindow*>(window.data())->showPage(pagePath);
    window->show();
    window->raise();
    window->activateWindow();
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
    if (!launch(url) && qobject_cast<QApplication*>(QCoreApplication::instance()))
        showHelpWindow(path);
}

void openWebPage(const QString& address)
{
    const QUrl url(address);
    if (opener()) {
        opener()(url);
        return;
    }
    if (!launch(url))
        information(noBrowserMessage(address));
}

} // namespace platform
