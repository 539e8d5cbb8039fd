#include "platform/http.h"

#include <QFile>

#include <cstdlib>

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
// start: a start, and every command-line job, would otherwise pay for loading them. The check runs
// in a program of its own, started afresh for it, so that no exchange an earlier test made in this
// one can have loaded the library already.
TEST(HttpLibrary, IsLoadedWithTheFirstExchangeNotWithTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool atStart = curlIsLoaded();
            platform::HttpPost post;
            post.url = QUrl(QStringLiteral("https://127.0.0.1:9/"));
            const platform::HttpExchange exchange(post);
            std::_Exit(atStart ? 2 : curlIsLoaded() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
#endif

} // namespace
