#pragma once

#include "ZorvApp/base/Log.h"
#include "ZorvApp/present/GalleryCard.h"

#include <QString>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// The presets side of a sidebar: the user's saved looks of one kind and which preset the current
// look was last taken from or saved to. The library is never a private copy: every change
// re-reads the stored one first and writes it back whole, and `refresh()` takes in changes made
// by another sidebar, keeping the active preset on the same preset when its index moves.
//
// `Kind` says what a look is and where its presets live: the types `Library`, `Preset` and `Look`,
// and `stored()`, `write(library)`, `catalog()` (entries with a `preset`), `lookOf(preset)`,
// `forStorage(look)` (what a saved preset keeps of a look), `applied(presetLook, current)` (the look
// a picked preset gives) and `announce()` (tells the other sidebars after a write). Main thread.
template <class Kind> class PresetBook {
public:
    using Library = typename Kind::Library;
    using Preset = typename Kind::Preset;
    using Look = typename Kind::Look;

    // Reads the stored library and takes as active the first saved preset showing `look`, else
    // the first catalog entry equal to it, else none.
    explicit PresetBook(const Look& look)
        : library_(Kind::stored())
    {
        if (const std::optional<int> mine = library_.index(look)) {
            active_ = PresetRef::yours(*mine);
            return;
        }
        const auto& catalog = Kind::catalog();
        for (std::size_t i = 0; i < catalog.size(); ++i)
            if (catalog[i].preset.matches(look)) {
                active_ = PresetRef::builtIn(static_cast<int>(i));
                return;
            }
    }

    const Library& library() const { return library_; }
    std::optional<PresetRef> active() const { return active_; }

    // The preset a ref stands for; nothing when its index is out of range.
    std::optional<Preset> lookUp(PresetRef ref) const
    {
        if (ref.isYours()) {
            if (!inRange(library_, ref.index))
                return std::nullopt;
            return library_.presets[static_cast<std::size_t>(ref.index)];
        }
        const auto& catalog = Kind::catalog();
        if (ref.index < 0 || static_cast<std::size_t>(ref.index) >= catalog.size())
            return std::nullopt;
        return catalog[static_cast<std::size_t>(ref.index)].preset;
    }
    // The active preset's name; nothing when there is none or it can't be looked up.
    std::optional<std::string> activeName() const
    {
        const std::optional<Preset> preset = active_ ? lookUp(*active_) : std::nullopt;
        return preset ? std::optional<std::string>(preset->name) : std::nullopt;
    }
    // There is an active preset and `look` differs from it.
    bool isEdited(const Look& look) const
    {
        const std::optional<Preset> preset = active_ ? lookUp(*active_) : std::nullopt;
        return preset && !preset->matches(look);
    }

    // One card per saved preset (the Yours group), then one per catalog entry, each made by
    // `cardOf(ref, preset, category)`.
    template <class CardOf> std::vector<GalleryCard> cards(const CardOf& cardOf) const
    {
        std::vector<GalleryCard> made;
        const auto& mine = library_.presets;
        for (std::size_t i = 0; i < mine.size(); ++i)
            made.push_back(cardOf(PresetRef::yours(static_cast<int>(i)), mine[i], std::nullopt));
        const auto& catalog = Kind::catalog();
        for (std::size_t i = 0; i < catalog.size(); ++i)
            made.push_back(cardOf(PresetRef::builtIn(static_cast<int>(i)), catalog[i].preset, catalog[i].category));
        return made;
    }
    // The Presets section's summary: the active preset's name, with " · Edited" when `look`
    // differs from it; "None" without one.
    QString summary(const Look& look) const
    {
        const std::optional<std::string> name = activeName();
        if (!name)
            return QStringLiteral("None");
        QString text = QString::fromStdString(*name);
        if (isEdited(look))
            text += QStringLiteral(" \u00B7 Edited");
        return text;
    }

    // The look the preset gives, `current` lending what presets don't keep; sets it active.
    // Nothing (and no change) for a ref out of range.
    std::optional<Look> apply(PresetRef ref, const Look& current)
    {
        const std::optional<Preset> preset = lookUp(ref);
        if (!preset)
            return std::nullopt;
        active_ = ref;
        return Kind::applied(Kind::lookOf(*preset), current);
    }

    // The library operations: each writes the whole library to the settings, and returns whether
    // it did. An index that no longer names the preset it named when the gallery last showed it
    // changes nothing.
    bool update(int index, const Look& look)
    {
        const std::optional<Target> target = take(index);
        if (!target)
            return false;
        Library changed = target->stored;
        changed.update(target->at, Kind::forStorage(look));
        return store(changed, PresetRef::yours(target->at));
    }
    bool saveNew(const std::string& name, const Look& look)
    {
        const Library stored = Kind::stored();
        adopt(stored);
        Library changed = stored;
        changed.add({ name, Kind::forStorage(look) });
        return store(changed, PresetRef::yours(static_cast<int>(changed.presets.size()) - 1));
    }
    bool rename(int index, const std::string& name)
    {
        const std::optional<Target> target = take(index);
        if (!target)
            return false;
        Library changed = target->stored;
        changed.rename(target->at, name);
        return store(changed, active_);
    }
    bool remove(int index)
    {
        const std::optional<Target> target = take(index);
        if (!target)
            return false;
        Library changed = target->stored;
        changed.remove(target->at);
        std::optional<PresetRef> active = active_;
        if (active && active->isYours()) {
            if (active->index == target->at)
                active.reset();
            else if (active->index > target->at)
                active = PresetRef::yours(active->index - 1);
        }
        return store(changed, active);
    }

    // Takes in the stored library; true when it differed from the one held.
    bool refresh()
    {
        const Library stored = Kind::stored();
        if (stored == library_)
            return false;
        adopt(stored);
        return true;
    }

private:
    // The stored library, taken in, and where the preset at `index` of the one held before now
    // stands.
    struct Target {
        Library stored;
        int at;
    };

    static bool inRange(const Library& library, int index)
    {
        return index >= 0 && static_cast<std::size_t>(index) < library.presets.size();
    }

    std::optional<Target> take(int index)
    {
        Target target { Kind::stored(), 0 };
        const std::optional<int> at = follow(target.stored, index);
        adopt(target.stored);
        if (!at)
            return std::nullopt;
        target.at = *at;
        return target;
    }

    // Where the preset at `index` of the held library stands in `stored`; nothing when gone.
    std::optional<int> follow(const Library& stored, int index) const
    {
        if (!inRange(library_, index))
            return std::nullopt;
        const std::size_t at = static_cast<std::size_t>(index);
        const Preset& wanted = library_.presets[at];
        if (at < stored.presets.size() && stored.presets[at] == wanted)
            return index;
        // Renamed or updated elsewhere, the rest unchanged: still the same preset.
        if (stored.presets.size() == library_.presets.size()) {
            bool restEqual = true;
            for (std::size_t i = 0; i < stored.presets.size() && restEqual; ++i)
                restEqual = i == at || stored.presets[i] == library_.presets[i];
            if (restEqual)
                return index;
        }
        std::optional<int> nearest;
        for (std::size_t i = 0; i < stored.presets.size(); ++i)
            if (stored.presets[i] == wanted) {
                const int candidate = static_cast<int>(i);
                if (!nearest || std::abs(candidate - index) < std::abs(*nearest - index))
                    nearest = candidate;
            }
        return nearest;
    }

    // Holds `stored`, the active preset following its preset.
    void adopt(const Library& stored)
    {
        if (active_ && active_->isYours()) {
            const std::optional<int> at = follow(stored, active_->index);
            active_ = at ? std::optional<PresetRef>(PresetRef::yours(*at)) : std::nullopt;
        }
        library_ = stored;
    }

    // Writes `changed` and holds it with `active`; nothing when it can't be written as JSON.
    bool store(const Library& changed, std::optional<PresetRef> active)
    {
        if (!changed.encoded()) {
            logLine(QStringLiteral("couldn't save the presets: a look holds a number that can't be stored"));
            return false;
        }
        Kind::write(changed);
        library_ = changed;
        active_ = active;
        // Reading drops saved copies of built-in looks; hold what the next reader will see.
        adopt(Kind::stored());
        Kind::announce();
        return true;
    }

    Library library_;
    std::optional<PresetRef> active_;
};

} // namespace zorv
