#pragma once
// Settings of the test's own in their default state, and a mailing of the test's own.
#include "jobdata/mailing.h"
#include "jobdata/settings.h"
#include "jobdata/settingslines.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

class LabelSettingsTest : public ::testing::Test {
protected:
    LabelSettingsTest()
    {
        for (jobdata::SettingsList* list : settings.all())
            list->setLines(jobdata::defaultSettingsLines(list->fileName()));
    }

    // Mail class (mailtype line 1) and size category (line 3).
    void setClass(const char* mailClass, const char* size = "4")
    {
        jobdata::mailtype::mailClass.set(settings, QString::fromLatin1(mailClass));
        jobdata::mailtype::sizeCategory.set(settings, QString::fromLatin1(size));
    }

    // Exactly the given extrasList lines (1 to 10) set to "t", the others "f".
    void setExtras(std::initializer_list<int> on)
    {
        for (int n = 1; n <= 10; ++n)
            settings.extrasList.setLine(n, QStringLiteral("f"));
        for (const int n : on)
            settings.extrasList.setLine(n, QStringLiteral("t"));
    }

    void setMailerId(const char* id) { jobdata::mailer::mailerId.set(settings, QString::fromLatin1(id)); }

    jobdata::Settings settings;
    jobdata::Mailing mailing;
};
