#pragma once

#include "core/help/HelpContent.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QListWidget;
class QScrollArea;

namespace zorv {

// The built-in manual: the help topics and "All shortcuts" in a sidebar with a search field,
// and the chosen page (or the search results) on the right. The content is built anew on
// every change, so changed shortcuts show the next time the window is shown. Ctrl+W and Esc
// close it. One window for the whole process. Main thread only.
class HelpWindowController : public QWidget {
    Q_OBJECT
public:
    HelpWindowController();

    static HelpWindowController& shared();
    // Shows the window at the topic when one is given (any text, also one no topic has),
    // clears the search, and brings the window forward (centred when it wasn't open).
    void show(const std::optional<QString>& topic = std::nullopt);

    // The model of the window.
    const std::optional<QString>& selection() const { return selection_; }
    const QString& query() const { return query_; }
    int revision() const { return revision_; }
    // Clears the search and shows the topic: what a result group's title does.
    void openTopic(const QString& id);

    QLineEdit* searchField() const { return search_; }
    QListWidget* sidebar() const { return sidebar_; }
    // The page now shown.
    QWidget* page() const;

    // The help book with the shortcuts stored now.
    static std::vector<HelpTopic> currentTopics();

private:
    void rebuild();

    std::optional<QString> selection_ = QStringLiteral("start");
    QString query_;
    int revision_ = 0;
    QLineEdit* search_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

} // namespace zorv
