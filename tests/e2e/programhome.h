#pragma once
// A fresh home in which a test starts the zelmoro program itself, with its prompts scripted and its
// messages logged; shared by the end-to-end tests that drive the program one run at a time.
#include "testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace e2e {

class ProgramHome {
public:
    ProgramHome()
    {
        // The first start makes the settings files with their defaults.
        QProcess start;
        prepare(start, {});
        start.start(program(), {QStringLiteral("--check-start")});
        EXPECT_TRUE(start.waitForFinished(60000));
        EXPECT_EQ(start.exitCode(), 0);
        QDir().mkpath(documents());
    }

    static QString program() { return QStringLiteral(ZELMORO_BIN_DIR "/zelmoro"); }

    // Sets the process up to run in this home; answers are the lines of its prompt script.
    void prepare(QProcess& process, const QByteArray& answers, const QString& logPath = {})
    {
        const QString script = home.path() + QStringLiteral("/answers.txt");
        QProcessEnvironment env = testsupport::programEnvironment(home.path());
        env.insert(QStringLiteral("ZELMORO_PROMPT_SCRIPT"), script);
        env.insert(QStringLiteral("ZELMORO_PROMPT_LOG"), logPath.isEmpty() ? log() : logPath);
        testsupport::writeFile(script, answers);
        QFile::remove(logPath.isEmpty() ? log() : logPath);
        process.setProcessEnvironment(env);
    }

    // Line n of a settings file (line 0 is the file's first line).
    void setSetting(const char* file, int n, const char* value)
    {
        const QString path = support() + QStringLiteral("tables/") + QLatin1String(file);
        QList<QByteArray> lines = testsupport::readFile(path).split('\n');
        ASSERT_GT(lines.size(), n) << file;
        lines[n] = value;
        testsupport::writeFile(path, lines.join('\n'));
    }

    // A mailing entered at the Houston SCF: Marketing Mail parcels of 8 ounces, sort columns added.
    void houstonMailing()
    {
        setSetting("mailer.dat", 4, "1");
        setSetting("mailer.dat", 6, "123456");
        setSetting("mailtype.dat", 1, "0");
        setSetting("mailtype.dat", 3, "4");
        setSetting("mailtype.dat", 5, "8.0000");
        setSetting("statement.dat", 80, "t");
    }

    // The answers of a job that may replace the last mailing's manifest, which was not sent: Yes to
    // the question the job asks before anything else when there is one, none otherwise.
    QByteArray replacingAnswers() const
    {
        return QFile::exists(support() + QStringLiteral("ssfFile.manifest")) ? QByteArray("Yes\n") : QByteArray();
    }

    QString support() const { return home.path() + QStringLiteral("/.local/share/Zelmoro/"); }
    QString documents() const { return home.path() + QStringLiteral("/Documents/"); }
    QString log() const { return home.path() + QStringLiteral("/messages.log"); }

    testsupport::TempHome home;
};

} // namespace e2e
