#include "ZorvApp/history/FileOpening.h"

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
#include <vector>

namespace zorv {
namespace {

struct Job {
    QString fileName;
    std::atomic<bool> cancel { false };
    // Thousandths of the file read.
    std::atomic<int> progress { 0 };
    QPointer<QProgressDialog> window;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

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
    if (job->window)
        job->window->close();
    if (s.jobs.empty() && s.poll)
        s.poll->stop();
}

void pollProgress()
{
    const auto now = std::chrono::steady_clock::now();
    for (const auto& job : std::vector<std::shared_ptr<Job>>(state().jobs)) {
        if (job->window)
            job->window->setValue(job->progress.load());
        else if (!job->cancel && now - job->started >= std::chrono::milliseconds(FileOpening::kProgressDelayMs))
            showProgress(job);
    }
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
        Finish then = job->cancel ? Finish() : work(options);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [job, then = std::move(then)] {
                const bool cancelled = job->cancel;
                finished(job);
                if (!cancelled && then)
                    then();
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
