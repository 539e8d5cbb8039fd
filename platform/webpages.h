#pragma once
// Help pages and web pages, opened in the user's web browser. A help page that no browser can show
// (a machine without one) is shown in a help window of the program's own.
#include <QString>
#include <QUrl>
#include <functional>

class QDialog;

namespace platform {

// Opens a page of the help folder in the browser, or in the help window when the desktop does not
// open it (nothing to open web pages with, or a launcher that finds no browser: then once it has
// said so); a missing page is the browser's to report, or the help window's.
void helpReader(const QString& pageName);
// Opens a web address in the browser; where the desktop does not open it, a message gives the
// address.
void openWebPage(const QString& address);

// What opens an address; by default the desktop's browser. Tests install a recorder.
using UrlOpener = std::function<void(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

// What hands an address to the desktop (used when no UrlOpener is installed); true when something
// was there to open it. By default the desktop's launcher (xdg-open on Linux), watched until it
// says whether it opened the page. Tests install a stand-in.
using PageLauncher = std::function<bool(const QUrl&)>;
void setPageLauncher(PageLauncher launcher);

// The help window: one window of its own, shown beside the program's windows, that shows help
// pages and follows their links; made on first use. Shows the page (a file of the help folder)
// and brings the window forward.
void showHelpWindow(const QString& pagePath);
// The help window, or nullptr before a page was shown.
QDialog* helpWindow();

// The message when no program can open a web address.
QString noBrowserMessage(const QString& address);

} // namespace platform
