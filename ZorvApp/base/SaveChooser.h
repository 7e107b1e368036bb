#pragma once

#include "ZorvApp/base/AtomicFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zorv {

// Where the user chose to save a file, and whether they agreed to replace what is there. The
// panel asks before replacing the name it returns; a name the program completes afterwards was
// never asked about, so an existing file of that name is kept.
struct SaveChooser {
    struct Choice {
        QString path;
        bool replaceAgreed = false;
        bool operator==(const Choice&) const = default;
    };

    // The panel's answer, completed with `suffix` when it has none.
    static Choice complete(const QString& picked, const QString& suffix);

    // A modal save panel over `parent` proposing `name`; nothing when cancelled. Replaced in tests.
    static std::optional<Choice> choose(
        QWidget* parent, const QString& title, const QString& name, const QString& filter, const QString& suffix);
    static std::function<std::optional<QString>(
        QWidget*, const QString&, const QString&, const QString&, const QString&)>
        panel;

    // Writes atomically: over an existing file only when replacing it was agreed.
    static AtomicFile::Result write(const Choice& choice, const QByteArray& bytes);
};

} // namespace zorv
