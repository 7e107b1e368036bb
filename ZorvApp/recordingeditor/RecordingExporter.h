#pragma once

#include "ZorvApp/recording/RecordingProject.h"
#include "ZorvApp/recordingeditor/ExportProgress.h"
#include "ZorvApp/recordingeditor/RecordingRenderer.h"
#include "core/recording/RecordingEdits.h"
#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace zorv {

// Renders an edited recording ("raw.mp4" of a project with its edits) into a finished MP4 or
// animated GIF: the trimmed span, every frame drawn with background, zooms, pointer and effects.
// Decoding, drawing and encoding run on their own threads at once. Each export blocks its
// calling thread (never the main thread) until the file is in place or the export failed or was
// cancelled; the file only takes the target's name once complete, so a failed or cancelled
// export leaves whatever was at the target untouched and no partial file anywhere.
struct RecordingExporter {
    // H.264 (HEVC beyond 4096 × 2304) with the recorded sound copied through unchanged. Logs
    // "Zorvik: rendered …" on success.
    static std::optional<RecordingError> render(const RecordingProject& project, const RecordingEdits& edits,
        const QString& target, ExportProgress* progress = nullptr);
    // An endlessly looping GIF at 15 frames a second, at most 1000 pixels wide.
    static std::optional<RecordingError> renderGIF(const RecordingProject& project, const RecordingEdits& edits,
        const QString& target, ExportProgress* progress = nullptr);

    // What a preview draws with: the renderer of the project and edits, and what it was built
    // from. `cursor` when the caller already loaded it, else it is read from the project;
    // `maxOutput` caps the canvas (1600 × 1200 for the editor's preview).
    struct Composition {
        std::shared_ptr<const RecordingRenderer> renderer;
        int fps = 30;
        QSize sourceSize;
        double duration = 0; // seconds of "raw.mp4"
    };
    static Expected<Composition, RecordingError> composition(const RecordingProject& project,
        const RecordingEdits& edits, const std::optional<RecordingProject::Cursor>& cursor = std::nullopt,
        std::optional<QSizeF> maxOutput = std::nullopt);

    // The GIF's canvas cap: 1000 pixels wide, the height never binds.
    static constexpr double kGifMaxWidth = 1000;
    static constexpr double kGifMaxHeight = 100000;
    static constexpr double kGifFps = 15;
};

} // namespace zorv
