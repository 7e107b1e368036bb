#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

#include <QMenu>

namespace zorv {

// One status item: our adapter over a tray icon. It keeps the look the shell gives it (symbol,
// title, tooltip, opacity) and what a click does: open the attached menu, or, with no menu,
// run the action. A tray icon has no room for text, so the title joins the tooltip.
class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    void setSymbol(const QString& name, const QString& description, const QColor& tint = {});
    const QString& symbol() const { return symbol_; }
    const QString& description() const { return description_; }

    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    void setToolTip(const QString& toolTip);
    const QString& toolTip() const { return toolTip_; }
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }
    // Square items show the symbol only; variable ones show the title as well.
    void setSquare(bool square) { square_ = square; }
    bool isSquare() const { return square_; }

    void setMenu(QMenu* menu);
    QMenu* menu() const { return menu_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    bool hasAction() const { return static_cast<bool>(action_); }

    // What a click on the item does.
    void click();

    void show();
    QSystemTrayIcon& trayIcon() { return tray_; }
    // The text the tray shows when the pointer rests on the item.
    QString shownToolTip() const;

private:
    void refresh();

    QSystemTrayIcon tray_;
    QString symbol_;
    QString description_;
    QColor tint_;
    QString title_;
    QString toolTip_;
    double alpha_ = 1;
    bool square_ = true;
    QPointer<QMenu> menu_;
    std::function<void()> action_;
};

} // namespace zorv
