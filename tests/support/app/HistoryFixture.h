#pragma once

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/kit/Toast.h"
#include "support/TestEnvironment.h"
#include "support/app/FakeDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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

    // Something read through FileOpening, and how its result shows.
    struct Opening {
        const char* name;
        std::function<void()> start;
        std::function<bool()> done;
    };
    // Starts `opening` behind a busy opening worker: it returns without waiting for the file, the
    // main thread answers meanwhile and the progress window shows `label`, with Cancel; released,
    // the opening completes.
    static void expectOpenedInTheBackground(const Opening& opening, const QString& label);

    // Originals the reader refuses, each with the toast that says why for the entry called `name`.
    struct Refused {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    static std::vector<Refused> refusedOriginals(const QString& name)
    {
        // A few dozen bytes declaring a picture beyond anything that may be opened.
        QByteArray huge("GIF89a\x30\x75\x30\x75\x80\x00\x00\xff\xff\xff\x00\x00\x00", 19);
        huge.append(",\x00\x00\x00\x00\x30\x75\x30\x75\x00\x02\x02\x44\x01\x00;", 16);
        return {
            { "too_large", huge, "Couldn't open " + name + ": it is too large" },
            { "damaged", "not a picture", "Couldn't open " + name },
        };
    }

    static QString lastToast() { return Toast::panel() ? Toast::panel()->message() : QString(); }
    static bool lastToastIsError() { return Toast::panel() && Toast::panel()->isError(); }

    TempDir folder;
    std::vector<EditorOpening> editors;
    std::vector<Capture> copied;
    std::vector<Capture> savedCaptures;
    std::vector<QString> recordingsOpened;
    Expected<QString, QString> saveResult = QString("/shots/Saved shot.png");
    int flattened = 0;
    // The dialogs the services ask through, and the services that record all of the above.
    FakeDialogs dialogs;
    HistoryServices services;

private:
    QString previousSettings_ = Settings::filePath();
};

// Holds every opening worker busy until released (or the test ends), so that what a test asks
// for next is seen waiting its turn, with its progress shown, rather than finished at once. The
// workers share the state, since they may still be leaving their wait when the holder goes.
struct BusyOpening {
    BusyOpening()
    {
        for (int i = 0; i < count(); ++i)
            FileOpening::start("busy", [state = state_](const ImageFile::Options&) -> FileOpening::Finish {
                std::unique_lock lock(state->mutex);
                state->changed.wait(lock, [&state] { return state->released; });
                return {};
            });
    }
    ~BusyOpening() { release(); }
    // How many opens it holds.
    static int count() { return WorkerPools::current().opening().maxThreadCount(); }
    void release()
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The progress window of the open labelled `label`, once shown.
inline QProgressDialog* progressFor(const QString& label)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QProgressDialog*>(widget);
            window && window->isVisible() && window->labelText() == label)
            return window;
    return nullptr;
}

// Presses Cancel in the progress window labelled `label`, once it shows.
inline void pressCancel(const QString& label)
{
    QProgressDialog* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = progressFor(label)) != nullptr; }, kPatience));
    QPushButton* cancel = window->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    cancel->click();
}

inline void HistoryFixture::expectOpenedInTheBackground(const Opening& opening, const QString& label)
{
    BusyOpening busy;
    opening.start();
    EXPECT_FALSE(opening.done()) << "the main thread doesn't wait for the file";
    EXPECT_EQ(FileOpening::running(), BusyOpening::count() + 1);
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kPatience));
    EXPECT_FALSE(opening.done());
    EXPECT_TRUE(QTest::qWaitFor([&] { return progressFor(label) != nullptr; }, kPatience));
    busy.release();
    waitForOpens();
    EXPECT_TRUE(opening.done());
}

} // namespace zorv::test
