#include "ZorvApp/base/DialogFit.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

namespace zorv::DialogFit {

namespace {

// Room the window manager's close, minimise and maximise buttons and the title's margins take.
constexpr int kTitleBarButtons = 150;
// The narrowest a small dialog looks finished at: a 240-point field with its margins.
constexpr int kNarrowest = 300;

} // namespace

void fitTitle(QDialog& dialog)
{
    QFont titleFont = dialog.font();
    titleFont.setBold(true);
    int width
        = std::max(kNarrowest, QFontMetrics(titleFont).horizontalAdvance(dialog.windowTitle()) + kTitleBarButtons);
    if (const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() * 2 / 3);
    // A layout sets the window's least size from its items whenever it is activated (a message
    // box, or a layout that fixes the size, does so as the dialog shows), overriding a minimum
    // set on the dialog: the width goes in as an item of the layout, across all its columns.
    QLayout* layout = dialog.layout();
    const auto strut = [&] {
        const QMargins margins = layout->contentsMargins();
        return new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    };
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->addItem(strut(), grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        return;
    }
    if (auto* box = qobject_cast<QBoxLayout*>(layout);
        box && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop)) {
        box->addItem(strut());
        return;
    }
    dialog.setMinimumWidth(width);
}

} // namespace zorv::DialogFit
