#pragma once

namespace zorv {

// How much history is kept, read through the settings store. Thread-safe.
struct HistorySettings {
    // 1 … 1000.
    static int historyLimit();
    // 1 … 100.
    static int recordingHistoryLimit();
};

} // namespace zorv
