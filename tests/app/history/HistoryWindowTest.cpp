/*
 * Tests the history window controller end to end against real files on disk. The fixture seeds
 * screenshot entries (metadata, original and thumbnail) and recording folders (video plus optional
 * info, edits and export files), then shows the window. Each test then checks the grid rows,
 * search, kind filter, context menus, drag and drop, and the background reads behind each action.
 * The controller's confirm and reveal hooks are replaced with recorders, so no real dialog or file
 * manager opens. Editor opens, copies, pins, saves and toasts are collected by the base fixture.
 */
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/history/PinWindowController.h"
#include "ZorvApp/recording/RecordingProject.h"

#include "ZorvApp/base/WorkerPools.h"
#include "core/recording/RecordingEdits.h"
#include "core/util/Uuid.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"
#include "support/app/HistoryFixture.h"
#include "support/app/ShownDialog.h"
#include "support/app/ToastWatch.h"
#include "support/qt/KeyPress.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono_literals;

// A fixed moment at noon. Seeds are placed a whole number of hours before or after it, so the
// expected newest-first order can be read straight off each test.
const Date kNoon = Date(std::chrono::sys_days(std::chrono::year(2026) / 12 / 13).time_since_epoch()) + 12h;

// Owns a fresh controller for each test and records what it asks the user and what it tries to
// reveal. `answer` and `revealWorks` let a test choose how those prompts resolve.
class HistoryWindow : public test::HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // Recording folders survive between tests unless removed here. Leftover folders would add
        // rows to every grid check.
        QDir(RecordingProject::rootFolder()).removeRecursively();
        controller = std::make_unique<HistoryWindowController>(services);
        // Each confirmation question is recorded, then answered with `answer`, so delete tests can
        // cancel or accept without a dialog.
        controller->confirm = [this](const QString& question) {
            questions << question;
            return answer;
        };
        // The reveal hook reports `revealWorks` back through its callback at once. Setting it
        // false simulates a desktop with no file manager.
        controller->reveal = [this](const QString& path, RevealAnswer answer) {
            revealed << path;
            answer(revealWorks);
        };
    }

    // Pins are closed before the controller goes, so no pin window outlives the services it was
    // built from.
    void TearDown() override
    {
        PinWindowController::closeAll();
        controller.reset();
        HistoryFixture::TearDown();
    }

    // ASSERT_TRUE only returns from this helper, so a failed open skips the write but the calling
    // test continues.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A stored capture made at `created`, as the store writes one.
    std::string seedCapture(Date created, int width, int height, int marks = 0, std::optional<std::string> text = {})
    {
        // Builds the metadata the store would write. `marks` adds that many identical rectangle
        // annotations, and `text` becomes the recognised text that search looks at.
        HistoryMeta meta;
        meta.id = Uuid::generate().text();
        meta.createdAt = created;
        meta.pixelWidth = width;
        meta.pixelHeight = height;
        for (int i = 0; i < marks; ++i)
            meta.annotations.push_back(Annotation::make(
                Uuid::generate(), AnnotationKind::rectangle, { 1, 1 }, Point { 5, 5 }, { 0, 0, 1, 1 }, 3, 16, "", 0));
        meta.recognizedText = text;
        // The store decides where the entry lives. The folder is created here because nothing else
        // writes it.
        const QString folder = *HistoryStore::folder(meta.id);
        EXPECT_TRUE(QDir().mkpath(folder));
        write(folder + "/meta.json", QByteArray::fromStdString(meta.encoded().value()));
        // The original is a dark blue fill of the requested size. The thumbnail is a fixed 40×30
        // scale of it, which the thumbnail test expects back.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        image.save(folder + "/original.png");
        image.scaled(40, 30).save(folder + "/thumb.png");
        return meta.id;
    }

    // A recording folder; `info` and the other files only when given.
    QString seedRecording(const QString& name, std::optional<Date> created, std::optional<double> duration = {},
        std::optional<RecordingStyle::Format> format = {}, std::optional<QString> exported = {})
    {
        // Each recording is a folder under the recordings root. It always has a placeholder
        // raw.mp4, so it looks like a project.
        const QString folder = RecordingProject::rootFolder() + "/" + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        write(folder + "/raw.mp4", "video");
        // Without `created` no info.json is written at all. Such a recording sorts last and shows
        // no duration.
        if (created) {
            // The JSON is assembled by hand. The optional duration is spliced in before the
            // closing brace, which is written in one place below.
            std::string info = R"({"fps":30,"showsCursor":true,"showsClicks":true,"created":")"
                + json::formatISO8601(*created) + "\"";
            if (duration)
                info += ",\"duration\":" + std::to_string(*duration);
            write(folder + "/info.json", QByteArray::fromStdString(info + "}"));
        }
        // An edits file is written only for a given format. The format is what puts "16:9" or
        // "1:1" into the row subtitle.
        if (format) {
            RecordingEdits edits;
            edits.style.format = *format;
            write(folder + "/edits.json", QByteArray::fromStdString(edits.encoded().value()));
        }
        // output.json holds just the exported file's path. If that path is missing on disk, the
        // row reads "not saved" and the export actions are off.
        if (exported)
            write(folder + "/output.json", exported->toUtf8());
        return folder;
    }

    // Returns row subtitles rather than titles, because subtitles carry the size, annotation
    // count, format and export state the tests tell apart.
    QStringList titles() const
    {
        QStringList out;
        for (const HistoryRow& row : controller->model().rows())
            out << row.subtitle;
        return out;
    }

    // Separators read as "-" and disabled actions get " (off)", so one list comparison checks both
    // order and enablement.
    static QStringList menuTitles(QMenu* menu)
    {
        QStringList out;
        for (QAction* action : menu->actions())
            out << (action->isSeparator() ? QString("-") : action->text() + (action->isEnabled() ? "" : " (off)"));
        return out;
    }

    // Matches only rows that carry a screenshot entry, so recording rows never match. Returns -1
    // when the id isn't listed.
    int rowOf(const std::string& id) const
    {
        const auto& rows = controller->model().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].entry && rows[i].entry->id == id)
                return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<HistoryWindowController> controller;
    QStringList questions;
    QStringList revealed;
    bool revealWorks = true;
    bool answer = true;
};

TEST_F(HistoryWindow, EmptyHistorySaysSoAndTheCountTellsTheLimits)
{
    // Limits outside the allowed range are shown clamped: 0 reads as 1 screenshot and 500 as 100
    // recordings.
    Settings::setInt(SettingsKey::historyLimit, 0);
    Settings::setInt(SettingsKey::recordingHistoryLimit, 500);
    controller->show();
    EXPECT_EQ(controller->window()->windowTitle(), "History");
    EXPECT_EQ(controller->model().rowCount(), 0);
    EXPECT_TRUE(controller->emptyLabel()->isVisible());
    EXPECT_EQ(controller->emptyLabel()->text(), "No captures yet");
    EXPECT_EQ(controller->countLabel()->text(), "Last 1 screenshots and 100 recordings kept");
}

// At the default width the top bar's parts stand side by side and each shows whole: the search
// field with its whole hint, the kinds, the count at its longest and the button. Desktops set
// their own fonts, often larger than Qt's own.
TEST_F(HistoryWindow, TheTopBarShowsWholeAtTheDefaultWidth)
{
    struct Row {
        const char* name;
        int extraPoints;
    };
    // Each row runs the whole layout check at the default application font and again 3 points
    // larger.
    const Row rows[] = { { "default_font", 0 }, { "larger_desktop_font", 3 } };
    const QFont usual = QApplication::font();
    // Puts the original application font back when the test ends, even when an ASSERT leaves the
    // loop early.
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore { usual };
    Settings::setInt(SettingsKey::historyLimit, 1000);
    Settings::setInt(SettingsKey::recordingHistoryLimit, 100);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() + row.extraPoints);
        QApplication::setFont(font);
        // A new controller is built for each font so its widgets lay out with the font just set.
        controller = std::make_unique<HistoryWindowController>(services);
        controller->show();
        QWidget* window = controller->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::kPatience));
        auto* search = window->findChild<QLineEdit*>("search");
        ASSERT_NE(search, nullptr);
        // Six parts are expected: the search field, the three kind buttons, the count label and
        // the single visible push button.
        std::vector<std::pair<QString, QWidget*>> parts { { "search", search } };
        for (const QString kind : { "All", "Screenshots", "Recordings" })
            for (auto* button : window->findChildren<QToolButton*>())
                if (button->text() == kind)
                    parts.emplace_back(kind, button);
        parts.emplace_back("count", controller->countLabel());
        for (auto* button : window->findChildren<QPushButton*>())
            if (button->isVisible())
                parts.emplace_back(button->text(), button);
        ASSERT_EQ(parts.size(), 6u);

        // Maps a part's geometry into window coordinates, so parts with different parents can be
        // compared for overlap and containment.
        const auto frame = [&](QWidget* part) { return QRect(part->mapTo(window, QPoint()), part->size()); };
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto& [name, part] = parts[i];
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(part->isVisible());
            EXPECT_TRUE(window->rect().contains(frame(part)));
            // The search field is exempt from the size-hint check. Whether its hint shows whole is
            // checked by the image comparison below instead.
            if (part != search) {
                EXPECT_GE(part->width(), part->sizeHint().width());
            }
            // Every pair of parts is compared once (j starts past i), so any overlap is reported
            // with both names.
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(frame(part).intersects(frame(parts[j].second)))
                    << "runs into " << parts[j].first.toStdString();
        }

        // The hint reads the same in a field with room to spare: none of it was cut off.
        controller->grid()->setFocus();
        ASSERT_TRUE(search->text().isEmpty());
        const int width = search->width();
        const QImage shown = search->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The field is grabbed again at three times the width and then restored. Text clipped at
        // the narrow width would differ from the roomy grab inside the shared columns.
        search->setFixedWidth(3 * width);
        const QImage roomy = search->grab().toImage().convertToFormat(QImage::Format_RGB32);
        search->setFixedWidth(width);
        ASSERT_EQ(shown.height(), roomy.height());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < width - 8; ++x)
                differing += shown.pixel(x, y) != roomy.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(HistoryWindow, ListsCapturesAndRecordingsNewestFirst)
{
    seedCapture(kNoon - 2h, 800, 600);
    seedCapture(kNoon, 1440, 900, 1);
    seedRecording("2026-12-13-A", kNoon, 42.7, RecordingStyle::Format::landscape);
    seedRecording("2026-12-13-B", kNoon + 1h, 5.0);
    seedRecording("2026-12-13-C", std::nullopt);
    seedRecording("2026-12-12-D", kNoon - 3h, 1e308);
    controller->show();
    // Expected order: B (noon+1h), the 1440×900 capture (noon), A (noon, after the capture),
    // 800×600 (noon−2h), D (noon−3h), then C, which has no info.
    EXPECT_EQ(titles(),
        (QStringList { "Recording · not saved", "1440×900 · 1 annotation", "Recording · 16:9 · not saved", "800×600",
            "Recording · not saved", "Recording · not saved" }))
        << "equal dates keep the capture first; a recording without info goes last";
    const auto& rows = controller->model().rows();
    // 42.7 seconds rounds to 0:43.
    EXPECT_EQ(rows[2].badge, "▶ 0:43");
    // Row 4 is D, seeded with 1e308 seconds. Row 5 is C, which has no duration at all; both show a
    // dash.
    EXPECT_EQ(rows[4].badge, "▶ –") << "a duration no recording can have is not shown";
    EXPECT_EQ(rows[5].badge, "▶ –");
    EXPECT_EQ(rows[5].title, "Recording");
    // Screenshot rows carry no badge. Only recordings get the play sign and duration.
    EXPECT_TRUE(rows[1].badge.isEmpty());
    EXPECT_FALSE(controller->emptyLabel()->isVisible());
}

TEST_F(HistoryWindow, SearchLooksAtSizesMarksTextAndRecordingDurations)
{
    seedCapture(kNoon, 1440, 900, 2, "Quarterly revenue report");
    seedCapture(kNoon - 1h, 800, 600, 0, "shopping list");
    seedCapture(kNoon - 2h, 1024, 768, 1);
    seedRecording("2026-12-13-A", kNoon - 3h, 42.7);
    controller->show();
    struct Row {
        const char* name;
        QString query;
        QStringList expected;
    };
    // Each query is applied in turn to the same four seeds. The last one, "zebra", leaves the
    // empty label reading "Nothing matches" for the checks after the loop.
    const Row rows[] = {
        { "size", "1440", { "1440×900 · 2 annotations" } },
        { "several_words_any_order", "report 900", { "1440×900 · 2 annotations" } },
        { "recognised_text_any_case", "SHOPPING", { "800×600" } },
        { "plural_marks_in_the_summary", "annotations", { "1440×900 · 2 annotations" } },
        { "recording_by_kind_and_duration", "Video 0:4", { "Recording · not saved" } },
        { "spaces_only_show_everything", "   ",
            { "1440×900 · 2 annotations", "800×600", "1024×768 · 1 annotation", "Recording · not saved" } },
        { "capture_dates_are_not_searched", "Dec 13", { "Recording · not saved" } },
        { "nothing", "zebra", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller->setSearchText(row.query);
        EXPECT_EQ(titles(), row.expected);
    }
    EXPECT_TRUE(controller->emptyLabel()->isVisible());
    EXPECT_EQ(controller->emptyLabel()->text(), "Nothing matches");
}

TEST_F(HistoryWindow, SearchFindsTextRecognisedAfterTheWindowOpened)
{
    seedCapture(kNoon, 1440, 900, 0, "Quarterly revenue");
    seedCapture(kNoon - 1h, 1280, 800, 0, "Quarterly costs");
    const std::string third = seedCapture(kNoon - 2h, 1024, 768);
    const std::string fourth = seedCapture(kNoon - 3h, 800, 600);
    controller->show();
    controller->setSearchText("quarterly");
    EXPECT_EQ(titles(), (QStringList { "1440×900", "1280×800" }));

    // Recognition stores its text without a change notice, while the window is open.
    HistoryStore::storeRecognizedText(third, "Quarterly plan");
    HistoryStore::storeRecognizedText(fourth, "Quarterly review");
    // The query changes so the controller searches again, and the newly stored text of the third
    // and fourth entries is found without a reload.
    controller->setSearchText("quarterl");
    EXPECT_EQ(titles(), (QStringList { "1440×900", "1280×800", "1024×768", "800×600" }));
    // Going back to the earlier query must also see the new text, rather than reusing the result
    // from before the text was stored.
    controller->setSearchText("quarterly");
    EXPECT_EQ(titles().size(), 4);
}

TEST_F(HistoryWindow, KindFilterAndSearchSurviveClosingTheWindow)
{
    seedCapture(kNoon, 640, 480);
    seedRecording("2026-12-13-A", kNoon, 3.0);
    controller->show();
    controller->setKind(HistoryWindowController::Kind::screenshots);
    EXPECT_EQ(titles(), QStringList { "640×480" });
    controller->setKind(HistoryWindowController::Kind::recordings);
    EXPECT_EQ(titles(), QStringList { "Recording · not saved" });
    controller->setSearchText("640");
    EXPECT_EQ(controller->emptyLabel()->text(), "Nothing matches");

    // While the window is closed, the search is cleared and a second recording is added. Reopening
    // must keep the recordings kind and list both.
    controller->window()->close();
    seedRecording("2026-12-13-B", kNoon + 1h, 3.0);
    controller->setSearchText("");
    controller->show();
    EXPECT_EQ(controller->kind(), HistoryWindowController::Kind::recordings);
    EXPECT_EQ(titles().size(), 2) << "reopening shows current data";
}

// Ctrl+W and Esc close the window; a search being typed takes the first Esc and keeps its text.
TEST_F(HistoryWindow, CtrlWAndEscCloseTheWindow)
{
    // Each round empties the search and shows the window, so the key test starts from the same
    // state every time.
    const auto open = [&] {
        controller->setSearchText("");
        controller->show(); // with the focus in the search field
    };
    // The helper types "640" and presses the close keys; the check below shows the first Esc left
    // that text in place.
    test::expectCloseKeys(controller->window(), open, "640");
    EXPECT_EQ(controller->searchText(), "640");
}

TEST_F(HistoryWindow, CaptureMenuActions)
{
    const std::string id = seedCapture(kNoon, 320, 200, 1);
    controller->show();
    // Row 0 is the only capture. Its menu has five actions, a separator, then Delete….
    std::unique_ptr<QMenu> menu = controller->contextMenu(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTitles(menu.get()),
        (QStringList { "Open in Editor", "Copy", "Pin to Screen", "Save Image…", "Save Project…", "-", "Delete…" }));

    // Each action reads the entry off the main thread first.
    menu->actions()[0]->trigger();
    // Actions read the entry in the background, so each trigger is followed by a wait before its
    // effect is checked.
    waitForOpens();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].capture.historyID, std::optional<std::string>(id));
    EXPECT_EQ(editors[0].state.annotations.size(), 1u);

    menu->actions()[1]->trigger();
    waitForOpens();
    ASSERT_EQ(copied.size(), 1u);
    // The seeded original is dark blue, so the red corner pixel shows the annotation was drawn
    // into the copied image.
    EXPECT_EQ(copied[0].image.pixelColor(0, 0), QColor(Qt::red)) << "the copy is the flattened image";
    EXPECT_EQ(lastToast(), "Copied to clipboard");

    menu->actions()[2]->trigger();
    waitForOpens();
    ASSERT_EQ(PinWindowController::pins().size(), 1u);
    EXPECT_EQ(PinWindowController::pins()[0]->capture().image.pixelColor(0, 0), QColor(Qt::red));

    menu->actions()[3]->trigger();
    waitForOpens();
    EXPECT_EQ(lastToast(), "Saved Saved shot.png");
    // An error without a reason gives the plain failure toast. An error with a reason has it
    // appended after a colon.
    saveResult = Unexpected(QString());
    menu->actions()[3]->trigger();
    waitForOpens();
    EXPECT_EQ(lastToast(), "Couldn't save the image");
    EXPECT_TRUE(lastToastIsError());
    // A reason the folder isn't to blame for is given.
    saveResult = Unexpected(QString("HEIC images can't be written here: no HEVC encoder is installed"));
    menu->actions()[3]->trigger();
    waitForOpens();
    EXPECT_EQ(lastToast(), "Couldn't save the image: HEIC images can't be written here: no HEVC encoder is installed");
}

TEST_F(HistoryWindow, DeletingAsksFirstAndTheGridFollows)
{
    const std::string kept = seedCapture(kNoon - 1h, 100, 100);
    const std::string id = seedCapture(kNoon, 200, 100);
    controller->show();
    ASSERT_EQ(controller->model().rowCount(), 2);
    answer = false;
    // The last menu action is Delete…. With `answer` false the question is still asked once, but
    // nothing is removed.
    controller->contextMenu(rowOf(id))->actions().last()->trigger();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(controller->model().rowCount(), 2) << "a cancelled delete keeps the entry";
    answer = true;
    controller->contextMenu(rowOf(id))->actions().last()->trigger();
    EXPECT_EQ(titles(), QStringList { "100×100" }) << "the store's notice reloads the grid";
    // Passes whether the store no longer gives a folder for the id or the folder is gone from
    // disk.
    EXPECT_FALSE(HistoryStore::folder(id).has_value() && QDir(*HistoryStore::folder(id)).exists());

    // An entry that vanished behind the window's back opens nothing, and says so.
    QDir(*HistoryStore::folder(kept)).removeRecursively();
    controller->open(0);
    waitForOpens();
    EXPECT_TRUE(editors.empty());
    EXPECT_TRUE(lastToast().startsWith("Couldn't open the screenshot of ")) << lastToast().toStdString();
    EXPECT_TRUE(lastToastIsError());
}

TEST_F(HistoryWindow, TheDeleteQuestionShowsItsWholeTitle)
{
    // A window of its own: the fixture's answers its questions itself.
    HistoryWindowController plain(services);
    test::expectFitsItsTitle(test::shownDialog([&plain] {
        EXPECT_FALSE(plain.confirm(QStringLiteral("Delete this screenshot from the history?"))) << "cancelled";
    }));
}

TEST_F(HistoryWindow, RecordingMenuFollowsTheLastExport)
{
    test::TempDir exports;
    const QString exported = QString::fromStdString((exports / "Recording.mp4").string());
    write(exported, "mp4");
    const QString withExport = seedRecording("2026-12-13-B", kNoon + 1h, 9.0, RecordingStyle::Format::square, exported);
    // This recording's export points at a file that was never written, so its row reads "not
    // saved" and its Copy and Show actions are off.
    const QString moved = seedRecording(
        "2026-12-13-A", kNoon, 9.0, std::nullopt, exports.path().string().c_str() + QString("/gone.mp4"));
    controller->show();
    // The 1:1 recording is newer (noon+1h), so it is row 0; the one with the missing export is row
    // 1.
    EXPECT_EQ(titles(), (QStringList { "Recording · 1:1", "Recording · not saved" }));

    std::unique_ptr<QMenu> menu = controller->contextMenu(1);
    EXPECT_EQ(menuTitles(menu.get()),
        (QStringList { "Open in Editor", "Copy (off)", "Show in File Manager (off)", "-", "Delete…" }));
    menu = controller->contextMenu(0);
    EXPECT_EQ(
        menuTitles(menu.get()), (QStringList { "Open in Editor", "Copy", "Show in File Manager", "-", "Delete…" }));
    menu->actions()[0]->trigger();
    EXPECT_EQ(recordingsOpened, std::vector<QString> { withExport });
    menu->actions()[1]->trigger();
    ASSERT_TRUE(QApplication::clipboard()->mimeData());
    // Copying a recording puts its exported file on the clipboard as a local file URL, and the
    // toast names the file.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls(), QList<QUrl> { QUrl::fromLocalFile(exported) });
    EXPECT_EQ(lastToast(), "Copied Recording.mp4");
    menu->actions()[2]->trigger();
    EXPECT_EQ(revealed, QStringList { exported });

    // Deleting the recording asks once, removes its whole folder and leaves only the other row.
    controller->contextMenu(1)->actions().last()->trigger();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(QDir(moved).exists());
    EXPECT_EQ(titles(), QStringList { "Recording · 1:1" });
}

TEST_F(HistoryWindow, WithoutAFileManagerShowInFileManagerSaysSoAndOffersToCopyThePath)
{
    test::TempDir exports;
    const QString exported = QString::fromStdString((exports / "Recording.mp4").string());
    write(exported, "mp4");
    seedRecording("2026-12-13-A", kNoon, 9.0, std::nullopt, exported);
    revealWorks = false;
    controller->show();
    struct Row {
        const char* name;
        // Index into the alert's buttons: 0 copies the path, and any other index leaves the
        // clipboard as it was.
        int answer; // the button pressed: "Copy Path" is 0
        QString clipboard;
    };
    const Row rows[] = { { "cancelled", 1, "before" }, { "path_copied", 0, exported } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The clipboard is reset before each round, so the cancelled round can show that nothing
        // was copied.
        QApplication::clipboard()->setText("before");
        dialogs.alerts.clear();
        dialogs.alertAnswers = { row.answer };
        controller->contextMenu(0)->actions()[2]->trigger();
        ASSERT_EQ(dialogs.alerts.size(), 1u);
        EXPECT_EQ(dialogs.alerts[0],
            (QStringList { "No file manager could show the recording", exported, "Copy Path", "Cancel" }));
        EXPECT_EQ(QApplication::clipboard()->text(), row.clipboard);
    }
    // The toast comes from the last round, where the path was copied. Each round tried the reveal
    // first, hence two recorded paths.
    EXPECT_EQ(lastToast(), "Copied to clipboard");
    EXPECT_EQ(revealed.size(), 2);
}

TEST_F(HistoryWindow, RecordingDeletionStaysInsideItsFolder)
{
    test::TempDir outside;
    write(QString::fromStdString((outside / "precious.txt").string()), "keep");
    QDir().mkpath(RecordingProject::rootFolder());
    // A link in the recordings folder that looks like a project is never listed nor followed.
    write(QString::fromStdString((outside / "raw.mp4").string()), "video");
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(outside.path().string()), RecordingProject::rootFolder() + "/linked"));
    controller->show();
    EXPECT_EQ(controller->model().rowCount(), 0);
    // remove() is called both through the link and on the outside folder itself; the file there
    // must survive both calls.
    RecordingProject { RecordingProject::rootFolder() + "/linked" }.remove();
    RecordingProject { QString::fromStdString(outside.path().string()) }.remove();
    EXPECT_TRUE(QFile::exists(QString::fromStdString((outside / "precious.txt").string())));
}

TEST_F(HistoryWindow, ThumbnailsArriveFromTheWorkersAndAreKept)
{
    seedCapture(kNoon, 400, 300);
    controller->show();
    HistoryModel& model = controller->model();
    const QModelIndex first = model.index(0);
    // The first ask returns no image because the thumbnail is read on a worker. The model fills it
    // in once the read lands.
    EXPECT_TRUE(model.data(first, HistoryModel::thumbnailRole).value<QImage>().isNull()) << "read off the main thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.thumbnailsPending(); }, test::kPatience));
    // 40×30 is the seeded thumbnail's size, so the image came from thumb.png and not from scaling
    // the original.
    EXPECT_EQ(model.data(first, HistoryModel::thumbnailRole).value<QImage>().size(), QSize(40, 30));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST_F(HistoryWindow, AMissingRecordingThumbnailAndDurationAreFilledOnce)
{
    // Seeded with info but no duration, then its placeholder video is swapped for a real 1.5 s,
    // 320×240 clip made with ffmpeg.
    const QString made = seedRecording("20261213-120000-AAAAAA", kNoon);
    QFile::remove(made + "/raw.mp4");
    test::commandOutput("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=10:duration=1.5 -pix_fmt yuv420p "
        + test::shellQuoted((made + "/raw.mp4").toStdString()));
    // A project whose picture can't be made: asked once, never again.
    const QString broken = seedRecording("20261213-110000-BBBBBB", kNoon - 1h);
    controller->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(made + "/thumb.png").isFile(); }, test::kPatience));
    // The generated thumbnail keeps the clip's full 320×240 size.
    EXPECT_EQ(QImage(made + "/thumb.png").size(), QSize(320, 240));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto info = RecordingProject { made }.info();
            return info && info->duration;
        },
        test::kPatience));
    EXPECT_NEAR(*RecordingProject { made }.info()->duration, 1.5, 0.1);
    // The notice reloads the open window, which now shows the duration.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const HistoryRow& row : controller->model().rows())
                if (row.project && row.project->folder == made)
                    return row.badge == QStringLiteral("▶ 0:02");
            return false;
        },
        test::kPatience));

    // Gone again: the reload doesn't ask a second time.
    QFile::remove(made + "/thumb.png");
    controller->reload();
    WorkerPools::current().thumbnails().waitForDone();
    EXPECT_FALSE(QFileInfo(made + "/thumb.png").isFile());
    EXPECT_FALSE(QFileInfo(broken + "/thumb.png").isFile());
}

TEST_F(HistoryWindow, DroppedFilesOpenLikeHandedOverOnes)
{
    controller->show();
    // `folder` comes from the base fixture. The second URL is remote, and droppedFiles leaves it
    // out.
    const QString picture = QString::fromStdString((folder / "dropped.png").string());
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    ASSERT_TRUE(image.save(picture));
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(picture), QUrl("https://example.invalid/remote.png") });
    EXPECT_EQ(HistoryWindowController::droppedFiles(&data), QStringList { picture }) << "only local files";

    // The enter event must be accepted or no drop would follow. The drop is then sent straight to
    // the window.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(controller->window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(controller->window(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    waitForOpens();
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].capture.image.size(), QSize(16, 12));
    // The drop also stores a new history entry. Waiting for the store's writes lets the grid list
    // it before the title check.
    HistoryStore::waitForPendingWrites();
    EXPECT_EQ(titles(), QStringList { "16×12" }) << "the new entry shows at once";
}

// A default scrolling capture of a wide window is larger than Qt's own reading cap: every action
// reads it off the main thread, which answers meanwhile, and then completes.
TEST_F(HistoryWindow, ABigEntryIsReadOffTheMainThreadForEveryAction)
{
    // 1899×20024 exceeds Qt's default image reading limit, so each action has to read the file in
    // the background.
    const std::string id = addCapture({ 1899, 20024 }, Qt::darkGreen, 2);
    controller->show();
    ASSERT_EQ(rowOf(id), 0);
    const QString name = "the screenshot of " + controller->model().rows()[0].title;
    // Each entry names an action, starts it, and gives the condition that shows it completed. The
    // helper checks that the progress text appears while the main thread keeps responding.
    const Opening actions[] = {
        { "double_click", [&] { controller->open(0); }, [&] { return editors.size() == 1; } },
        { "copy", [&] { controller->copy(id); }, [&] { return copied.size() == 1; } },
        { "pin", [&] { controller->pin(id); }, [&] { return PinWindowController::pins().size() == 1; } },
        { "save_image", [&] { controller->saveImage(id); }, [&] { return savedCaptures.size() == 1; } },
    };
    for (const Opening& action : actions) {
        SCOPED_TRACE(action.name);
        expectOpenedInTheBackground(action, "Opening " + name + "…");
    }
    EXPECT_EQ(editors[0].capture.image.size(), QSize(1899, 20024));
    EXPECT_EQ(editors[0].capture.historyID, std::optional<std::string>(id));
    EXPECT_EQ(copied[0].image.size(), QSize(1899, 20024));
    // Only the save has a toast of its own to check. The others are checked through what the
    // editor, clipboard and pin received.
    EXPECT_EQ(lastToast(), "Saved Saved shot.png");
    ASSERT_EQ(PinWindowController::pins().size(), 1u);
    EXPECT_EQ(PinWindowController::pins()[0]->capture().image.size(), QSize(1899, 20024));
}

TEST_F(HistoryWindow, ACancelledReadDoesNothing)
{
    const std::string id = addCapture({ 400, 300 });
    controller->show();
    const QString name = "the screenshot of " + controller->model().rows()[0].title;
    // Watched, as a slow machine may let any toast time out before a look.
    const test::ToastWatch toasts;
    {
        // While `busy` lives, reads are held back. Open and copy each show a progress dialog, and
        // each is cancelled in turn before the reads are let go.
        test::BusyOpening busy;
        controller->open(0);
        controller->copy(id);
        for (int i = 0; i < 2; ++i) {
            ASSERT_NO_FATAL_FAILURE(test::pressCancel("Opening " + name + "…"));
        }
    }
    waitForOpens();
    EXPECT_TRUE(editors.empty());
    EXPECT_TRUE(copied.empty());
    // A cancelled read must stay silent: no editor, no copy and no toast at all.
    EXPECT_TRUE(toasts.shown.empty()) << toasts.shown.front().message.toStdString();
}

// An entry the reader refuses says why, whichever action asked for it.
TEST_F(HistoryWindow, ARefusedEntryTellsWhy)
{
    const std::string id = seedCapture(kNoon, 320, 200);
    const QString original = *HistoryStore::folder(id) + "/original.png";
    controller->show();
    const QString name = "the screenshot of " + controller->model().rows()[0].title;
    // Each refused case replaces the original with bad bytes and gives the toast every action
    // should show for it.
    for (const Refused& file : refusedOriginals(name)) {
        SCOPED_TRACE(file.name);
        QFile::remove(original);
        write(original, file.bytes);
        for (const auto& action : std::vector<std::function<void()>> { [&] { controller->open(0); },
                 [&] { controller->copy(id); }, [&] { controller->pin(id); }, [&] { controller->saveImage(id); } }) {
            // Clears the last toast before each action, so an earlier action's message can't
            // satisfy this action's check.
            Toast::show(kNoToast);
            action();
            waitForOpens();
            EXPECT_EQ(lastToast(), file.message);
            EXPECT_TRUE(lastToastIsError());
        }
    }
    // No refused read may reach the editor, the clipboard, a pin or a save.
    EXPECT_TRUE(editors.empty());
    EXPECT_TRUE(copied.empty());
    EXPECT_TRUE(PinWindowController::pins().empty());
    EXPECT_TRUE(savedCaptures.empty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
