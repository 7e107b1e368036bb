/*
 * Carries out the user's actions on custom backgrounds. Menu actions, the add tile and file drops
 * lead here; each action may open a dialog, and tests can swap the dialogs through `chooseImages`,
 * `askName` and `confirmDelete`. Each change is then sent to the store, and any failure is shown
 * by `Toast::showFailure`. A new or imported background is only picked after the library is
 * checked to hold its id. The drag handlers set `isDropTarget_`, and `paintEvent` reads it to draw
 * the drop outline.
 */
#include "ZorvApp/present/BackdropPicker.h"

#include "ZorvApp/base/DialogFit.h"
#include "ZorvApp/base/Dialogs.h"
#include "ZorvApp/kit/NameDialog.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/TileDrawings.h"
#include "core/background/BuiltInGradients.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

// The user's own backgrounds in the picker: making, importing (dialog or drop), editing,
// renaming and deleting them, always through the store.

namespace zorv {

QString BackdropPicker::importNameFilter()
{
    // Only the file dialog uses this list; drops are judged by `isImageFile` instead.
    return QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.tif *.tiff *.svg *.gif *.bmp *.webp)");
}

bool BackdropPicker::isImageFile(const QString& path)
{
    // `suffix()` is the part after the last dot, so "shot.v2.PNG" gives "png"; a name with no
    // extension is never an image.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return false;
    if (suffix == QLatin1String("heic") || suffix == QLatin1String("heif"))
        return true;
    // `MatchExtension` judges by the name alone, without reading the file, so the path need not
    // exist.
    return QMimeDatabase()
        .mimeTypeForFile(path, QMimeDatabase::MatchExtension)
        .name()
        .startsWith(QLatin1String("image/"));
}

QStringList BackdropPicker::imageURLs(const QMimeData* data)
{
    QStringList images;
    if (!data || !data->hasUrls())
        return images;
    // Non-local URLs and non-image files are skipped, and the order of the rest is kept.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && isImageFile(url.toLocalFile()))
            images.append(url.toLocalFile());
    return images;
}

QMenu* BackdropPicker::customMenu(const CustomBackground& background)
{
    // The menu is a child of the picker, so it is deleted with the picker if the caller doesn't
    // delete it first.
    auto* menu = new QMenu(this);
    // The id is copied into each lambda so that the actions don't depend on `background` outliving
    // the menu.
    const std::string id = background.id;
    if (background.content.gradientFill())
        menu->addAction(QStringLiteral("Edit\u2026"), this, [this, id] { editCustom(id); })
            ->setData(QString::fromStdString(id));
    menu->addAction(QStringLiteral("Rename\u2026"), this, [this, id] { renameCustom(id); })
        ->setData(QString::fromStdString(id));
    menu->addAction(QStringLiteral("Delete"), this, [this, id] { deleteCustom(id); })
        ->setData(QString::fromStdString(id));
    return menu;
}

void BackdropPicker::newGradient()
{
    // By default the start is the first built-in gradient named "Gradient". If the current
    // selection resolves to a gradient, it is copied instead, so "Sunset" starts a new "Sunset
    // copy".
    GradientFill start = BuiltInGradients::at(0).fill;
    QString name = QStringLiteral("Gradient");
    const BackgroundFill current = store_.fill(selected_);
    if (const auto* gradient = std::get_if<GradientFill>(&current.value)) {
        start = *gradient;
        name = QString::fromStdString(selected_.name(store_.library())) + QStringLiteral(" copy");
    }
    if (!editGradient_)
        return;
    // The editor may call back after the picker is gone, so the picker is held weakly. The store
    // is captured as a raw pointer and must outlive the callback.
    QPointer<BackdropPicker> self(this);
    BackgroundStore* store = &store_;
    editGradient_(window(), std::nullopt, start, name, [self, store](const CustomBackground& made) {
        // An id that never reached the library is never selected.
        const bool saved = Toast::showFailure(store->edit([&](BackgroundLibrary& library) { library.add(made); }));
        // The new background is picked only if the save succeeded, the picker still exists and the
        // library holds the id.
        if (saved && self && store->library().background(made.id))
            self->pick(Presentation::Backdrop::custom(made.id));
    });
}

void BackdropPicker::editCustom(const std::string& id)
{
    const auto background = store_.library().background(id);
    // Unknown ids, custom backgrounds that aren't gradients and a missing editor all end here with
    // nothing opened.
    if (!background || !background->content.gradientFill() || !editGradient_)
        return;
    BackgroundStore* store = &store_;
    // The existing background is passed so the editor knows it is editing. The callback updates
    // rather than adds, and leaves the selection as it is.
    editGradient_(window(), background, *background->content.gradientFill(), QString::fromStdString(background->name),
        [store](const CustomBackground& edited) {
            Toast::showFailure(store->edit([&](BackgroundLibrary& library) { library.update(edited); }));
        });
}

void BackdropPicker::renameCustom(const std::string& id)
{
    const auto background = store_.library().background(id);
    if (!background)
        return;
    const QString current = QString::fromStdString(background->name);
    std::optional<QString> answer;
    if (askName) {
        answer = askName(this, current);
    } else {
        NameDialog dialog({ QStringLiteral("Rename Background"), {}, current, {}, QStringLiteral("Rename") }, this);
        dialog.setObjectName(QStringLiteral("renameBackgroundDialog"));
        if (dialog.exec() == QDialog::Accepted)
            answer = dialog.field()->text();
    }
    // Cancel changes nothing, and so does a name that is empty or only spaces; otherwise the
    // trimmed name is stored.
    if (!answer)
        return;
    const QString trimmed = answer->trimmed();
    if (trimmed.isEmpty())
        return;
    Toast::showFailure(store_.edit([&](BackgroundLibrary& library) { library.rename(id, trimmed.toStdString()); }));
}

bool BackdropPicker::askToDelete(QWidget* parent, const CustomBackground& background,
    const std::function<bool(QWidget*, const QString&, const QString&)>& confirm)
{
    const QString title
        = QStringLiteral("Delete \u201C") + QString::fromStdString(background.name) + QStringLiteral("\u201D?");
    const QString text = QStringLiteral("Captures and recordings that use it switch to the default gradient.");
    // The hook gets the same title and text the message box would show.
    if (confirm)
        return confirm(parent, title, text);
    // Cancel is the only standard button. The result is true only when the added Delete button was
    // clicked, so Escape or closing the box keeps the background.
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Cancel, parent);
    box.setInformativeText(text);
    QPushButton* remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    DialogFit::fitTitle(box);
    box.exec();
    return box.clickedButton() == remove;
}

void BackdropPicker::deleteCustom(const std::string& id)
{
    const auto background = store_.library().background(id);
    // The question is asked only for an id still in the library.
    if (background && askToDelete(this, *background, confirmDelete))
        Toast::showFailure(store_.deleteBackground(id));
}

QStringList BackdropPicker::askForImages(QWidget* parent, const std::function<QStringList(QWidget*)>& choose)
{
    if (choose)
        return choose(parent);
    QFileDialog dialog(
        parent, QStringLiteral("Choose images to use as backgrounds. From Figma, export a frame as PNG or SVG first."));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(importNameFilter());
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    Dialogs::fitFilePanel(dialog, parent);
    // Cancel returns an empty list, so `addImage` imports nothing.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void BackdropPicker::addImage()
{
    const QStringList files = askForImages(this, chooseImages);
    if (!files.isEmpty())
        importImages(files);
}

void BackdropPicker::importImages(const QStringList& paths)
{
    std::optional<std::string> last;
    for (const QString& path : paths)
        // A file the store can't import (or a library it can't save) leaves no copy behind.
        if (const auto imported = store_.importImage(path); Toast::showFailure(imported))
            last = imported->id;
    // The library is checked again before picking, so an id that isn't in it is never selected.
    if (last && store_.library().background(*last))
        pick(Presentation::Backdrop::custom(*last));
}

void BackdropPicker::setDropTarget(bool on)
{
    // The repaint makes the drop outline appear or disappear.
    isDropTarget_ = on;
    update();
}

void BackdropPicker::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only if it carries at least one local image file. The result is stored so
    // that `dragMoveEvent` can reuse it without reading the data again.
    const bool images = !imageURLs(event->mimeData()).isEmpty();
    setDropTarget(images);
    if (images)
        event->acceptProposedAction();
    else
        event->ignore();
}

void BackdropPicker::dragMoveEvent(QDragMoveEvent* event)
{
    if (isDropTarget_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void BackdropPicker::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTarget(false);
}

void BackdropPicker::dropEvent(QDropEvent* event)
{
    // The outline is cleared before importing, so it doesn't stay while the import's toasts are
    // showing.
    setDropTarget(false);
    const QStringList images = imageURLs(event->mimeData());
    if (images.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    importImages(images);
}

void BackdropPicker::paintEvent(QPaintEvent*)
{
    // Nothing but the drop outline is painted by this widget itself.
    if (!isDropTarget_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor accent = palette().color(QPalette::Highlight);
    QPen pen(accent, 2);
    pen.setDashPattern({ 3, 2 }); // 6 on, 4 off at this width
    painter.setPen(pen);
    painter.setBrush(TileDrawings::withAlpha(accent, 0.08));
    // The rectangle is inset by 1 pixel so that the 2-pixel pen isn't cut off at the widget's
    // edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

} // namespace zorv
