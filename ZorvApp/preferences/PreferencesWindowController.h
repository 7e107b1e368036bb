#pragma once

#include "ZorvApp/preferences/PreferencesHooks.h"
#include "ZorvApp/preferences/PrefsSection.h"

#include <QPointer>
#include <QWidget>

class QListWidget;
class QVBoxLayout;

namespace zorv {

// The preferences window: the program's identity and the eight sections in a sidebar, and the
// pane of the chosen section beside it. The composition root keeps one for the whole process;
// the section last chosen stays chosen. Main thread only.
class PreferencesWindowController : public QWidget {
    Q_OBJECT
public:
    // `hooks`: what the panes reach in other subsystems.
    explicit PreferencesWindowController(PreferencesHooks hooks = {});

    // Centres the window on its screen (also when already open), shows it and activates it.
    // Ctrl+W and Esc close it again, as other preference windows do.
    void showCentred();

    PrefsSection section() const { return section_; }
    void select(PrefsSection section);
    QListWidget* sidebar() const { return sidebar_; }
    // The pane now shown.
    QWidget* pane() const { return pane_; }

    // "Version 1.2", or "Version –" without a version.
    static QString versionText(const QString& version);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showSection(PrefsSection section);
    QWidget* makePane(PrefsSection section);

    const PreferencesHooks hooks_;
    PrefsSection section_ = PrefsSection::general;
    QListWidget* sidebar_ = nullptr;
    QVBoxLayout* detail_ = nullptr;
    QPointer<QWidget> pane_;
};

} // namespace zorv
