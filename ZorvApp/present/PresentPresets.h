#pragma once

#include "ZorvApp/present/GalleryCard.h"
#include "core/presentation/Presentation.h"
#include "core/presentation/PresentationPreset.h"
#include "core/presentation/PresentationPresetLibrary.h"

#include <QObject>

#include <optional>
#include <string>

namespace zorv {

// Tells every open sidebar of this process that the user's saved looks changed, after the
// change is stored. Main thread.
class PresentPresetsNotice : public QObject {
    Q_OBJECT
public:
    static PresentPresetsNotice& shared();

signals:
    void changed();
};

// The presets side of a Present sidebar: the user's saved looks and which preset the current
// look was last taken from or saved to. The library is never a private copy: every change
// re-reads the stored one first and writes it back whole, and `refresh()` takes in changes
// made by another sidebar, keeping the active preset on the same preset when its index moves.
// Stored looks never carry the address text. Main thread.
class PresentPresets {
public:
    // Reads the stored library and takes as active the first saved preset showing `look`,
    // else the first catalog look equal to it, else none.
    explicit PresentPresets(const Presentation& look);

    const PresentationPresetLibrary& library() const { return library_; }
    std::optional<PresetRef> active() const { return active_; }

    // The preset a ref stands for; nothing when its index is out of range.
    std::optional<PresentationPreset> lookUp(PresetRef ref) const;
    // The active preset's name; nothing when there is none or it can't be looked up.
    std::optional<std::string> activeName() const;
    // There is an active preset and `look` differs from it (address text ignored).
    bool isEdited(const Presentation& look) const;

    // The preset's look carrying the current address text; sets it active. Nothing (and no
    // change) for a ref out of range.
    std::optional<Presentation> apply(PresetRef ref, const Presentation& current);

    // The library operations: each writes the whole library to the settings, and returns
    // whether it did. An index that no longer names the preset it named when the gallery last
    // showed it changes nothing.
    bool update(int index, const Presentation& look);
    bool saveNew(const std::string& name, const Presentation& look);
    bool rename(int index, const std::string& name);
    bool remove(int index);

    // Takes in the stored library; true when it differed from the one held.
    bool refresh();

private:
    // The stored library, taken in, and where the preset at `index` of the one held before
    // now stands.
    struct Target {
        PresentationPresetLibrary stored;
        int at;
    };
    std::optional<Target> take(int index);
    // Where the preset at `index` of the held library stands in `stored`; nothing when gone.
    std::optional<int> follow(const PresentationPresetLibrary& stored, int index) const;
    // Holds `stored`, the active preset following its preset.
    void adopt(const PresentationPresetLibrary& stored);
    // Writes `changed` and holds it with `active`; nothing when it can't be written as JSON.
    bool store(const PresentationPresetLibrary& changed, std::optional<PresetRef> active);

    PresentationPresetLibrary library_;
    std::optional<PresetRef> active_;
};

} // namespace zorv
