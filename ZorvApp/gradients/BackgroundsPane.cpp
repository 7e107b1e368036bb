/*
 * Shows the custom-background library as one BackgroundRow per entry, plus buttons to add an image
 * or make a gradient. Each change (rename, move, edit, delete, import) is sent to BackgroundStore,
 * never applied to the rows directly. The store's backgroundsChanged signal then calls reload,
 * which reuses rows by id so typing in a name field survives. Rows start drags carrying their id
 * under a private MIME type, which the pane turns into a reorder on drop. Dropped local files are
 * imported when they are images, with a dashed outline shown while a drag hovers.
 */
#include "ZorvApp/gradients/BackgroundsPane.h"

#include "ZorvApp/gradients/GradientBuilder.h"
#include "ZorvApp/kit/SettingsForm.h"
#include "ZorvApp/kit/Symbols.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/BackgroundDrawing.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "core/background/BuiltInGradients.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorv {

namespace {

// Marks an internal row drag; the payload is the background id.
constexpr char kRowMime[] = "application/x-zorv-background-row";

// The dashed outline shown while files hover over the pane; it takes no input.
class DropOutline : public QWidget {
public:
    explicit DropOutline(QWidget* parent)
        : QWidget(parent)
    {
        // Sits over the pane without blocking clicks, drags or drops underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 2);
        pen.setDashPattern({ 3, 2 }); // 6 on, 4 off at this width
        painter.setPen(pen);
        // Inset 9 pixels on each side, so the 2-pixel stroke clears the pane's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(9, 9, -9, -9), 10, 10);
    }
};

QImage roundedThumbnail(const QImage& image)
{
    // Drawn at 128×80 with a device pixel ratio of 2, so it fills the 64×40 label sharply.
    QImage out(128, 80, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 128, 80), 12, 12);
    painter.setClipPath(shape);
    // A null source (thumbnail failed) shows a faint translucent grey card.
    if (image.isNull())
        painter.fillRect(out.rect(), QColor(128, 128, 128, 51));
    else
        painter.drawImage(QRectF(0, 0, 128, 80), image);
    // The border is drawn unclipped, inset 1 pixel so the 2-pixel pen lies inside the image.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(0, 0, 0, 38), 2));
    painter.drawRoundedRect(QRectF(1, 1, 126, 78), 11, 11);
    painter.end();
    out.setDevicePixelRatio(2);
    return out;
}

} // namespace

BackgroundRow::BackgroundRow(BackgroundStore& store, CustomBackground background, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , background_(std::move(background))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    thumbnail_ = new QLabel;
    thumbnail_->setFixedSize(64, 40);
    layout->addWidget(thumbnail_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new QLineEdit;
    name_->setFrame(false);
    name_->setAccessibleName(QStringLiteral("Name"));
    QFont medium = name_->font();
    medium.setWeight(QFont::Medium);
    name_->setFont(medium);
    // Return or losing focus both end editing and commit the name.
    connect(name_, &QLineEdit::editingFinished, this, [this] { saveName(); });
    texts->addWidget(name_);
    // Text is filled in by setBackground.
    kind_ = SettingsForm::secondaryLabel({});
    texts->addWidget(kind_);
    layout->addLayout(texts, 1);

    edit_ = new QPushButton(QStringLiteral("Edit\u2026"));
    edit_->setAutoDefault(false);
    connect(edit_, &QPushButton::clicked, this, [this] {
        if (onEdit)
            onEdit();
    });
    layout->addWidget(edit_);
    delete_ = new QToolButton;
    delete_->setAutoRaise(true);
    const QIcon trash = Symbols::icon(QStringLiteral("trash"));
    // Falls back from the bundled symbol to the theme icon, then to a text label if neither
    // exists.
    if (trash.isNull())
        delete_->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
    else
        delete_->setIcon(trash);
    if (delete_->icon().isNull())
        delete_->setText(QStringLiteral("Delete"));
    delete_->setToolTip(QStringLiteral("Delete"));
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (onDelete)
            onDelete();
    });
    layout->addWidget(delete_);

    // Set here because setBackground only writes the text on a rename, and a row's first
    // background is the same one it already holds.
    name_->setText(QString::fromStdString(background_.name));
    setBackground(background_);
}

void BackgroundRow::setBackground(CustomBackground background)
{
    const bool renamed = background.name != background_.name;
    background_ = std::move(background);
    // Never take the text from under the user's fingers: a reload while typing leaves it.
    if (renamed && !(name_->hasFocus() && name_->isModified()))
        name_->setText(QString::fromStdString(background_.name));
    kind_->setText(kind(background_));
    // Only gradients can be edited; image backgrounds hide the button.
    edit_->setVisible(background_.content.gradientFill() != nullptr);
    // Includes the name so assistive tools can tell the delete buttons apart.
    delete_->setAccessibleName(QStringLiteral("Delete ") + QString::fromStdString(background_.name));
    refreshThumbnail();
}

void BackgroundRow::saveName()
{
    const QString trimmed = name_->text().trimmed();
    // Cleared before any store edit, so the reload the rename causes can update the field's text.
    name_->setModified(false);
    // An empty or whitespace-only name is refused; the stored name comes back.
    if (trimmed.isEmpty()) {
        name_->setText(QString::fromStdString(background_.name));
        return;
    }
    // Unchanged once trimmed, e.g. "  Sky " for "Sky": only the field is tidied, with no store
    // write.
    if (trimmed.toStdString() == background_.name) {
        name_->setText(trimmed);
        return;
    }
    // Copied out so the edit callback does not read background_, which setBackground may replace
    // on reload.
    const std::string id = background_.id;
    const std::string name = trimmed.toStdString();
    Toast::showFailure(store_.edit([&](BackgroundLibrary& library) { library.rename(id, name); }));
}

QString BackgroundRow::kind(const CustomBackground& background)
{
    if (const GradientFill* fill = background.content.gradientFill()) {
        switch (fill->kind) {
        case GradientFill::Kind::linear:
            return QStringLiteral("Linear gradient");
        case GradientFill::Kind::radial:
            return QStringLiteral("Radial gradient");
        case GradientFill::Kind::mesh:
            return QStringLiteral("Mesh gradient");
        }
    }
    // A background with no image file gives an empty name, which takes the no-dot branch and reads
    // "Image".
    const QString file = QString::fromStdString(background.content.imageFile() ? *background.content.imageFile() : "");
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("Image");
    // Example: "sunset.heic" gives "Image · HEIC".
    return QStringLiteral("Image \u00B7 ") + file.mid(dot + 1).toUpper();
}

QImage BackgroundRow::thumbnail(BackgroundStore& store, const CustomBackground& background)
{
    QImage image(128, 80, QImage::Format_ARGB32_Premultiplied);
    // Returns a null image on allocation failure; roundedThumbnail then draws its grey
    // placeholder.
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF rect(0, 0, 128, 80);
    if (const GradientFill* fill = background.content.gradientFill())
        BackgroundDrawing::drawGradient(*fill, rect, painter, true);
    else
        // Resolved the way Present mode resolves it; a missing file draws the first built-in gradient.
        BackgroundDrawing::draw(
            store.fill(Presentation::Backdrop::custom(background.id)), BackgroundImageOptions {}, rect, painter);
    return image;
}

void BackgroundRow::refreshThumbnail()
{
    thumbnail_->setPixmap(QPixmap::fromImage(roundedThumbnail(thumbnail(store_, background_))));
}

QMenu* BackgroundRow::makeContextMenu()
{
    auto* menu = new QMenu(this);
    // Edit… is offered only for gradients, as with the row's button.
    if (background_.content.gradientFill())
        menu->addAction(QStringLiteral("Edit\u2026"), this, [this] {
            if (onEdit)
                onEdit();
        });
    // Offsets are one step either way; moveBackground finds the row's current position.
    menu->addAction(QStringLiteral("Move Up"), this, [this] {
        if (onMove)
            onMove(-1);
    });
    menu->addAction(QStringLiteral("Move Down"), this, [this] {
        if (onMove)
            onMove(1);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this] {
        if (onDelete)
            onDelete();
    });
    return menu;
}

void BackgroundRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu();
    // Each popup builds a new menu, freed when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void BackgroundRow::mousePressEvent(QMouseEvent* event)
{
    pressAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void BackgroundRow::mouseMoveEvent(QMouseEvent* event)
{
    // A drag starts only with the left button held and after moving at least the platform drag
    // distance from the press point.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kRowMime, QByteArray::fromStdString(background_.id));
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // The pane's dropEvent handles the drop; the pixmap is a picture of this row.
    drag->exec(Qt::MoveAction);
}

BackgroundsPane::BackgroundsPane(
    BackgroundStore& store, InlineColorPicker::PickScreenColor pickScreenColor, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , pickScreenColor_(std::move(pickScreenColor))
{
    // Both row drags and file drags land here.
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm;
    layout->addWidget(form);

    form->addSection(QStringLiteral("Custom backgrounds"));
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(4);
    empty_
        = SettingsForm::secondaryLabel(QStringLiteral("Add an image or make a gradient. They show under Yours in the "
                                                      "Background section of Present mode and the recording editor."),
            0);
    listLayout_->addWidget(empty_);
    form->addWide(list_);
    form->addFooter(QStringLiteral(
        "Drag to reorder. Captures and recordings that use a deleted background switch to the default gradient."));

    form->addSection();
    addImage_ = new QPushButton(QStringLiteral("Add Image\u2026"));
    addImage_->setAutoDefault(false);
    connect(addImage_, &QPushButton::clicked, this, [this] { addImage(); });
    newGradient_ = new QPushButton(QStringLiteral("New Gradient\u2026"));
    newGradient_->setAutoDefault(false);
    connect(newGradient_, &QPushButton::clicked, this, [this] { newGradient(); });
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(addImage_);
    buttonRow->addWidget(newGradient_);
    buttonRow->addStretch(1);
    form->addWide(buttons);
    form->addWide(SettingsForm::secondaryLabel(
        QStringLiteral("You can also drop PNG, JPEG, HEIC or SVG files here. From Figma, export the frame first.")));

    // Laid over the whole pane by resizeEvent and shown only while files hover.
    outline_ = new DropOutline(this);
    outline_->hide();

    // Every store change rebuilds the list, including changes the pane made itself.
    connect(&store_, &BackgroundStore::backgroundsChanged, this, [this] { reload(); });
    reload();
}

void BackgroundsPane::reload()
{
    // A copy, so the loop reads a stable list.
    const std::vector<CustomBackground> backgrounds = store_.library().backgrounds;
    std::vector<BackgroundRow*> next;
    std::vector<BackgroundRow*> old = rows_;
    for (const CustomBackground& background : backgrounds) {
        // Rows keep their identity by id, so a field being typed in survives a reload.
        auto found = std::find_if(
            old.begin(), old.end(), [&](BackgroundRow* row) { return row && row->background().id == background.id; });
        BackgroundRow* row = nullptr;
        if (found != old.end()) {
            // Taken out of `old`, so the rows left there at the end are the deleted entries.
            row = *found;
            *found = nullptr;
            row->setBackground(background);
        } else {
            row = new BackgroundRow(store_, background, list_);
            // Each callback reads row->background() when it runs, so it acts on the row's latest
            // data.
            row->onEdit = [this, row] { edit(row->background()); };
            row->onDelete = [this, row] { requestDelete(row->background()); };
            row->onMove = [this, row](int offset) { moveBackground(row->background(), offset); };
        }
        next.push_back(row);
    }
    for (BackgroundRow* gone : old)
        if (gone) {
            listLayout_->removeWidget(gone);
            // Deferred, since this may run from inside a signal a doomed row is still handling.
            gone->deleteLater();
        }
    // All rows are taken out and added back in library order, so the layout follows reorders.
    for (BackgroundRow* row : next)
        listLayout_->removeWidget(row);
    for (BackgroundRow* row : next) {
        listLayout_->addWidget(row);
        row->show();
    }
    rows_ = std::move(next);
    empty_->setVisible(rows_.empty());
}

void BackgroundsPane::newGradient()
{
    GradientBuilder::presentNew(
        QApplication::activeWindow(), BuiltInGradients::at(0).fill, QStringLiteral("Gradient"),
        [store = &store_](
            const CustomBackground& made) { store->edit([&](BackgroundLibrary& library) { library.add(made); }); },
        pickScreenColor_);
}

void BackgroundsPane::edit(const CustomBackground& background)
{
    if (!background.content.gradientFill())
        return;
    GradientBuilder::presentEdit(
        QApplication::activeWindow(), background,
        [store = &store_](const CustomBackground& edited) {
            store->edit([&](BackgroundLibrary& library) { library.update(edited); });
        },
        pickScreenColor_);
}

void BackgroundsPane::moveBackground(const CustomBackground& background, int offset)
{
    int position = -1;
    // Found by comparing whole backgrounds; one not shown (already gone) does nothing.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->background() == background) {
            position = static_cast<int>(i);
            break;
        }
    if (position < 0)
        return;
    Toast::showFailure(store_.edit([&](BackgroundLibrary& library) { library.move(position, position + offset); }));
}

void BackgroundsPane::reorder(int source, int destination)
{
    if (source < 0)
        return;
    // The destination is counted before removal. Example: source 1 to point 4 gives target 3,
    // since the later rows shift up once the source leaves; moving up, e.g. 3 to 1, keeps 1.
    const int target = source < destination ? destination - 1 : destination;
    Toast::showFailure(store_.edit([&](BackgroundLibrary& library) { library.move(source, target); }));
}

void BackgroundsPane::requestDelete(const CustomBackground& background)
{
    if (BackdropPicker::askToDelete(this, background, confirmDelete))
        Toast::showFailure(store_.deleteBackground(background.id));
}

void BackgroundsPane::addImage()
{
    const QStringList files = BackdropPicker::askForImages(this, chooseImages);
    // Each file is imported on its own, so one failure does not stop the rest, and each shows its
    // own toast.
    for (const QString& file : files)
        Toast::showFailure(store_.importImage(file));
}

bool BackgroundsPane::isImageFile(const QString& path)
{
    return BackdropPicker::isImageFile(path);
}

bool BackgroundsPane::dropFiles(const QStringList& paths)
{
    QStringList images;
    for (const QString& path : paths)
        if (isImageFile(path))
            images.append(path);
    for (const QString& path : images)
        Toast::showFailure(store_.importImage(path));
    return !images.isEmpty();
}

int BackgroundsPane::insertionPointAt(QPoint position) const
{
    const QPoint inList = list_->mapFrom(this, position);
    // Returns the first row whose middle lies below the point. Example: above row 0's middle gives
    // 0; below every row gives the row count, the end.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (inList.y() < rows_[i]->geometry().center().y())
            return static_cast<int>(i);
    return static_cast<int>(rows_.size());
}

void BackgroundsPane::setDropTarget(bool on)
{
    dropTarget_ = on;
    outline_->setVisible(on);
    if (on)
        outline_->raise();
}

void BackgroundsPane::dragEnterEvent(QDragEnterEvent* event)
{
    // Row drags are accepted without the outline; only URL drags show it, and other drags are not
    // accepted.
    if (event->mimeData()->hasFormat(kRowMime)) {
        event->acceptProposedAction();
    } else if (event->mimeData()->hasUrls()) {
        setDropTarget(true);
        event->acceptProposedAction();
    }
}

void BackgroundsPane::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void BackgroundsPane::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTarget(false);
}

void BackgroundsPane::dropEvent(QDropEvent* event)
{
    setDropTarget(false);
    const QMimeData* data = event->mimeData();
    if (data->hasFormat(kRowMime)) {
        // An id no row holds (deleted mid-drag) reorders nothing, but the drop is still accepted.
        const std::string id = data->data(kRowMime).toStdString();
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i]->background().id == id) {
                reorder(static_cast<int>(i), insertionPointAt(event->position().toPoint()));
                break;
            }
        event->acceptProposedAction();
        return;
    }
    QStringList paths;
    // Only local files can be imported; other URLs are dropped.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    if (dropFiles(paths))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BackgroundsPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the outline over the whole pane.
    outline_->setGeometry(rect());
}

} // namespace zorv
