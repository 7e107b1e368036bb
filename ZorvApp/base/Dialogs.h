#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QRect;
class QSize;
class QWidget;

namespace zorv {

// The modal dialogs through which the application asks the user: files to open and save, a
// colour, an alert. The composition root hands the system's to whoever asks; tests hand the one
// fake set (tests/support/app/FakeDialogs.h). An unset dialog answers as if cancelled. Main
// thread only.
struct Dialogs {
    // A file to open; empty when cancelled.
    using OpenFile = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    // A save panel over `parent` proposing `name`; the panel adds `suffix` itself and asks before
    // replacing. Nothing when cancelled.
    using SaveFile = std::function<std::optional<QString>(
        QWidget* parent, const QString& title, const QString& name, const QString& filter, const QString& suffix)>;
    // Another colour (no opacity) than `current`; nothing when cancelled.
    using ChooseColor
        = std::function<std::optional<QColor>(QWidget* parent, const QColor& current, const QString& title)>;
    // A warning with `buttons` (the first is the default); the index of the button pressed.
    using Alert = std::function<int(const QString& message, const QString& informative, const QStringList& buttons)>;

    OpenFile openFile;
    SaveFile saveFile;
    ChooseColor chooseColor;
    Alert alert;

    // Qt's file and colour dialogs and message box. File panels open in the folder last chosen
    // in one of them, at first in `startFolder` (when it names a folder), else in the home folder.
    static Dialogs system(std::function<QString()> startFolder = {});

    // Room for a typical folder's names, sizes, types and dates: at least 960 × 600, more on a
    // large screen, never more than 90 % of the screen's free area (`available`).
    static QSize filePanelSize(const QRect& available);
    // Every file panel of the program opens at that size on the screen it opens on (the
    // parent's, else the one under the pointer), its columns as wide as what they show.
    static void fitFilePanel(QFileDialog& panel, QWidget* parent);
};

} // namespace zorv
