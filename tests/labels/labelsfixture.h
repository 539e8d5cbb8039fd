#pragma once
// Settings in a known state for the label tests, put back as they were afterwards, and a mailing
// of the test's own.
#include "app/app.h"
#include "jobdata/jobdata.h"
#include "jobdata/mailing.h"
#include "jobdata/settingslines.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

class LabelSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (jobdata::SettingsList* list : jobdata::allSettingsLists()) {
            m_saved.append(list->lines());
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
        }
    }

    void TearDown() override
    {
        int i = 0;
        for (jobdata::SettingsList* list : jobdata::allSettingsLists())
            list->setLines(m_saved.at(i++));
    }

    // Mail class (mailtype line 1) and size category (line 3).
    static void setClass(const char* mailClass, const char* size = "4")
    {
        jobdata::mailtype::mailClass.set(QString::fromLatin1(mailClass));
        jobdata::mailtype::sizeCategory.set(QString::fromLatin1(size));
    }

    // Exactly the given extrasList lines (1 to 10) set to "t", the others "f".
    static void setExtras(std::initializer_list<int> on)
    {
        for (int n = 1; n <= 10; ++n)
            jobdata::extrasList.setLine(n, QStringLiteral("f"));
        for (const int n : on)
            jobdata::extrasList.setLine(n, QStringLiteral("t"));
    }

    static void setMailerId(const char* id) { jobdata::mailer::mailerId.set(QString::fromLatin1(id)); }

    jobdata::Mailing mailing;

private:
    QList<QStringList> m_saved;
};
