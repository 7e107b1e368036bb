// Every text the user reads speaks a Linux desktop: no key glyphs of another platform, none of
// its places or permissions.
#include "ZorvApp/preferences/HelpWindowController.h"
#include "ZorvApp/preferences/PreferencesWindowController.h"
#include "ZorvApp/recording/RecordingOverlays.h"
#include "core/editor/EditorWindowMath.h"
#include "core/editor/Tool.h"
#include "core/help/HelpContent.h"
#include "core/recording/KeystrokeLabel.h"
#include "core/shortcut/Shortcut.h"

#include "PrefsFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <utility>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

const QStringList kForbidden = { QStringLiteral("\u2318"), QStringLiteral("\u2325"), QStringLiteral("\u2303"),
    QStringLiteral("\u21E7"), QStringLiteral("\u232B"), QStringLiteral("menu bar"), QStringLiteral("menu-bar"),
    QStringLiteral("Accessibility"), QStringLiteral("Finder"), QStringLiteral("Dock"), QStringLiteral("Retina"),
    QStringLiteral("Display P3") };

// The forbidden signs or words a text holds, if any.
QStringList offences(const QString& text)
{
    QStringList found;
    for (const QString& word : kForbidden)
        if (text.contains(word))
            found << word;
    return found;
}

// The string literals of a C++ source, \u escapes decoded, comments skipped.
QStringList literals(const QString& source)
{
    QStringList out;
    const int n = source.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = source[i];
        if (c == '/' && i + 1 < n && source[i + 1] == '/') {
            i = source.indexOf('\n', i);
            if (i < 0)
                break;
        } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
            i = source.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0)
                break;
            ++i;
        } else if (c == '\'') {
            // A character literal, or a digit separator: skip one escaped or plain character.
            if (i + 2 < n && source[i + 1] == '\\')
                i += 3;
            else if (i + 2 < n && source[i + 2] == '\'')
                i += 2;
        } else if (c == '"') {
            QString text;
            for (++i; i < n && source[i] != '"'; ++i) {
                if (source[i] == '\\' && i + 1 < n) {
                    const QChar e = source[i + 1];
                    if ((e == 'u' && i + 5 < n) || (e == 'U' && i + 9 < n)) {
                        const int digits = e == 'u' ? 4 : 8;
                        const char32_t code = source.mid(i + 2, digits).toUInt(nullptr, 16);
                        text += QString::fromUcs4(&code, 1);
                        i += 1 + digits;
                    } else {
                        text += e;
                        ++i;
                    }
                } else {
                    text += source[i];
                }
            }
            out << text;
        }
    }
    return out;
}

// Every string literal of the application and its core, where every text the user reads is
// written (toasts included), each with the file it is in, from its top folder.
std::vector<std::pair<QString, QString>> sourceLiterals()
{
    std::vector<std::pair<QString, QString>> out;
    for (const char* folder : { "ZorvApp", "core" }) {
        QDirIterator files(QStringLiteral(ZORV_SOURCE_DIR "/") + folder, { "*.cpp", "*.h" }, QDir::Files,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            for (const QString& text : literals(QString::fromUtf8(file.readAll())))
                out.emplace_back(path.mid(path.indexOf(folder)), text);
        }
    }
    return out;
}

using UserTextsTest = test::PrefsFixture;

TEST_F(UserTextsTest, LiteralScannerFindsEscapedGlyphsAndSkipsComments)
{
    const QString source = QStringLiteral("// menu bar\nf(\"Save (\\u2318S)\"); /* Finder */ g('\"', \"ok\");");
    EXPECT_EQ(literals(source), QStringList({ QString::fromUtf8("Save (\u2318S)"), "ok" }));
    EXPECT_EQ(offences(literals(source).front()), QStringList({ QString::fromUtf8("\u2318") }));
}

TEST_F(UserTextsTest, NoSourceTextSpeaksTheOtherPlatform)
{
    QStringList found;
    for (const auto& [where, text] : sourceLiterals()) {
        // The key tables hold the stored captions of saved shortcuts, which are shown as words.
        if (where == "core/shortcut/KeyTable.cpp" || where == "core/shortcut/KeyText.cpp")
            continue;
        if (!offences(text).isEmpty())
            found << where + ": " + text;
    }
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

// One spelling and one unit throughout: "color" as everywhere else, and sizes in pixels, as the
// editor shows them.
TEST_F(UserTextsTest, NoSourceTextSaysColourOrMeasuresInPoints)
{
    const QStringList words = { QStringLiteral("colour"), QStringLiteral("in points") };
    QStringList found;
    for (const auto& [where, text] : sourceLiterals())
        for (const QString& word : words)
            if (text.contains(word, Qt::CaseInsensitive))
                found << where + ": " + text;
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

TEST_F(UserTextsTest, BuiltTextsSpeakLinux)
{
    QStringList texts;
    // Help, with the default keys and with every key in the book shown.
    for (const HelpTopic& topic : HelpContent::topics([](HotkeyAction action) { return Settings::shortcut(action); })) {
        texts << QString::fromStdString(topic.title) << QString::fromStdString(topic.intro);
        for (const HelpItem& item : topic.items) {
            texts << QString::fromStdString(item.title) << QString::fromStdString(item.detail);
            for (const std::string& key : item.keys)
                texts << QString::fromStdString(key);
        }
    }
    texts << QString::fromStdString(std::string(HelpContent::kNothingMatches));
    // Editor hints for every tool; the recording controls.
    for (int raw = 0; raw < 64; ++raw)
        if (const std::optional<Tool> tool = ToolInfo::fromRawValue(raw))
            texts << QString::fromStdString(EditorWindowMath::hint(*tool));
    texts << RecordingControls::stopLabel();
    // The keystroke pill, for every key and modifier it knows.
    for (std::int64_t key = 0; key < 128; ++key)
        for (const std::int64_t modifiers : { std::int64_t { 0 }, Shortcut::command, Shortcut::option,
                 Shortcut::control, Shortcut::shift | Shortcut::command,
                 Shortcut::command | Shortcut::option | Shortcut::control | Shortcut::shift })
            if (const std::optional<std::string> label = KeystrokeLabel::label(key, std::string("x"), modifiers))
                texts << QString::fromStdString(*label);
    // Every preferences pane, and the help window, as the user sees them.
    PreferencesWindowController preferences;
    HelpWindowController help;
    help.show(QStringLiteral("shortcuts"));
    std::vector<QWidget*> roots { &help };
    for (const PrefsSection section : kAllPrefsSections) {
        preferences.select(section);
        roots.push_back(preferences.pane());
    }
    for (QWidget* root : roots) {
        std::vector<QWidget*> widgets { root };
        for (QWidget* child : root->findChildren<QWidget*>())
            widgets.push_back(child);
        for (QWidget* widget : widgets) {
            texts << widget->toolTip() << widget->windowTitle() << widget->accessibleName();
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts << label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                texts << button->text();
            if (auto* field = qobject_cast<QLineEdit*>(widget))
                texts << field->placeholderText();
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                for (int i = 0; i < combo->count(); ++i)
                    texts << combo->itemText(i);
            if (auto* list = qobject_cast<QListWidget*>(widget))
                for (int i = 0; i < list->count(); ++i)
                    texts << list->item(i)->text();
            for (const QAction* action : widget->actions())
                texts << action->text() << action->toolTip();
        }
    }
    // For looking at the panes by eye.
    if (const QString shots = qEnvironmentVariable("ZORV_SHOT_DIR"); !shots.isEmpty()) {
        help.grab().save(shots + "/help.png");
        for (const PrefsSection section : kAllPrefsSections) {
            preferences.select(section);
            preferences.resize(preferences.sizeHint().expandedTo(QSize(700, 500)));
            preferences.grab().save(shots + "/preferences-" + QString::number(static_cast<int>(section)) + ".png");
        }
    }
    QStringList found;
    for (const QString& text : texts)
        if (!offences(text).isEmpty())
            found << text;
    EXPECT_GT(texts.size(), 200);
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
