#pragma once

#include "ZorvApp/base/ImageFile.h"

#include <QString>

#include <functional>

class QProgressDialog;

namespace zorv {

// Files being opened by the user. The reading and decoding run on the opening pool, one file at
// a time (so one large image's memory at most); the main thread only starts them and takes the
// result, never waiting on a file. An open still running after a moment shows its progress with
// Cancel. Quitting cancels every open. Main thread.
struct FileOpening {
    // What the worker hands back: run on the main thread unless the open was cancelled.
    using Finish = std::function<void()>;
    // The reading, on a worker: honours the options' cancel flag and reports progress through them.
    using Work = std::function<Finish(const ImageFile::Options& options)>;

    // Opens `fileName` (shown in the progress window) with `work`.
    static void start(const QString& fileName, Work work);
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
