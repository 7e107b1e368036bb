/*
 * Gives key sequences and global shortcuts one written form for menus, tool tips and hints, and
 * makes Qt's own native key text call Meta "Super". install adds a translator that Qt consults for
 * modifier names. text spells out each combination of a QKeySequence through KeyText::combination,
 * and withKey and menuText add that text to a title. altGesture lets Ctrl stand in for Alt.
 */
#include "ZorvApp/kit/KeyNames.h"

#include "core/shortcut/KeyText.h"
#include "core/shortcut/Shortcut.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace zorv::KeyNames {
namespace {

// Qt asks its translators for each modifier's name when it writes a key sequence as native
// text; this one answers only for Meta and leaves everything else to the others.
class SuperKeyName : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "QShortcut") == 0 && qstrcmp(sourceText, "Meta") == 0)
            return QStringLiteral("Super");
        // An empty string means no translation here, so Qt keeps the name it already has or takes
        // one from another translator.
        return {};
    }
};

} // namespace

void install()
{
    // A guarded pointer turns null if the application deletes the translator, so a later call with
    // a new application installs a fresh one.
    static QPointer<QTranslator> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || installed)
        return;
    // The translator is parented to the application, which owns it and deletes it.
    installed = new SuperKeyName(application);
    QCoreApplication::installTranslator(installed);
}

QString text(const QKeySequence& key)
{
    QStringList parts;
    // Each of the sequence's combinations becomes one part, and the parts are joined by a comma
    // and a space. For example, Ctrl+K followed by Ctrl+S gives two parts.
    for (int i = 0; i < key.count(); ++i) {
        const QKeyCombination combination = key[i];
        const Qt::KeyboardModifiers held = combination.keyboardModifiers();
        // The key alone, by Qt's portable name ("S", "Esc", "Backspace", "+").
        const QString name = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        // The modifier flags go over as four booleans in the order Ctrl, Alt, Shift, Meta. KeyText
        // builds the string, so its ordering rules also decide what menus show.
        parts << QString::fromStdString(
            KeyText::combination({ held.testFlag(Qt::ControlModifier), held.testFlag(Qt::AltModifier),
                                     held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::MetaModifier) },
                name.toStdString()));
    }
    return parts.join(QStringLiteral(", "));
}

QString text(const Shortcut& shortcut)
{
    return QString::fromStdString(shortcut.displayString());
}

QString withKey(const QString& title, const QKeySequence& key)
{
    return title + QStringLiteral(" (") + text(key) + QLatin1Char(')');
}

QString menuText(const QString& title, const QKeySequence& key)
{
    // An empty sequence leaves the title alone, with no trailing tab.
    return key.isEmpty() ? title : title + QLatin1Char('\t') + text(key);
}

QString menuText(const QString& title, const std::optional<Shortcut>& shortcut)
{
    return shortcut ? title + QLatin1Char('\t') + text(*shortcut) : title;
}

bool altGesture(Qt::KeyboardModifiers modifiers)
{
    // Either modifier counts, alone or together with the other.
    return modifiers.testFlag(Qt::AltModifier) || modifiers.testFlag(Qt::ControlModifier);
}

} // namespace zorv::KeyNames
