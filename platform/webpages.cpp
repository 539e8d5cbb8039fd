#include "platform/webpages.h"

#include "platform/folders.h"

#include <QDesktopServices>

namespace platform {

namespace {

UrlOpener& opener()
{
    static UrlOpener current;
    return current;
}

void open(const QUrl& url)
{
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

void setUrlOpener(UrlOpener o)
{
    opener() = std::move(o);
}

void helpReader(const QString& pageName)
{
    open(QUrl::fromLocalFile(folders().helpFolder + pageName));
}

void openWebPage(const QString& address)
{
    open(QUrl(address));
}

} // namespace platform
