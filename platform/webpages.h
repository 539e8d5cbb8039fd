#pragma once
// Help pages and web pages, opened in the user's web browser.
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

// Opens a page of the help folder in the browser; a missing page is the browser's to report.
void helpReader(const QString& pageName);
// Opens a web address in the browser.
void openWebPage(const QString& address);

// What opens an address; by default the desktop's browser. Tests install a recorder.
using UrlOpener = std::function<void(const QUrl&)>;
void setUrlOpener(UrlOpener opener);

} // namespace platform
