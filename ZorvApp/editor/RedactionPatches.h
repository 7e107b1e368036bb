#pragma once

#include "ZorvApp/editor/RedactionPatch.h"
#include "core/annotation/Annotation.h"

#include <QImage>
#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zorv {

class SerialQueue;

// A canvas's pixelate and blur patches at the scale it shows them. A patch that reads few
// pixels is made in place; a larger one on a worker thread of this object's own, so a paint
// never waits for one. Until it comes the mark shows its latest patch at another scale or place,
// or a plain cover over what it hides; `ready` then asks for a repaint. Work for a patch no paint
// asks for any more is stopped, and its result dropped. Main thread only.
class RedactionPatches {
public:
    // Patches reading at most this many image pixels are made in place.
    static constexpr double kInPlacePixels = 262'144;
    // Patches the latest paint did not draw are dropped above this many.
    static constexpr std::size_t kMaxPatches = 32;

    // `ready` runs on the main thread when a patch the latest paint asked for has come.
    explicit RedactionPatches(std::function<void()> ready);
    // Stops the work under way and joins the worker.
    ~RedactionPatches();
    RedactionPatches(const RedactionPatches&) = delete;
    RedactionPatches& operator=(const RedactionPatches&) = delete;

    // What to draw for `mark` over `base` shown at this many device pixels per image pixel;
    // queues the work for its patch when it has none. Nothing for other marks.
    std::optional<RedactionPatch> patchFor(const Annotation& mark, const QImage& base, double devicePixelsPerPixel);
    // Ends a paint: what it did not ask for is no longer wanted.
    void endPaint();

    // Patches being made on the worker.
    std::size_t waiting() const { return inFlight_.size(); }
    bool has(const RedactionJob& job, const QImage& base) const;

private:
    struct Shared;
    struct Shown {
        RedactionPatch patch;
        QRect region;
    };
    void made(const std::string& key, std::optional<RedactionPatch> patch, bool stopped);
    void want(const std::string& key);

    std::function<void()> ready_;
    std::unordered_map<std::string, RedactionPatch> patches_;
    std::unordered_set<std::string> inFlight_;
    std::unordered_set<std::string> failed_;
    // What the paint under way asked for.
    std::unordered_set<std::string> painting_;
    std::unordered_set<Uuid> paintingMarks_;
    // Each mark's patch as last drawn, shown while its next one is made.
    std::unordered_map<Uuid, Shown> shown_;
    // The keys wanted, read by the worker between bands.
    std::shared_ptr<Shared> shared_;
    // Results come back through it; declared before the worker, so it outlives the join.
    QObject context_;
    std::unique_ptr<SerialQueue> worker_;
};

} // namespace zorv
