#pragma once

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/kit/Toast.h"
#include "support/TestEnvironment.h"
#include "support/app/FakeDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// An empty history and services that only record what they were asked.
class HistoryFixture : public testing::Test {
protected:
    struct EditorOpening {
        Capture capture;
        EditorState state;
        bool presenting = false;
    };

    void SetUp() override
    {
        Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string()));
        Settings::registerDefaults();
        // Room for every entry a test makes; pruning has tests of its own.
        Settings::setInt(SettingsKey::historyLimit, 1000);
        QDir(HistoryStore::rootFolder()).removeRecursively();
        services.openEditor = [this](const Capture& capture, const EditorState& state, bool presenting) {
            editors.push_back({ capture, state, presenting });
        };
        services.flatten = [this](const Capture& capture, const EditorState& state) {
            ++flattened;
            Capture out = capture;
            // Marks show as a red corner, so a flattened image can be told from the stored one.
            if (!state.annotations.empty())
                out.image.setPixelColor(0, 0, Qt::red);
            return out;
        };
        services.copyToClipboard = [this](const Capture& capture) { copied.push_back(capture); };
        services.save = [this](const Capture& capture) {
            savedCaptures.push_back(capture);
            return saveResult;
        };
        services.openRecording
            = [this](const RecordingProject& project) { recordingsOpened.push_back(project.folder); };
        services.dialogs = dialogs.dialogs();
        // A marker toast, so that "no toast" can be told from a toast of an earlier test.
        Toast::show(kNoToast);
    }
    static inline const QString kNoToast = "(no toast)";

    void TearDown() override
    {
        waitForOpens();
        HistoryStore::waitForPendingWrites();
        Settings::useFile(previousSettings_);
    }

    // A stored capture whose images are written; its id.
    std::string addCapture(QSize size = { 64, 48 }, QColor color = Qt::darkCyan, double scale = 1)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const std::optional<std::string> id = HistoryStore::add({ image, scale, std::nullopt });
        HistoryStore::waitForPendingWrites();
        EXPECT_TRUE(id);
        return id.value_or(std::string());
    }

    // Waits until the files being opened are read and taken in (or refused).
    static void waitForOpens()
    {
        while (FileOpening::running() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    static QString lastToast() { return Toast::panel() ? Toast::panel()->message() : QString(); }
    static bool lastToastIsError() { return Toast::panel() && Toast::panel()->isError(); }

    TempDir folder;
    std::vector<EditorOpening> editors;
    std::vector<Capture> copied;
    std::vector<Capture> savedCaptures;
    std::vector<QString> recordingsOpened;
    std::optional<QString> saveResult = QString("/shots/Saved shot.png");
    int flattened = 0;
    // The dialogs the services ask through, and the services that record all of the above.
    FakeDialogs dialogs;
    HistoryServices services;

private:
    QString previousSettings_ = Settings::filePath();
};

} // namespace zorv::test
