#pragma once

#include "ZorvApp/base/ByteBudget.h"
#include "ZorvApp/base/Capture.h"
#include "ZorvApp/history/HistoryStore.h"
#include "platform/recording/SerialQueue.h"

#include <functional>
#include <memory>

namespace zorv {

class SoundPlayer;

// What happens to every still capture once it exists: history, then (each behind its setting)
// clipboard, file, sound and the corner thumbnail. The one place that joins capture, history,
// quick access, clipboard, saving and sound. Main thread only.
class AfterCapture {
public:
    // `showQuickAccess` shows the corner thumbnail of a capture that carries its history id;
    // `recognizeText` reads each new entry's text for the history search.
    AfterCapture(std::unique_ptr<SoundPlayer> sound, std::function<void(const Capture&)> showQuickAccess,
        HistoryStore::RecognizeText recognizeText = {});
    ~AfterCapture();
    AfterCapture(const AfterCapture&) = delete;
    AfterCapture& operator=(const AfterCapture&) = delete;

    // Returns at once: encoding and writing run on a worker, and the steps of successive
    // captures finish in the order the captures came.
    void handle(const Capture& capture);
    // The capture sound alone, for results that go straight to the clipboard.
    void playCaptureSound();
    // Whether every capture handed to `handle` has gone through all its steps.
    bool idle() const { return inFlight_ == 0; }
    // Finishes the writes under way (quitting: a file being saved is not cut off).
    void waitForDone();
    // The pixels of the captures handed to `handle` that are not yet on disk. On a busy machine
    // encoding and writing fall behind the captures; the capture service waits for room here
    // before it grabs another screen, so what waits stays bounded.
    std::shared_ptr<const ByteBudget> backlog() const { return backlog_; }
    // Six full-HD screens; a larger screen alone still goes through.
    static constexpr qint64 kBacklogBytes = 48LL * 1024 * 1024;

private:
    std::unique_ptr<SoundPlayer> sound_;
    std::function<void(const Capture&)> showQuickAccess_;
    HistoryStore::RecognizeText recognizeText_;
    int inFlight_ = 0;
    const std::shared_ptr<ByteBudget> backlog_ = std::make_shared<ByteBudget>(kBacklogBytes);
    // Completions that arrive after the pipeline is gone find this expired.
    std::shared_ptr<AfterCapture*> self_;
    // One worker: the steps of successive captures run, and come back, in capture order. Last,
    // so it is joined before what its tasks use goes.
    SerialQueue queue_ { "zorv.aftercapture" };
};

} // namespace zorv
