#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace zorv {

// A titled sidebar section with a chevron, an optional on/off switch at the right end of its
// header and a one-line summary shown while collapsed. Whether it is collapsed is remembered in the
// settings store under group + "SectionCollapsed." + id, so every editor that builds the same
// section opens it the way the user left it.
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 44;
    static constexpr int kInset = 16;
    static constexpr int kContentGap = 4;
    static constexpr int kContentBottom = 20;

    // `toggle` (a checkable button; may be null) and `content` are taken over. The collapsed
    // state's default (the opposite of `expandedByDefault`) is registered, never written.
    CollapsibleSection(const QString& group, const QString& id, const QString& title, QAbstractButton* toggle,
        bool expandedByDefault, QWidget* content, QWidget* parent = nullptr);

    static QString keyFor(const QString& group, const QString& id);

    QString defaultsKey() const { return defaultsKey_; }
    QWidget* content() const { return content_; }
    QAbstractButton* toggle() const { return toggle_; }
    // The clickable header strip (for keyboard focus and accessibility).
    QWidget* header() const { return header_; }

    // One-line description of the current setting, shown while collapsed. Setting it re-applies
    // the state.
    QString summary() const { return summary_; }
    void setSummary(const QString& summary);

    bool isCollapsed() const;
    // True when the body is shown: switched on (or no switch) and not collapsed.
    bool isShown() const;
    bool isSummaryShown() const;

    // Re-applies the stored collapsed state and the switch; owners call it after changing the
    // switch from code. (QWidget's own repaint requests stay reachable.)
    void update();
    using QWidget::update;

protected:
    void changeEvent(QEvent* event) override;

private:
    void flipCollapsed();
    void switchClicked(bool on);

    QString defaultsKey_;
    QWidget* content_;
    QAbstractButton* toggle_;
    QWidget* header_;
    QWidget* body_;
    QLabel* chevron_;
    QLabel* summaryLabel_;
    QWidget* spacer_;
    QString summary_;
};

} // namespace zorv
