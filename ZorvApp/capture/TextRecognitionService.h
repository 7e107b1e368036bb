#pragma once

#include "core/util/Expected.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorv {

class BarcodeReader;
class TextRecognizer;

// Reads the text and codes of images on worker threads and answers on the main thread with one
// string: the text in reading order, then an empty line and the codes' payloads; "" when nothing
// was found; why not, in the user's words, when the text couldn't be read. Calls may overlap.
// Main thread only (the readers themselves run on `workers`).
class TextRecognitionService {
public:
    using Result = Expected<std::string, QString>;
    using Completion = std::function<void(Result text)>;
    // Raised (from any thread) when nobody wants a reading any more: one still waiting is dropped,
    // one under way stops within a word; neither answers.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    // Gives a background reading its picture once its turn comes, on the reading's thread; a null
    // image when there is nothing left to read. So nothing waits holding a picture.
    using Source = std::function<QImage(const std::atomic<bool>& cancel)>;
    using TextFactory = std::function<std::shared_ptr<TextRecognizer>()>;
    using CodesFactory = std::function<std::shared_ptr<BarcodeReader>()>;

    // The readers are made on the first recognition or preparation, on a worker: starting the
    // engines takes a moment the application's start shouldn't wait for.
    TextRecognitionService(TextFactory makeText, CodesFactory makeCodes, QThreadPool& workers);
    // With a second, background path: readers of its own (made by `makeBackgroundText`, which
    // should read on one thread) on `background`, whose threads run at the lowest priority.
    TextRecognitionService(TextFactory makeText, CodesFactory makeCodes, QThreadPool& workers,
        TextFactory makeBackgroundText, QThreadPool& background);
    // Cancels every reading still waiting or under way.
    ~TextRecognitionService();
    TextRecognitionService(const TextRecognitionService&) = delete;
    TextRecognitionService& operator=(const TextRecognitionService&) = delete;

    // `done` runs on the main thread, later, never before this returns; not at all once the
    // service is gone or the reading was cancelled.
    void recognize(const QImage& image, Completion done);
    // Makes the readers now, on a worker, if no reading has made them yet, so that a reading asked
    // for in a moment starts on warm engines (the user is choosing what to read), and readies the
    // memory of a reading of the largest screen with a reading of a blank screen, once.
    void prepare();
    // The same as recognize, for text nobody waits for (making every capture searchable):
    // queued on the background path, where it takes only time no one else wants, so it never
    // slows a capture or a reading the user asked for. Without a background path, on the
    // ordinary one. The picture comes from `source` when the reading's turn comes; raising
    // `cancel` (which may be null) drops or stops it.
    void recognizeInBackground(Source source, CancelFlag cancel, Completion done);
    // Stops every reading still waiting or under way (quitting: the pools' wait then ends soon);
    // none of them answers. Readings asked for later run as usual.
    void cancelAll();

private:
    struct Readers;
    void start(QThreadPool& pool, std::shared_ptr<Readers> readers, bool idle, Source source, CancelFlag cancel,
        Completion done);
    // `cancel`, or a new flag when it is null, noted for cancelAll.
    CancelFlag tracked(CancelFlag cancel);
    // Every reading's flag, for cancelAll; a flag goes with the last reading that holds it.
    std::vector<std::weak_ptr<std::atomic<bool>>> flags_;
    // Shared with the tasks, so a task still running when the service goes finishes on readers
    // that still exist.
    std::shared_ptr<Readers> readers_;
    QThreadPool& workers_;
    std::shared_ptr<Readers> backgroundReaders_;
    QThreadPool* background_ = nullptr;
    std::unique_ptr<QObject> context_;
};

} // namespace zorv
