#include "platform/http.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

#if defined(__linux__)
// Whether libcurl is among the libraries mapped into this process.
bool curlIsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/libcurl.so");
}

// The HTTPS library and the twenty libraries it brings are loaded by the first upload, not at
// start: a start, and every command-line job, would otherwise pay for loading them. This program
// makes no exchange before this test, as the program's start makes none.
TEST(HttpLibrary, IsLoadedWithTheFirstExchangeNotWithTheProgram)
{
    ASSERT_FALSE(curlIsLoaded());
    platform::HttpPost post;
    post.url = QUrl(QStringLiteral("https://127.0.0.1:9/"));
    const platform::HttpExchange exchange(post);
    EXPECT_TRUE(curlIsLoaded());
}
#endif

} // namespace
