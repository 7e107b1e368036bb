#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/base/Dialogs.h"
#include "ZorvApp/editor/EditorMenuBar.h"
#include "ZorvApp/editor/Flattening.h"
#include "core/editor/EditorState.h"
#include "core/presentation/Presentation.h"
#include "core/util/Expected.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zorv {

// The Present-mode sidebar of one editor: a widget showing a look, made by whoever owns the
// Present inspector. `onChange` reports a look the user committed; `onPreview` the look under the
// pointer while it rests on a preset or swatch, and nothing when it leaves.
struct PresentSidebar {
    QWidget* widget = nullptr;
    // Shows a look chosen elsewhere (the menu, another editor's start) without reporting it.
    std::function<void(const Presentation&)> setPresentation;
};
using PresentSidebarFactory
    = std::function<PresentSidebar(const Presentation& start, std::function<void(const Presentation&)> onChange,
        std::function<void(const std::optional<Presentation>&)> onPreview)>;

// The rendered Present picture shown in place of the canvas, made by the Present subsystem.
struct PresentPreview {
    QWidget* widget = nullptr;
    // Renders the look onto the (reduced) clean capture and shows it when done.
    std::function<void(const Capture&, const Presentation&)> present;
    std::function<void()> clear;
    // Percent at which the picture is shown; nothing while there is none yet.
    std::function<std::optional<int>()> zoomPercent;
};
// `onZoomChange` runs whenever the shown scale may have changed.
using PresentPreviewFactory = std::function<PresentPreview(std::function<void()> onZoomChange)>;

// What the image editor uses of other subsystems: the composition root hands in the real ones,
// tests fakes; each editor keeps the set it was opened with. A missing service leaves its action
// doing nothing. Main thread only.
struct EditorServices {
    // --- output ---
    // Draws a Present-mode look on exports, copies and flattened images; clean without it.
    PresentationRender presentLook;
    std::function<void(const Capture&)> copyToClipboard;
    // What each write-back copies: `make` (the flattening) and the encoding both run off the
    // main thread, so a 5K edit never stalls the window. `make` must own everything it reads.
    // A later copy of either kind wins over one still being made. Unset, the editor flattens
    // on the main thread and uses `copyToClipboard`.
    using MakeCapture = std::function<std::optional<Capture>()>;
    std::function<void(MakeCapture make)> copyInBackground;
    // Into the screenshots folder under a new name; the written file, or why not when more than
    // "couldn't save" can be said (else empty).
    std::function<Expected<QString, QString>(const Capture&)> save;
    // Bytes in the export format with the downscale setting applied, and that format's
    // extension ("png", "jpg", "heic"); nothing when encoding fails.
    struct Encoded {
        QByteArray bytes;
        QString extension;
    };
    std::function<std::optional<Encoded>(const Capture&)> encodeForExport;
    // The file name (no extension) the filename template gives now. Called on a thread of its own
    // while a window is built, so thread-safe.
    std::function<QString()> proposedName;
    std::function<void(const Capture&)> pin;
    std::function<void(const QString& topic)> showHelp;
    // Save As asks through these.
    Dialogs dialogs;
    // The editor's toast; the kit's when unset.
    std::function<void(const QString& message, bool isError)> toast;

    // --- history ---
    // Stores an entry's edits; false when they could not be written.
    std::function<bool(const std::string& id, const EditorState&)> updateHistory;
    // Keeps an entry out of pruning while an editor shows it.
    std::function<void(const std::string& id)> retainEntry;
    std::function<void(const std::string& id)> releaseEntry;
    std::function<void(const std::string& id, QWidget* parent)> saveProject;

    // --- Present mode ---
    std::function<Presentation()> lastPresentation;
    std::function<void(const Presentation&)> setLastPresentation;
    PresentSidebarFactory makePresentSidebar;
    PresentPreviewFactory makePresentPreview;
    // The Present picture is previewed from a copy no longer than this on its longer side.
    std::function<Capture(const Capture&, int maxPixels)> downscaled;

    // The application's own menu items.
    ApplicationMenuActions application;
};

} // namespace zorv
