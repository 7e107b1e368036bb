/*
 * Caches redaction patches for a canvas, keyed by each job's key over the base image's cache key.
 * patchFor either returns a cached patch or starts one: small jobs run inline, larger ones go to a
 * lazily created serial worker. Until a patch is cached, the mark gets a fallback. Worker results
 * come back through a queued call to made on the main thread, which caches them. endPaint then
 * publishes this paint's keys as the wanted set, so a running job sees in Shared, between bands,
 * whether anyone still asks for it. Calls alternate: a paint's patchFor calls, then one endPaint.
 */
#include "ZorvApp/editor/RedactionPatches.h"

#include "platform/recording/SerialQueue.h"

#include <mutex>

namespace zorv {

// State both threads read, guarded by its own mutex; owned jointly by this object and each posted
// task.
struct RedactionPatches::Shared {
    std::mutex mutex;
    std::unordered_set<std::string> wanted;
    bool stopping = false;

    // True once the object is shutting down, or once the latest endPaint no longer lists `key`.
    bool stopped(const std::string& key)
    {
        std::lock_guard lock(mutex);
        return stopping || !wanted.count(key);
    }
};

namespace {

// `patch`, made for `from`, stretched over `to`: a moved or resized mark keeps hiding what it
// covers while its own patch is made.
RedactionPatch moved(const RedactionPatch& patch, const QRect& from, const QRect& to)
{
    // Example: a patch made for (0,0,100,100) with target (10,10,80,80), moved to (50,50,200,100),
    // gives sx 2 and sy 1, so target (70,60,160,80).
    const double sx = static_cast<double>(to.width()) / from.width();
    const double sy = static_cast<double>(to.height()) / from.height();
    const QRectF target(to.x() + (patch.target.x() - from.x()) * sx, to.y() + (patch.target.y() - from.y()) * sy,
        patch.target.width() * sx, patch.target.height() * sy);
    return { patch.image, target, QRectF(to), patch.smooth };
}

RedactionPatch cover(const QRect& region)
{
    // Built once on first use; a 1×1 image stretched, unsmoothed, over the region.
    static const QImage grey = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        return image;
    }();
    return { grey, QRectF(region), QRectF(region), false };
}

} // namespace

RedactionPatches::RedactionPatches(std::function<void()> ready)
    : ready_(std::move(ready))
    , shared_(std::make_shared<Shared>())
{
}

RedactionPatches::~RedactionPatches()
{
    {
        std::lock_guard lock(shared_->mutex);
        // Set before the join, so the running job's next stop check ends it early rather than
        // finishing unwanted work.
        shared_->stopping = true;
    }
    worker_.reset();
}

bool RedactionPatches::has(const RedactionJob& job, const QImage& base) const
{
    return patches_.count(job.key(base.cacheKey())) > 0;
}

void RedactionPatches::want(const std::string& key)
{
    // Recorded in both sets: painting_ is published at endPaint, and shared_->wanted lets a job
    // asked for again mid-paint keep running.
    painting_.insert(key);
    std::lock_guard lock(shared_->mutex);
    shared_->wanted.insert(key);
}

std::optional<RedactionPatch> RedactionPatches::patchFor(
    const Annotation& mark, const QImage& base, double devicePixelsPerPixel)
{
    const std::optional<RedactionJob> job = RedactionJob::of(mark, base.size(), devicePixelsPerPixel);
    if (!job)
        return std::nullopt;
    const std::string key = job->key(base.cacheKey());
    want(key);
    paintingMarks_.insert(mark.id);
    auto found = patches_.find(key);
    // Work starts only when the key has no patch, no job on the worker and no earlier failure; a
    // failed key is never retried.
    if (found == patches_.end() && !inFlight_.count(key) && !failed_.count(key)) {
        // Example: a 512×512 read is exactly 262,144 pixels and is still made in place.
        if (job->pixels() <= kInPlacePixels) {
            if (std::optional<RedactionPatch> patch = makeRedactionPatch(base, *job))
                found = patches_.emplace(key, std::move(*patch)).first;
            else
                failed_.insert(key);
        } else {
            if (!worker_)
                worker_ = std::make_unique<SerialQueue>("zorv-redact");
            inFlight_.insert(key);
            worker_->post([shared = shared_, context = &context_, base, job = *job, key, this] {
                bool stopped = false;
                // Once true it stays true without taking the lock again, and the value is passed
                // on to made.
                const auto stop = [&] { return stopped = stopped || shared->stopped(key); };
                std::optional<RedactionPatch> patch;
                if (!stop())
                    patch = makeRedactionPatch(base, job, stop);
                // The context goes only after this thread is joined, so it is alive here.
                QMetaObject::invokeMethod(
                    context,
                    [this, key, stopped, patch = std::move(patch)]() mutable { made(key, std::move(patch), stopped); },
                    Qt::QueuedConnection);
            });
        }
    }
    if (found != patches_.end()) {
        shown_[mark.id] = { found->second, job->region };
        return found->second;
    }
    // No patch yet: the mark's last drawn patch stretched to its new region, else a grey cover.
    if (const auto last = shown_.find(mark.id); last != shown_.end())
        return moved(last->second.patch, last->second.region, job->region);
    return cover(job->region);
}

void RedactionPatches::made(const std::string& key, std::optional<RedactionPatch> patch, bool stopped)
{
    // Cleared first, so a later patchFor can post this key again.
    inFlight_.erase(key);
    bool wanted = false;
    {
        std::lock_guard lock(shared_->mutex);
        wanted = shared_->wanted.count(key) > 0;
    }
    // Not wanted by the latest paint: the result is dropped.
    if (!wanted)
        return;
    if (!patch) {
        // Stopped while no paint wanted it, and wanted again since: the next paint asks anew.
        if (!stopped)
            failed_.insert(key);
        else if (ready_)
            ready_();
        return;
    }
    patches_.insert_or_assign(key, std::move(*patch));
    if (ready_)
        ready_();
}

// The worker now sees only this paint's keys as wanted; anything else running stops at its next
// check.
void RedactionPatches::endPaint()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->wanted = painting_;
    }
    // Pruned only past kMaxPatches, and then every patch this paint did not use goes.
    if (patches_.size() > kMaxPatches)
        for (auto it = patches_.begin(); it != patches_.end();)
            it = painting_.count(it->first) ? std::next(it) : patches_.erase(it);
    for (auto it = shown_.begin(); it != shown_.end();)
        it = paintingMarks_.count(it->first) ? std::next(it) : shown_.erase(it);
    painting_.clear();
    paintingMarks_.clear();
}

} // namespace zorv
