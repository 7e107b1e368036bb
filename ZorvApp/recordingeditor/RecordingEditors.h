#pragma once

#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "platform/engines/ContextRelay.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QThreadPool;

namespace zorv {

class RecordingEditorWindowController;

// The recording editors, one per project folder whatever its spelling, and what they reach
// outside their subsystem. The composition root owns the one set; closing it (quitting) cancels
// every export under way, removes its files and waits for the editors' workers. Main thread only.
class RecordingEditors {
public:
    // What the editors use of other subsystems; the composition root fills it in, tests hand
    // their own.
    struct Backend {
        // Where an export goes when no earlier output is known; nothing without a save folder.
        std::function<std::optional<RecordingSaveTarget>()> saveTarget;
        // The "saved" sound, when sounds are on.
        std::function<void()> playSound;
        // Where previews are built and thumbnails read: pools the composition root owns and
        // waits for at quit.
        QThreadPool* previews = nullptr;
        QThreadPool* thumbnails = nullptr;
        // The inspectors' way to the gradient editor.
        BackdropPicker::GradientEditor editGradient;
    };

    explicit RecordingEditors(Backend backend);
    ~RecordingEditors();
    RecordingEditors(const RecordingEditors&) = delete;
    RecordingEditors& operator=(const RecordingEditors&) = delete;

    const Backend& backend() const { return backend_; }

    // Opens or brings forward the editor of `project`; `file` is the output the caller knows of.
    void show(const RecordingProject& project, const std::optional<QString>& file);
    // Whether an editor of `folder` is open (paths compared in their normalised form).
    bool isOpen(const QString& folder) const;
    // The editors whose windows are open.
    const std::vector<RecordingEditorWindowController*>& open() const { return open_; }
    // Ends every editor, open or still finishing an export: exports are cancelled and their files
    // removed, and every editor's worker is joined.
    void closeAll();

private:
    friend class RecordingEditorWindowController;
    // Called by an editor whose window closed.
    void closed(RecordingEditorWindowController* editor);

    Backend backend_;
    std::vector<RecordingEditorWindowController*> open_;
    // Open ones and closed ones finishing an export; each deletes itself when done.
    std::vector<QPointer<RecordingEditorWindowController>> all_;
    // Answers of the video engine's load, which nobody waits for: dropped once the editors go.
    QObject context_;
    ContextRelay relay_ { &context_ };
};

} // namespace zorv
