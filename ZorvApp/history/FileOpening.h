#pragma once

#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/history/HistoryStore.h"

#include <QString>

#include <functional>
#include <string>

class QProgressDialog;

namespace zorv {

// Files being opened by the user. The reading and decoding run on the opening pool, side by side
// within a bound on the decoded images' bytes, so a small file opened while a large one decodes
// arrives on its own; results are taken in the order of opening, except that none waits for a
// long open. The main thread only starts them and takes the result, never waiting on a file. An open still running
// after a moment shows its progress with Cancel. Quitting cancels every open. Main thread.
struct FileOpening {
    // What the worker hands back: run on the main thread unless the open was cancelled.
    using Finish = std::function<void()>;
    // The reading, on a worker: honours the options' cancel flag and reports progress through them.
    using Work = std::function<Finish(const ImageFile::Options& options)>;

    // Opens `fileName` (shown in the progress window) with `work`.
    static void start(const QString& fileName, Work work);
    // Opens the history entry `id` with start(): "the screenshot of <title>" in the progress
    // window and toasts ("the screenshot" without a title), then hands the entry to `then`. One
    // that can't be read says why in a toast; a cancelled one does nothing.
    static void openEntry(const std::string& id, const QString& title, std::function<void(LoadedCapture loaded)> then);
    // Opens not yet finished.
    static int running();
    // Stops every open; their results are dropped.
    static void cancelAll();
    // The progress window of the oldest running open, once shown; tests press its Cancel.
    static QProgressDialog* progressWindow();

    // Notes captures that an open pushed out of the history: one toast for the whole batch of
    // opens, "Removed 3 older captures to keep the last 5".
    static void notePruned(int count);

    // How long an open runs before its progress shows.
    static constexpr int kProgressDelayMs = 400;
};

} // namespace zorv
