#pragma once

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"

#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <QDir>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

namespace zorv::test {

// A settings file of the test's own with the registered defaults, a save folder inside a
// temporary folder, and the log lines collected.
class OutputSettingsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
        saveFolder = QString::fromStdString((folder / "Screenshots").string());
        Settings::setString(SettingsKey::saveFolder, saveFolder);
    }
    void TearDown() override { }

    QStringList savedFiles() const { return QDir(saveFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // A scale-2 capture image: a colour per quarter, so halves and flips show.
    static QImage quarters(int width, int height, bool transparentCorner = false)
    {
        QImage image(width, height, QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool right = x >= width / 2;
                const bool bottom = y >= height / 2;
                image.setPixelColor(x, y,
                    QColor(right ? 220 : 20, bottom ? 200 : 40, right != bottom ? 180 : 60,
                        transparentCorner && x == 0 && y == 0 ? 0 : 255));
            }
        return image;
    }

    TempDir folder;
    QString saveFolder;
    std::unique_ptr<test::LogLines> logLines_ = std::make_unique<test::LogLines>();
    QStringList& log = logLines_->lines;

private:
};

} // namespace zorv::test
