/*
 * Keeps one editor per normalised project folder. show brings an open editor forward; otherwise it
 * waits for the media engine, then makes an editor and tracks it in open_ and all_. closed drops
 * an editor from open_ only, so all_ still reaches editors that are finishing an export. closeAll
 * deletes whatever all_ still points to.
 */
#include "ZorvApp/recordingeditor/RecordingEditors.h"

#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/recordingeditor/RecordingEditorWindowController.h"
#include "platform/engines/MediaEngine.h"
#include "platform/engines/ModuleLoader.h"

#include <algorithm>

namespace zorv {

namespace {

// Two spellings of one folder are the same editor.
QString normalised(const QString& folder)
{
    return RecordingProject::normalisedFolder(folder);
}

} // namespace

RecordingEditors::RecordingEditors(Backend backend)
    : backend_(std::move(backend))
{
}

RecordingEditors::~RecordingEditors()
{
    // Closed first, so an engine answer that arrives late is dropped rather than calling show on
    // this object while it is being destroyed.
    relay_.close();
    closeAll();
}

bool RecordingEditors::isOpen(const QString& folder) const
{
    const QString wanted = normalised(folder);
    return std::any_of(
        open_.begin(), open_.end(), [&](const auto* editor) { return normalised(editor->project().folder) == wanted; });
}

void RecordingEditors::show(const RecordingProject& project, const std::optional<QString>& file)
{
    const QString wanted = normalised(project.folder);
    for (auto* editor : open_)
        if (normalised(editor->project().folder) == wanted) {
            editor->present();
            return;
        }
    std::optional<QString> known = file;
    if (!known)
        known = project.lastExport();
    // The editor plays the sound through the video engine from its start. The main thread never
    // waits for its load: the editor opens once it is in.
    const auto engine = loadedModule<MediaEngine>();
    if (!engine) {
        // The answer calls show again on the main thread. If the engine failed to load, that
        // second call reaches the toast below.
        loadMediaEngine([post = relay_.poster(), this, project, known](const std::optional<EngineError>&) {
            post([this, project, known] { show(project, known); });
        });
        return;
    }
    if (!*engine) {
        Toast::show(QStringLiteral("Couldn't open the recording"), true);
        return;
    }
    // Editors that have deleted themselves leave null QPointers here.
    std::erase_if(all_, [](const auto& gone) { return gone.isNull(); });
    auto* editor = new RecordingEditorWindowController(*this, project, known);
    open_.push_back(editor);
    all_.emplace_back(editor);
    if (!editor->load()) {
        std::erase(open_, editor);
        editor->deleteLater();
    }
}

void RecordingEditors::closed(RecordingEditorWindowController* editor)
{
    std::erase(open_, editor);
}

void RecordingEditors::closeAll()
{
    // A QPointer whose editor has already gone yields null, and deleting null does nothing.
    const std::vector<QPointer<RecordingEditorWindowController>> editors = std::move(all_);
    all_.clear();
    for (const QPointer<RecordingEditorWindowController>& editor : editors)
        delete editor.data();
    open_.clear();
}

} // namespace zorv
