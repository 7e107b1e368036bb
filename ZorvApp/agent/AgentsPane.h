#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace zorv {

// A ready-to-copy set-up text under its title and explanation.
class SetupSnippet : public QWidget {
    Q_OBJECT
public:
    SetupSnippet(const QString& title, const QString& detail, const QString& text, QWidget* parent = nullptr);
    QPushButton* copyButton() const { return copy_; }
    const QString& text() const { return text_; }
    // Puts the text on the clipboard; the button reads "Copied" for 1.5 seconds.
    void copy();

private:
    QString text_;
    QPushButton* copy_;
};

// The switch that lets agent applications manage the custom backgrounds, and while it is on,
// the texts that register this program as their MCP server.
class AgentsPane : public QWidget {
    Q_OBJECT
public:
    // `executable` is the program the snippets start; empty: this very program.
    explicit AgentsPane(const QString& executable = {}, QWidget* parent = nullptr);

    QCheckBox* allowSwitch() const { return allow_; }
    QWidget* snippets() const { return snippets_; }
    SetupSnippet* commandSnippet() const { return command_; }
    SetupSnippet* configSnippet() const { return config_; }

    // "claude mcp add zorvik -- <path as one shell word> --mcp".
    static QString claudeCodeCommand(const QString& executable);
    // {"mcpServers":{"zorvik":{"args":["--mcp"],"command":<path>}}}, pretty, keys sorted; empty
    // when it can't be written.
    static QString configJSON(const QString& executable);

private:
    void allowChanged(bool allowed);

    QCheckBox* allow_;
    QWidget* snippets_;
    SetupSnippet* command_;
    SetupSnippet* config_;
};

} // namespace zorv
