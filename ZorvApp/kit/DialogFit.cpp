#include "ZorvApp/kit/DialogFit.h"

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
    // Message boxes fix their own size from their grid; a spacer across it sets the least width.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addItem(new QSpacerItem(width - grid->contentsMargins().left() - grid->contentsMargins().right(), 0,
                          QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        return;
    }
    dialog.setMinimumWidth(width);
}

} // namespace zorv::DialogFit
