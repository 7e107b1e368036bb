/*
 * Wraps a QSystemTrayIcon. Each setter stores one part of the look and calls refresh, which
 * rebuilds the icon from symbol and tint, fades it when alpha is below 1, and resets the tooltip.
 * Tray clicks reach click, which pops up the attached menu or else runs the action.
 */
#include "ZorvApp/shell/StatusItem.h"

#include "ZorvApp/kit/Symbols.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>

namespace zorv {

StatusItem::StatusItem(QObject* parent)
    : QObject(parent)
{
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // With a menu attached the tray itself opens it on a right click.
        if (reason == QSystemTrayIcon::Context && menu_)
            return;
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            click();
    });
}

StatusItem::~StatusItem()
{
    tray_.hide();
}

void StatusItem::setSymbol(const QString& name, const QString& description, const QColor& tint)
{
    symbol_ = name;
    description_ = description;
    tint_ = tint;
    refresh();
}

void StatusItem::setTitle(const QString& title)
{
    title_ = title;
    refresh();
}

void StatusItem::setToolTip(const QString& toolTip)
{
    toolTip_ = toolTip;
    refresh();
}

void StatusItem::setAlpha(double alpha)
{
    alpha_ = alpha;
    refresh();
}

void StatusItem::setMenu(QMenu* menu)
{
    menu_ = menu;
    tray_.setContextMenu(menu);
}

void StatusItem::click()
{
    if (menu_)
        menu_->popup(QCursor::pos());
    else if (action_)
        action_();
}

void StatusItem::show()
{
    tray_.show();
}

QString StatusItem::shownToolTip() const
{
    const QString base = toolTip_.isEmpty() ? description_ : toolTip_;
    // Example: no tooltip, description "Recording", title " 0:42 " and not square gives "Recording
    // 0:42"; a square item or a blank title gives the base alone.
    return square_ || title_.trimmed().isEmpty() ? base : base + QLatin1Char(' ') + title_.trimmed();
}

void StatusItem::refresh()
{
    QIcon icon = Symbols::icon(symbol_, tint_);
    // Each available size is redrawn at alpha opacity onto a transparent pixmap. A null icon is
    // passed through unchanged.
    if (alpha_ < 1 && !icon.isNull()) {
        QIcon faded;
        for (const QSize& size : icon.availableSizes()) {
            QPixmap pixmap(size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setOpacity(alpha_);
            painter.drawPixmap(0, 0, icon.pixmap(size));
            painter.end();
            faded.addPixmap(pixmap);
        }
        icon = faded;
    }
    tray_.setIcon(icon);
    tray_.setToolTip(shownToolTip());
}

} // namespace zorv
