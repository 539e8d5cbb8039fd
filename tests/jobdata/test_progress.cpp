#include "jobdata/progress.h"

#include <gtest/gtest.h>

using jobdata::linesScroll;

TEST(Progress, LinesScrollKeepsTheLastLines)
{
    QString twelve;
    for (int i = 1; i <= 12; ++i)
        twelve += (i > 1 ? QStringLiteral("\r") : QString()) + QString::number(i);
    EXPECT_EQ(linesScroll(twelve, 9), QStringLiteral("4\r5\r6\r7\r8\r9\r10\r11\r12"));
    const QString nine = QStringLiteral("1\r2\r3\r4\r5\r6\r7\r8\r9");
    EXPECT_EQ(linesScroll(nine, 9), nine);
    EXPECT_EQ(linesScroll(QString(), 9), QString());
    // A final CR does not start a line of its own: "a\rb\r" is two lines, "a\rb\rc" three.
    EXPECT_EQ(linesScroll(QStringLiteral("a\rb\r"), 2), QStringLiteral("a\rb\r"));
    EXPECT_EQ(linesScroll(QStringLiteral("a\rb\rc"), 2), QStringLiteral("b\rc"));
}

TEST(Progress, StatusLinesWithoutAWindowKeepNineAndTheNewOne)
{
    jobdata::setProgressDisplay(nullptr);
    jobdata::setStatusText(QString());
    for (int i = 1; i <= 15; ++i)
        jobdata::addStatusLine(QStringLiteral("step %1").arg(i));
    EXPECT_EQ(jobdata::statusText(), QStringLiteral("step 6\rstep 7\rstep 8\rstep 9\rstep 10\rstep 11\r"
                                                "step 12\rstep 13\rstep 14\rstep 15"));
    jobdata::setStatusText(QString());
}
