/*
 * Binds widgets to getter and setter pairs. Each bind stores a reader that copies the stored value
 * into the widget with its signals blocked. It connects the widget's user-edit signal to the
 * setter followed by `announce`, then runs the reader once. `announce` rereads every bound widget
 * and runs the refreshers before emitting `changed`, so one edit updates every control that
 * depends on it.
 */
#include "ZorvApp/preferences/PrefsModel.h"

#include "ZorvApp/base/Settings.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace zorv {

void PrefsModel::reload()
{
    // Readers run first, so refreshers see widgets that already show the stored values.
    for (const Refresh& read : readers_)
        read();
    for (const Refresh& refresh : refreshers_)
        refresh();
}

void PrefsModel::announce()
{
    reload();
    emit changed();
}

void PrefsModel::bindToggle(QAbstractButton* box, std::function<bool()> get, std::function<void(bool)> set)
{
    box->setCheckable(true);
    readers_.push_back([box, get] {
        // Blocked so that showing the stored value doesn't fire `toggled` and write it straight
        // back.
        const QSignalBlocker quiet(box);
        box->setChecked(get());
    });
    connect(box, &QAbstractButton::toggled, this, [this, set](bool on) {
        set(on);
        announce();
    });
    readers_.back()();
}

void PrefsModel::bindToggle(QAbstractButton* box, const char* key)
{
    // A box with no name is named after its key, so it can be found by that key.
    if (box->objectName().isEmpty())
        box->setObjectName(QString::fromLatin1(key));
    bindToggle(
        box, [key] { return Settings::boolValue(key); }, [key](bool on) { Settings::setBool(key, on); });
}

void PrefsModel::bindCombo(QComboBox* combo, std::function<QVariant()> get, std::function<void(const QVariant&)> set)
{
    readers_.push_back([combo, get] {
        const QSignalBlocker quiet(combo);
        // `findData` gives -1 when no item holds the stored value, which leaves the combo with no
        // current item.
        combo->setCurrentIndex(combo->findData(get()));
    });
    // `activated` fires only on a user choice, not on the reader's `setCurrentIndex`.
    connect(combo, &QComboBox::activated, this, [this, combo, set](int index) {
        set(combo->itemData(index));
        announce();
    });
    readers_.back()();
}

void PrefsModel::bindButtons(QButtonGroup* group, std::function<int()> get, std::function<void(int)> set)
{
    group->setExclusive(true);
    readers_.push_back([group, get] {
        // An id with no button in the group leaves the checked button as it was.
        if (QAbstractButton* button = group->button(get())) {
            const QSignalBlocker quiet(button);
            button->setChecked(true);
        }
    });
    connect(group, &QButtonGroup::idClicked, this, [this, set](int id) {
        set(id);
        announce();
    });
    readers_.back()();
}

void PrefsModel::bindSlider(QAbstractSlider* slider, std::function<int()> get, std::function<void(int)> set)
{
    readers_.push_back([slider, get] {
        const QSignalBlocker quiet(slider);
        slider->setValue(get());
    });
    // A drag stores and announces at every step of the value.
    connect(slider, &QAbstractSlider::valueChanged, this, [this, set](int value) {
        set(value);
        announce();
    });
    readers_.back()();
}

void PrefsModel::bindNumber(QSpinBox* field, std::function<int()> get, std::function<void(int)> set)
{
    // The value is committed on `editingFinished` (Enter or leaving the field), not on each
    // keystroke.
    field->setKeyboardTracking(false);
    readers_.push_back([field, get] {
        const QSignalBlocker quiet(field);
        field->setValue(get());
    });
    connect(field, &QSpinBox::editingFinished, this, [this, field, set] {
        set(field->value());
        announce();
    });
    readers_.back()();
}

void PrefsModel::onReload(Refresh refresh)
{
    // Runs once now, then on every reload after the readers.
    refresh();
    refreshers_.push_back(std::move(refresh));
}

} // namespace zorv
