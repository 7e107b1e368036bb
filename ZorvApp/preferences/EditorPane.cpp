/*
 * Builds the editor preferences page: window toggles, what closing with Esc does, and the format
 * used to copy colours. The format picker lists every format, showing its label and carrying its
 * raw name as item data. Its binding reads and writes that raw name in the settings.
 */
#include "ZorvApp/preferences/EditorPane.h"

#include "ZorvApp/base/Settings.h"
#include "core/geometry/Color.h"

namespace zorv {

EditorPane::EditorPane(QWidget* parent)
    : PrefsPane(parent)
{
    SettingsForm& f = form();
    f.addSection(QStringLiteral("Window"));
    addToggle(QStringLiteral("Keep above other windows"), {}, SettingsKey::editorAlwaysOnTop);
    addToggle(QStringLiteral("Open larger"),
        QStringLiteral("Uses most of the screen instead of leaving room around the editor."),
        SettingsKey::largerWindow);

    f.addSection(QStringLiteral("When you close it with Esc"));
    addToggle(QStringLiteral("Copy the image"), {}, SettingsKey::escCopies);
    addToggle(QStringLiteral("Save the image"), {}, SettingsKey::escSaves);

    f.addSection(QStringLiteral("Colors"));
    colorFormat_ = new QComboBox;
    colorFormat_->setObjectName(QString::fromLatin1(SettingsKey::colorFormat));
    // Each item's data is the format's raw name, which the reader returns to choose the item that
    // matches.
    for (const ColorFormat format : kAllColorFormats) {
        const std::string_view text = label(format);
        const std::string_view raw = rawValue(format);
        colorFormat_->addItem(toQString(text), toQString(raw));
    }
    f.addRow(
        QStringLiteral("Copy colors as"), QStringLiteral("Used by Tab in the editor and by Pick Color."), colorFormat_);
    model().bindCombo(
        colorFormat_,
        [] {
            // The reader passes hex as the default to enumValue.
            const std::string_view raw = rawValue(Settings::enumValue(SettingsKey::colorFormat, ColorFormat::hex));
            return QVariant(toQString(raw));
        },
        [](const QVariant& raw) {
            // Item data that names no format is stored as hex, so the setting only ever receives a
            // known raw name.
            const ColorFormat format = fromRaw<ColorFormat>(raw.toString().toStdString()).value_or(ColorFormat::hex);
            const std::string_view text = rawValue(format);
            Settings::setString(SettingsKey::colorFormat, toQString(text));
        });
}

} // namespace zorv
