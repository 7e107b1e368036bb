#pragma once

#include "ZorvApp/base/AtomicFile.h"
#include "ZorvApp/base/Dialogs.h"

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

    // Asks `panel` over `parent` proposing `name`; nothing when cancelled.
    static std::optional<Choice> choose(const Dialogs::SaveFile& panel, QWidget* parent, const QString& title,
        const QString& name, const QString& filter, const QString& suffix);

    // Writes atomically: over an existing file only when replacing it was agreed.
    static AtomicFile::Result write(const Choice& choice, const QByteArray& bytes);
};

} // namespace zorv
