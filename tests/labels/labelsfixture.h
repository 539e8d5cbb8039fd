#pragma once
// Settings in a known state for the label tests, put back as they were afterwards.
#include "app/app.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>

class LabelSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (app::SettingsList* list : app::allSettingsLists()) {
            m_saved.append(list->lines());
            list->setLines(app::defaultSettingsLines(list->fileName()));
        }
        m_savedTestMode = app::uspsTestMode;
        m_savedCategory = app::mailCategory;
        app::uspsTestMode = false;
        app::mailCategory.clear();
        app::setMailtypeCategories();
    }

    void TearDown() override
    {
        int i = 0;
        for (app::SettingsList* list : app::allSettingsLists())
            list->setLines(m_saved.at(i++));
        app::uspsTestMode = m_savedTestMode;
        app::mailCategory = m_savedCategory;
        app::setMailtypeCategories();
    }

    // Mail class (mailtype line 1) and size category (line 3).
    static void setClass(const char* mailClass, const char* size = "4")
    {
        app::mailtypeList.setLine(1, QString::fromLatin1(mailClass));
        app::mailtypeList.setLine(3, QString::fromLatin1(size));
    }

    // Exactly the given extrasList lines (1 to 10) set to "t", the others "f".
    static void setExtras(std::initializer_list<int> on)
    {
        for (int n = 1; n <= 10; ++n)
            app::extrasList.setLine(n, QStringLiteral("f"));
        for (const int n : on)
            app::extrasList.setLine(n, QStringLiteral("t"));
    }

    static void setMailerId(const char* id) { app::mailerList.setLine(6, QString::fromLatin1(id)); }

private:
    QList<QStringList> m_saved;
    bool m_savedTestMode = false;
    QString m_savedCategory;
};
