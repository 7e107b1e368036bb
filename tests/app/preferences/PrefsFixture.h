#pragma once

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/preferences/PreferencesHooks.h"

#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <gtest/gtest.h>

namespace zorv::test {

// A settings file of the test's own with the registered defaults, and hooks to other subsystems
// for the test to set and hand to what it makes.
class PrefsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
    }

    // What a user's pick in a pop-up does.
    static void choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    static void choose(QButtonGroup* group, int id)
    {
        ASSERT_NE(group->button(id), nullptr);
        group->button(id)->click();
    }
    static int checkedId(QButtonGroup* group) { return group->checkedId(); }

    TempDir folder;
    // What the panes and windows the test makes reach in other subsystems.
    PreferencesHooks hooks;
};

} // namespace zorv::test
