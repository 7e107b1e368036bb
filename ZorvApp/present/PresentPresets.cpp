#include "ZorvApp/present/PresentPresets.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/present/PresentSettings.h"
#include "core/presentation/CatalogPreset.h"

#include <cstdlib>

namespace zorv {

namespace {

Presentation withoutAddress(Presentation look)
{
    look.urlText.clear();
    return look;
}

bool inRange(const PresentationPresetLibrary& library, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < library.presets.size();
}

} // namespace

PresentPresetsNotice& PresentPresetsNotice::shared()
{
    static PresentPresetsNotice notice;
    return notice;
}

PresentPresets::PresentPresets(const Presentation& look)
    : library_(PresentSettings::presentationPresets())
{
    if (const std::optional<int> mine = library_.index(look)) {
        active_ = PresetRef::yours(*mine);
        return;
    }
    const auto& catalog = PresentationPreset::catalog();
    for (std::size_t i = 0; i < catalog.size(); ++i)
        if (catalog[i].preset.matches(look)) {
            active_ = PresetRef::builtIn(static_cast<int>(i));
            return;
        }
}

std::optional<PresentationPreset> PresentPresets::lookUp(PresetRef ref) const
{
    if (ref.isYours()) {
        if (!inRange(library_, ref.index))
            return std::nullopt;
        return library_.presets[static_cast<std::size_t>(ref.index)];
    }
    const auto& catalog = PresentationPreset::catalog();
    if (ref.index < 0 || static_cast<std::size_t>(ref.index) >= catalog.size())
        return std::nullopt;
    return catalog[static_cast<std::size_t>(ref.index)].preset;
}

std::optional<std::string> PresentPresets::activeName() const
{
    if (!active_)
        return std::nullopt;
    const std::optional<PresentationPreset> preset = lookUp(*active_);
    return preset ? std::optional<std::string>(preset->name) : std::nullopt;
}

bool PresentPresets::isEdited(const Presentation& look) const
{
    if (!active_)
        return false;
    const std::optional<PresentationPreset> preset = lookUp(*active_);
    return preset && !preset->matches(look);
}

std::optional<Presentation> PresentPresets::apply(PresetRef ref, const Presentation& current)
{
    const std::optional<PresentationPreset> preset = lookUp(ref);
    if (!preset)
        return std::nullopt;
    Presentation look = preset->presentation;
    look.urlText = current.urlText;
    active_ = ref;
    return look;
}

bool PresentPresets::update(int index, const Presentation& look)
{
    const std::optional<Target> target = take(index);
    if (!target)
        return false;
    PresentationPresetLibrary changed = target->stored;
    changed.update(target->at, withoutAddress(look));
    return store(changed, PresetRef::yours(target->at));
}

bool PresentPresets::saveNew(const std::string& name, const Presentation& look)
{
    const PresentationPresetLibrary stored = PresentSettings::presentationPresets();
    adopt(stored);
    PresentationPresetLibrary changed = stored;
    changed.add({ name, withoutAddress(look) });
    return store(changed, PresetRef::yours(static_cast<int>(changed.presets.size()) - 1));
}

bool PresentPresets::rename(int index, const std::string& name)
{
    const std::optional<Target> target = take(index);
    if (!target)
        return false;
    PresentationPresetLibrary changed = target->stored;
    changed.rename(target->at, name);
    return store(changed, active_);
}

bool PresentPresets::remove(int index)
{
    const std::optional<Target> target = take(index);
    if (!target)
        return false;
    PresentationPresetLibrary changed = target->stored;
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

std::optional<PresentPresets::Target> PresentPresets::take(int index)
{
    Target target { PresentSettings::presentationPresets(), 0 };
    const std::optional<int> at = follow(target.stored, index);
    adopt(target.stored);
    if (!at)
        return std::nullopt;
    target.at = *at;
    return target;
}

bool PresentPresets::refresh()
{
    const PresentationPresetLibrary stored = PresentSettings::presentationPresets();
    if (stored == library_)
        return false;
    adopt(stored);
    return true;
}

std::optional<int> PresentPresets::follow(const PresentationPresetLibrary& stored, int index) const
{
    if (!inRange(library_, index))
        return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(index);
    const PresentationPreset& wanted = library_.presets[at];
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

void PresentPresets::adopt(const PresentationPresetLibrary& stored)
{
    if (active_ && active_->isYours()) {
        const std::optional<int> at = follow(stored, active_->index);
        active_ = at ? std::optional<PresetRef>(PresetRef::yours(*at)) : std::nullopt;
    }
    library_ = stored;
}

bool PresentPresets::store(const PresentationPresetLibrary& changed, std::optional<PresetRef> active)
{
    if (!changed.encoded()) {
        logLine(QStringLiteral("couldn't save the presets: a look holds a number that can't be stored"));
        return false;
    }
    PresentSettings::setPresentationPresets(changed);
    library_ = changed;
    active_ = active;
    // Reading drops saved copies of built-in looks; hold what the next reader will see.
    adopt(PresentSettings::presentationPresets());
    emit PresentPresetsNotice::shared().changed();
    return true;
}

} // namespace zorv
