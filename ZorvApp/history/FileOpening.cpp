#include "ZorvApp/history/FileOpening.h"

#include "ZorvApp/base/ByteBudget.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/history/HistorySettings.h"
#include "ZorvApp/kit/Toast.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zorv {
namespace {

// An image at least this large is a long open: the opens after it don't wait for it to finish
// in their order.
constexpr qint64 kLargeBytes = 64LL * 1024 * 1024;
constexpr qint64 kRoomBeside = 256LL * 1024 * 1024;

struct Job {
    QString fileName;
    std::atomic<bool> cancel { false };
    // Thousandths of the file read.
    std::atomic<int> progress { 0 };
    // Decoding an image of kLargeBytes or more; set on the worker.
    std::atomic<bool> large { false };
    QPointer<QProgressDialog> window;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Main thread: the worker is done and its result waits for the opens before it.
    bool done = false;
    FileOpening::Finish then;
    // What this open's image holds of the memory; taken on the worker, given back on the main
    // thread once the worker is done.
    std::vector<ByteBudget::Hold> reserved;
};

// The memory the decoded images of running opens hold, bounded in bytes: opens run side by side,
// so that a small file is never held up by a large one, yet large ones never add up beyond the
// budget; one that doesn't fit waits for the opens before it to finish. Any thread.
ByteBudget& memory()
{
    // Beside the largest image the budget allows, room for the small files opened meanwhile.
    static ByteBudget instance(ImageFile::defaultBudget() + kRoomBeside);
    return instance;
}

// Worker thread: waits until `bytes` fit; false once the open is cancelled.
bool reserve(Job& job, qint64 bytes)
{
    if (bytes >= kLargeBytes)
        job.large = true;
    std::optional<ByteBudget::Hold> hold = memory().take(bytes, &job.cancel);
    if (!hold)
        return false;
    job.reserved.push_back(std::move(*hold));
    return true;
}

struct State {
    std::vector<std::shared_ptr<Job>> jobs;
    // Captures pushed out by the opens of this batch, for one toast.
    int pruned = 0;
    bool quitHooked = false;
    // Shows and updates the progress of the running opens.
    QTimer* poll = nullptr;
};

State& state()
{
    static State instance;
    return instance;
}

void showProgress(const std::shared_ptr<Job>& job)
{
    auto* window
        = new QProgressDialog(QStringLiteral("Opening %1…").arg(job->fileName), QStringLiteral("Cancel"), 0, 1000);
    window->setWindowTitle(QStringLiteral("Opening"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAutoClose(false);
    window->setAutoReset(false);
    window->setMinimumDuration(0);
    window->setWindowModality(Qt::NonModal);
    std::weak_ptr<Job> weak = job;
    QObject::connect(window, &QProgressDialog::canceled, window, [weak, window] {
        if (const auto job = weak.lock())
            job->cancel = true;
        // The reading stops at its next chunk; the user is not kept waiting for it.
        window->close();
    });
    job->window = window;
    window->setValue(job->progress.load());
    window->show();
}

void finished(const std::shared_ptr<Job>& job)
{
    State& s = state();
    std::erase(s.jobs, job);
    job->reserved.clear();
    if (job->window) {
        // Closing a progress window tells it was cancelled: this one ends with its open.
        QObject::disconnect(job->window, &QProgressDialog::canceled, nullptr, nullptr);
        job->window->close();
    }
    if (s.jobs.empty() && s.poll)
        s.poll->stop();
}

// The first finished open that no open before it holds up: opens are taken in their order, but
// never wait for a long one (a large image, or one showing its progress) or a cancelled one.
std::shared_ptr<Job> nextDelivery()
{
    for (const auto& job : state().jobs) {
        if (job->done)
            return job;
        if (!job->cancel && !job->large && !job->window)
            return nullptr;
    }
    return nullptr;
}

void deliver()
{
    while (const std::shared_ptr<Job> job = nextDelivery()) {
        const bool cancelled = job->cancel;
        finished(job);
        // May start further opens: taken from the list afresh each time.
        if (!cancelled && job->then)
            std::exchange(job->then, {})();
    }
}

void pollProgress()
{
    const auto now = std::chrono::steady_clock::now();
    for (const auto& job : std::vector<std::shared_ptr<Job>>(state().jobs)) {
        if (job->window)
            job->window->setValue(job->progress.load());
        else if (!job->cancel && !job->done
            && now - job->started >= std::chrono::milliseconds(FileOpening::kProgressDelayMs))
            showProgress(job);
    }
    deliver();
}

} // namespace

void FileOpening::start(const QString& fileName, Work work)
{
    State& s = state();
    if (!s.quitHooked && QCoreApplication::instance()) {
        s.quitHooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { cancelAll(); });
    }
    // A new batch of opens: its pruning is told afresh.
    if (s.jobs.empty())
        s.pruned = 0;
    auto job = std::make_shared<Job>();
    job->fileName = fileName;
    s.jobs.push_back(job);
    if (!s.poll) {
        s.poll = new QTimer(QCoreApplication::instance());
        s.poll->setInterval(100);
        QObject::connect(s.poll, &QTimer::timeout, [] { pollProgress(); });
    }
    if (!s.poll->isActive())
        s.poll->start();

    WorkerPools::current().opening().start([job, work = std::move(work)] {
        ImageFile::Options options;
        options.cancel = &job->cancel;
        options.progress = [raw = job.get()](double share) { raw->progress = static_cast<int>(share * 1000); };
        options.reserve = [raw = job.get()](qint64 bytes) { return reserve(*raw, bytes); };
        Finish then = job->cancel ? Finish() : work(options);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [job, then = std::move(then)]() mutable {
                job->done = true;
                job->then = std::move(then);
                deliver();
            },
            Qt::QueuedConnection);
    });
}

void FileOpening::openEntry(const std::string& id, const QString& title, std::function<void(LoadedCapture loaded)> then)
{
    const QString name
        = title.isEmpty() ? QStringLiteral("the screenshot") : QStringLiteral("the screenshot of ") + title;
    start(name,
        [reading = HistoryStore::reading(id), name, then = std::move(then)](
            const ImageFile::Options& options) -> Finish {
            Expected<LoadedCapture, ImageFile::Error> loaded = reading(options);
            if (!loaded) {
                if (loaded.error() == ImageFile::Error::cancelled)
                    return {};
                return [message = ImageFile::message(loaded.error(), name)] { Toast::show(message, true); };
            }
            return [then, loaded = std::make_shared<LoadedCapture>(std::move(loaded).value())] {
                then(std::move(*loaded));
            };
        });
}

int FileOpening::running()
{
    return static_cast<int>(state().jobs.size());
}

void FileOpening::cancelAll()
{
    for (const auto& job : state().jobs)
        job->cancel = true;
}

QProgressDialog* FileOpening::progressWindow()
{
    for (const auto& job : state().jobs) {
        if (job->window)
            return job->window;
    }
    return nullptr;
}

void FileOpening::notePruned(int count)
{
    if (count <= 0)
        return;
    State& s = state();
    s.pruned += count;
    const int limit = HistorySettings::historyLimit();
    Toast::show(QStringLiteral("Removed %1 older capture%2 to keep the last %3")
                    .arg(s.pruned)
                    .arg(s.pruned == 1 ? QString() : QStringLiteral("s"))
                    .arg(limit),
        ToastKind::notice);
}

} // namespace zorv
