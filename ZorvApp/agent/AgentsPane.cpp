/*
 * Builds the Agents settings pane: a switch bound to the `agentsManageBackgrounds` setting and,
 * only while it is on, two set-up texts that register the program as an MCP server. Each
 * `SetupSnippet` has a title row with a Copy button above a read-only monospace text view whose
 * height follows its wrapped text. `AgentsPane` makes the texts with its two static builders from
 * one program path and puts them in a container that the switch shows and hides. The setting is
 * read once at construction and written on every toggle.
 */
#include "ZorvApp/agent/AgentsPane.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/SettingsForm.h"
#include "core/json/JsonWriter.h"
#include "core/util/CommandQuoting.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace zorv {

// `copy_` is created without a parent and is reparented when the head layout is installed on this
// widget.
SetupSnippet::SetupSnippet(const QString& title, const QString& detail, const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , copy_(new QPushButton(QStringLiteral("Copy")))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    // Stretch 1 lets the label take the spare width, so the button stays at its minimum size on
    // the right.
    head->addWidget(new RowLabel(title, detail), 1);
    copy_->setAutoDefault(false);
    copy_->setMinimumWidth(72);
    // Both snippets have a button reading "Copy"; the title tells them apart for assistive tools.
    copy_->setAccessibleDescription(title);
    connect(copy_, &QPushButton::clicked, this, &SetupSnippet::copy);
    head->addWidget(copy_, 0, Qt::AlignVCenter);
    column->addLayout(head);

    // A text view rather than a label: a long path without spaces still wraps, and what the
    // user selects and copies is exactly the text.
    auto* shown = new QTextEdit;
    shown->setObjectName(QStringLiteral("snippetText"));
    shown->setReadOnly(true);
    shown->setAcceptRichText(false);
    shown->setPlainText(text);
    // Breaks inside a word only when a word does not fit, for example a path without spaces.
    shown->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    shown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shown->setFrameShape(QFrame::NoFrame);
    shown->document()->setDocumentMargin(8);
    // Ignored horizontally so the pane decides the width; fixed vertically because the height is
    // set from the document.
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont mono = shown->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    // `pointSizeF()` is -1 for a font sized in pixels; that font is left at its size.
    if (mono.pointSizeF() > 0)
        mono.setPointSizeF(mono.pointSizeF() - 1);
    shown->setFont(mono);
    shown->setStyleSheet(QStringLiteral("QTextEdit#snippetText { border-radius: 6px; "
                                        "background: rgba(127, 127, 127, 0.10); }"));
    // As tall as the wrapped text, at whatever width the pane gives it.
    connect(shown->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, shown,
        [shown](const QSizeF& size) { shown->setFixedHeight(static_cast<int>(std::ceil(size.height())) + 2); });
    // Sets the first height before any resize signal arrives; a document 37.3 high gives ceil 38
    // plus 2, that is 40.
    shown->setFixedHeight(static_cast<int>(std::ceil(shown->document()->size().height())) + 2);
    column->addWidget(shown);
}

void SetupSnippet::copy()
{
    QApplication::clipboard()->setText(text_);
    copy_->setText(QStringLiteral("Copied"));
    // Every copy schedules its own reset; an earlier one still runs at its time.
    QPointer<QPushButton> button(copy_);
    // With `copy_` as the context, the timer is dropped if the button is destroyed. For clicks at
    // 0 s and 1.0 s, the first reset already shows "Copy" at 1.5 s, before the second one fires at
    // 2.5 s.
    QTimer::singleShot(1500, copy_, [button] {
        if (button)
            button->setText(QStringLiteral("Copy"));
    });
}

QString AgentsPane::claudeCodeCommand(const QString& executable)
{
    // `shellWord` keeps a path with spaces or quotes as a single argument.
    return QStringLiteral("claude mcp add zorvik -- ")
        + QString::fromStdString(CommandQuoting::shellWord(executable.toStdString())) + QStringLiteral(" --mcp");
}

QString AgentsPane::configJSON(const QString& executable)
{
    json::OrderedJson server = json::OrderedJson::object();
    server["command"] = executable.toStdString();
    server["args"] = json::OrderedJson::array({ "--mcp" });
    json::OrderedJson root = json::OrderedJson::object();
    root["mcpServers"]["zorvik"] = server;
    const std::optional<std::string> text = json::tryWrite(root, { .pretty = true, .sortedKeys = true });
    // A failed write leaves the snippet empty rather than showing partial JSON.
    return text ? QString::fromStdString(*text) : QString();
}

AgentsPane::AgentsPane(const QString& executable, QWidget* parent)
    : QWidget(parent)
{
    // Fallback order: the argument, then the running program's own path, then a fixed install
    // path.
    QString program = executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
    if (program.isEmpty())
        program = QStringLiteral("/usr/bin/zorvik");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm;
    layout->addWidget(form);
    form->addSection(QStringLiteral("Backgrounds"));
    allow_ = new QCheckBox;
    // Named after the settings key it controls.
    allow_->setObjectName(QString::fromLatin1(SettingsKey::agentsManageBackgrounds));
    form->addRow(QStringLiteral("Allow agents to manage backgrounds"),
        QStringLiteral("Claude and other MCP apps on this computer can list, make, edit and delete your custom "
                       "backgrounds by description. They can't capture or record, and nothing leaves this "
                       "computer."),
        allow_);

    snippets_ = new QWidget;
    auto* column = new QVBoxLayout(snippets_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    command_ = new SetupSnippet(
        QStringLiteral("Claude Code"), QStringLiteral("Run this in a terminal:"), claudeCodeCommand(program));
    config_ = new SetupSnippet(QStringLiteral("Claude Desktop and other MCP apps"),
        QStringLiteral("Add this to the app's MCP server settings:"), configJSON(program));
    column->addWidget(command_);
    column->addWidget(config_);
    column->addWidget(SettingsForm::secondaryLabel(QStringLiteral(
        "Then ask for a background, for example “Make a soft mesh gradient in our brand blues and add it "
        "to Zorvik.” The commands point at this copy of Zorvik, so copy them again if you move the app.")));
    form->addWide(snippets_);
    form->addFooter(QStringLiteral("Agents talk to Zorvik through MCP, run as a local process on this computer. No "
                                   "network, no open port."));

    // Read once; the switch is the pane's state from here on.
    const bool allowed = Settings::boolValue(SettingsKey::agentsManageBackgrounds);
    allow_->setChecked(allowed);
    snippets_->setVisible(allowed);
    // Connected after `setChecked`, so the initial state does not write the setting back or fire
    // `allowChanged`.
    connect(allow_, &QCheckBox::toggled, this, &AgentsPane::allowChanged);
}

void AgentsPane::allowChanged(bool allowed)
{
    // Stored at once, so the agent process sees the change at its next call.
    Settings::setBool(SettingsKey::agentsManageBackgrounds, allowed);
    snippets_->setVisible(allowed);
}

} // namespace zorv
