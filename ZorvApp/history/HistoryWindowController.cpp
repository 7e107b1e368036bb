/*
 * Builds and runs the history window: a search field, an All/Screenshots/Recordings switch and a
 * grid of cells for stored screenshots and recording projects, with the actions their context
 * menus offer. reload reads every entry from HistoryStore and every RecordingProject into
 * allRows_, and filter narrows those by kind and query words into the HistoryModel that
 * HistoryCellDelegate paints. The model reads thumbnails on a worker pool, caches them under their
 * path and modification time, and announces each one with dataChanged. The window reloads when
 * HistoryNotifier reports a change while it is visible, and when more recognised texts are stored
 * than when the rows were read. Screenshot actions go through withEntry, which opens the entry
 * with FileOpening and then runs the copy, pin, save or editor step on the loaded capture.
 */
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/history/RevealFile.h"

#include "ZorvApp/base/DialogFit.h"
#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/base/RegularFile.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistorySettings.h"
#include "ZorvApp/history/ImageImport.h"
#include "ZorvApp/history/PinWindowController.h"
#include "ZorvApp/history/ProjectFiles.h"
#include "ZorvApp/kit/CloseKeys.h"
#include "ZorvApp/kit/Toast.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zorv {
namespace {

// A cell is 190 by 170; the thumbnail box inside it is inset 8 on each side, so it is 174 wide and
// kThumbHeight tall.
constexpr int kCellWidth = 190;
constexpr int kCellHeight = 170;
constexpr int kSpacing = 12;
constexpr int kThumbHeight = 120;
// Thumbnail files larger than 32 MiB are not read; such a cell shows only its grey box.
constexpr qint64 kMaxThumbnailBytes = 32 * 1024 * 1024;

// Anything but Cancel counts as yes; Cancel is the default button, so pressing Enter keeps the
// item.
bool askToDelete(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("History"), question, QMessageBox::Cancel);
    box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    DialogFit::fitTitle(box);
    return box.exec() != QMessageBox::Cancel;
}

// What the stores keep, not what the grid shows.
QString countText(int captures, int recordings)
{
    // For example, countText(50, 20) reads "Last 50 screenshots and 20 recordings kept".
    return QStringLiteral("Last %1 screenshots and %2 recordings kept").arg(captures).arg(recordings);
}

// A thumbnail file read and brought to the cell's size. Worker thread.
QImage readThumbnail(const QString& path)
{
    // Any failure to read or decode gives a null image, which the model then caches as an empty
    // picture.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxThumbnailBytes);
    if (!bytes)
        return {};
    auto decoded = ImageFile::decode(*bytes);
    if (!decoded)
        return {};
    QImage image = std::move(decoded).value();
    // Only shrinks to fit 174 by 120: a 160×90 thumbnail stays as it is, while a 300×200 one
    // becomes 174×116.
    const QSize box(kCellWidth - 16, kThumbHeight);
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

// --- model --------------------------------------------------------------------------------------

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

const HistoryRow* HistoryModel::row(int index) const
{
    // Bounds-checked, so stale indexes from a menu or a double-click yield nullptr rather than
    // reading past the rows.
    return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(index)] : nullptr;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    const HistoryRow* r = row(index.row());
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return r->title;
    case subtitleRole:
        return r->subtitle;
    case badgeRole:
        return r->badge;
    case thumbnailRole:
        // The first request usually gives a null image while the file is read; the grey box shows
        // until dataChanged arrives.
        return thumbnail(r->thumbnailPath);
    default:
        return {};
    }
}

// A full reset on every filter: the view drops its selection and current index each time.
void HistoryModel::setRows(std::vector<HistoryRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QImage HistoryModel::thumbnail(const QString& path) const
{
    const QFileInfo info(path);
    // A rewritten thumbnail (a new recording frame) is a new key.
    const QString key = path + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (const QImage* hit = cache_.object(key))
        return *hit;
    // Missing files are never queued, and a key already being read is not queued a second time.
    if (!info.exists() || loading_.contains(key))
        return {};
    loading_.insert(key);
    // The QPointer lets the result be dropped when the model is destroyed before the worker
    // finishes; the result is handed back to the main thread through a queued call on the
    // application object.
    QPointer<const HistoryModel> self(this);
    WorkerPools::current().thumbnails().start([self, key, path] {
        const QImage image = readThumbnail(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, image] {
                // The cast is needed because thumbnail is reached through the const data().
                if (self)
                    const_cast<HistoryModel*>(self.data())->thumbnailRead(key, image);
            },
            Qt::QueuedConnection);
    });
    return {};
}

void HistoryModel::thumbnailRead(const QString& key, const QImage& image)
{
    loading_.remove(key);
    // An unreadable file is remembered as an empty picture, not read again and again.
    cache_.insert(key, new QImage(image), 1);
    // Cutting at the last '|' recovers the path even when the path itself holds a '|', since the
    // millisecond number never does.
    const QString path = key.left(key.lastIndexOf(QLatin1Char('|')));
    // Every row showing this path is refreshed, not just the first.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].thumbnailPath == path) {
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed, { thumbnailRole });
        }
    }
}

// --- cells --------------------------------------------------------------------------------------

QSize HistoryCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every cell is the same size, which suits the view's uniform item sizes.
    return { kCellWidth, kCellHeight };
}

// Draws, in order: a translucent highlight when selected, the grey thumbnail box, the centred
// image, the elided title and subtitle beneath it, and the badge in the box's lower-left corner.
void HistoryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    if (option.state & QStyle::State_Selected) {
        QColor accent = option.palette.color(QPalette::Highlight);
        accent.setAlphaF(0.25);
        painter->setPen(Qt::NoPen);
        painter->setBrush(accent);
        painter->drawRoundedRect(cell, 8, 8);
    }
    const QRect thumbBox(cell.x() + 8, cell.y() + 8, cell.width() - 16, kThumbHeight);
    painter->setPen(Qt::NoPen);
    // An alpha of 0.12 × 255, truncated to 30.
    painter->setBrush(QColor(128, 128, 128, static_cast<int>(0.12 * 255)));
    painter->drawRoundedRect(thumbBox, 6, 6);

    const QImage image = index.data(HistoryModel::thumbnailRole).value<QImage>();
    if (!image.isNull()) {
        QSize size = image.size();
        // Large images are scaled down to the box; smaller ones keep their size and are centred,
        // e.g. 100×60 sits at offset (37, 30) in the 174×120 box.
        if (size.width() > thumbBox.width() || size.height() > thumbBox.height())
            size.scale(thumbBox.size(), Qt::KeepAspectRatio);
        const QRect target(thumbBox.x() + (thumbBox.width() - size.width()) / 2,
            thumbBox.y() + (thumbBox.height() - size.height()) / 2, size.width(), size.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, image);
    }

    QFont titleFont = option.font;
    titleFont.setPointSizeF(11);
    titleFont.setWeight(QFont::Medium);
    painter->setFont(titleFont);
    painter->setPen(option.palette.color(QPalette::Text));
    // The title sits 6 below the thumbnail box, 6 in from each side, and is elided with "…" to
    // that width.
    const QRect titleRect(cell.x() + 6, thumbBox.bottom() + 6, cell.width() - 12, QFontMetrics(titleFont).height());
    painter->drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
        QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleRect.width()));

    QFont subtitleFont = option.font;
    subtitleFont.setPointSizeF(10);
    painter->setFont(subtitleFont);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    const QRect subtitleRect(
        cell.x() + 6, titleRect.bottom() + 1, cell.width() - 12, QFontMetrics(subtitleFont).height());
    painter->drawText(subtitleRect, Qt::AlignHCenter | Qt::AlignTop,
        QFontMetrics(subtitleFont)
            .elidedText(index.data(HistoryModel::subtitleRole).toString(), Qt::ElideRight, subtitleRect.width()));

    const QString badge = index.data(HistoryModel::badgeRole).toString();
    if (!badge.isEmpty()) {
        QFont badgeFont = option.font;
        badgeFont.setPointSizeF(10);
        badgeFont.setWeight(QFont::DemiBold);
        badgeFont.setStyleHint(QFont::Monospace);
        // The badge is at least 44 wide, else its text plus 12; it is 18 tall, 6 in from the box's
        // lower-left corner, and a radius of 9 rounds its ends fully.
        const int width = std::max(44, QFontMetrics(badgeFont).horizontalAdvance(badge) + 12);
        const QRect badgeRect(thumbBox.x() + 6, thumbBox.bottom() - 6 - 18, width, 18);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, static_cast<int>(0.6 * 255)));
        painter->drawRoundedRect(badgeRect, 9, 9);
        painter->setFont(badgeFont);
        painter->setPen(Qt::white);
        painter->drawText(badgeRect, Qt::AlignCenter, badge);
    }
    // Restores the font, pen, brush and render hints so the next cell starts clean.
    painter->restore();
}

// --- window -------------------------------------------------------------------------------------

HistoryWindowController::HistoryWindowController(HistoryServices services)
    : confirm(askToDelete)
    , reveal([this](const QString& path, RevealAnswer answer) { revealInFileManager(path, this, std::move(answer)); })
    , services_(std::move(services))
    , model_(std::make_unique<HistoryModel>())
{
    // The window is built once and stays hidden until show.
    buildWindow();
    // A hidden window ignores changes; show reloads it anyway.
    connect(&HistoryNotifier::shared(), &HistoryNotifier::historyChanged, this, [this] {
        if (window_ && window_->isVisible())
            reload();
    });
}

// The window has no parent, so the controller deletes it.
HistoryWindowController::~HistoryWindowController()
{
    // While the application object goes, the window goes with it.
    if (QCoreApplication::closingDown())
        return;
    // window_ is a QPointer, so a window already gone makes this delete a no-op.
    delete window_.data();
}

void HistoryWindowController::buildWindow()
{
    window_ = new QWidget(nullptr, Qt::Window);
    window_->setWindowTitle(QStringLiteral("History"));
    window_->setMinimumSize(420, 300);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 6);
    bar->setSpacing(10);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Search, including text in the images"));
    search_->setClearButtonEnabled(true);
    {
        // 300 wide, or wider where this font needs it for the whole hint. The field's size hint
        // is room for 17 "x" with its frame, margins and the clear button's place around them.
        const QFontMetrics metrics(search_->font());
        // Example: a hint of 200 with an 8-pixel 'x' gives chrome 200 − 136 = 64, so the width is
        // the larger of 300 and the placeholder's width plus 64.
        const int chrome = search_->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        search_->setFixedWidth(std::max(300, metrics.horizontalAdvance(search_->placeholderText()) + chrome));
    }
    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    bar->addWidget(search_);

    // The group's ids 0, 1 and 2 are cast straight to Kind in setKind, so the labels must stay in
    // Kind's order.
    kindButtons_ = new QButtonGroup(window_);
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(0);
    const QStringList labels { QStringLiteral("All"), QStringLiteral("Screenshots"), QStringLiteral("Recordings") };
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton;
        button->setText(labels[i]);
        button->setCheckable(true);
        button->setChecked(i == 0);
        button->setAutoRaise(false);
        kindButtons_->addButton(button, i);
        kinds->addWidget(button);
    }
    connect(kindButtons_, &QButtonGroup::idClicked, this, [this](int id) { setKind(static_cast<Kind>(id)); });
    bar->addLayout(kinds);
    bar->addStretch(0);

    // Hidden until updateLabels finds a click-through pin; after clicking, updateLabels checks
    // again and hides it.
    clickableButton_ = new QPushButton(QStringLiteral("Make Pins Clickable"));
    clickableButton_->setToolTip(QStringLiteral("Pins set to click-through receive the pointer again"));
    connect(clickableButton_, &QPushButton::clicked, this, [this] {
        PinWindowController::makeAllClickable();
        updateLabels();
    });
    bar->addWidget(clickableButton_);

    countLabel_ = new QLabel;
    QFont small = countLabel_->font();
    // One point smaller than the default, but never below 7.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    countLabel_->setFont(small);
    countLabel_->setForegroundRole(QPalette::PlaceholderText);
    bar->addWidget(countLabel_);
    auto* openProject = new QPushButton(QStringLiteral("Open Project…"));
    connect(openProject, &QPushButton::clicked, this, [this] { ProjectFiles::openWithPanel(services_); });
    bar->addWidget(openProject);

    grid_ = new QListView;
    grid_->setViewMode(QListView::IconMode);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setUniformItemSizes(true);
    // Half the spacing around every cell gives kSpacing between neighbours.
    grid_->setSpacing(kSpacing / 2);
    grid_->setContentsMargins(10, 6, 10, 10);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setWordWrap(false);
    grid_->setModel(model_.get());
    grid_->setItemDelegate(new HistoryCellDelegate(grid_));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row is an index into the filtered model, not into allRows_.
    connect(grid_, &QListView::doubleClicked, this, [this](const QModelIndex& index) { open(index.row()); });
    connect(grid_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = grid_->indexAt(at);
        if (!index.isValid())
            return;
        // Selects the cell first so the menu's target is marked; the menu is built for each click
        // and destroyed once exec returns.
        grid_->setCurrentIndex(index);
        if (std::unique_ptr<QMenu> menu = contextMenu(index.row()))
            menu->exec(grid_->viewport()->mapToGlobal(at));
    });

    // A child of the grid, laid over it; updateLabels shows it only when no rows are shown.
    emptyLabel_ = new QLabel(QStringLiteral("No captures yet"), grid_);
    emptyLabel_->setForegroundRole(QPalette::PlaceholderText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->hide();

    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);

    // The empty text stays centred over the grid as the window resizes.
    class Centre : public QObject {
    public:
        // Parented to the label, so the filter is destroyed along with it.
        Centre(QLabel* label)
            : QObject(label)
            , label_(label)
        {
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
                label_->setGeometry(static_cast<QWidget*>(watched)->rect());
            // Returns false so the grid still handles its own resize.
            return false;
        }

    private:
        QLabel* label_;
    };
    grid_->installEventFilter(new Centre(emptyLabel_));

    // Image and project files dropped on the window open as they would from the file manager.
    window_->setAcceptDrops(true);
    // Accepts a drag only when it carries at least one local file; other drags pass through to the
    // window.
    class Drops : public QObject {
    public:
        Drops(QObject* parent, const HistoryServices& services)
            : QObject(parent)
            , services(services)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
                auto* drag = static_cast<QDropEvent*>(event);
                if (!HistoryWindowController::droppedFiles(drag->mimeData()).isEmpty()) {
                    drag->acceptProposedAction();
                    return true;
                }
            } else if (event->type() == QEvent::Drop) {
                auto* drop = static_cast<QDropEvent*>(event);
                const QStringList files = HistoryWindowController::droppedFiles(drop->mimeData());
                if (!files.isEmpty()) {
                    drop->acceptProposedAction();
                    for (const QString& file : files)
                        ImageImport::open(file, services);
                    return true;
                }
            }
            return false;
        }
        // Refers to the controller's services_, not a copy of them.
        const HistoryServices& services;
    };
    window_->installEventFilter(new Drops(window_, services_));
    CloseKeys::install(window_);

    // Wider than the grid needs: the whole top bar fits, with the longest count it can show.
    countLabel_->setText(countText(1000, 100));
    // The pins button is hidden before the measure, so the width counts only the controls that
    // always show.
    clickableButton_->hide();
    // At least 880 wide, more when the bar needs it, and 540 tall.
    window_->resize(std::max(880, layout->sizeHint().width()), 540);
}

// Only local files are kept; remote URLs are skipped, and null mime data gives an empty list.
QStringList HistoryWindowController::droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

void HistoryWindowController::show()
{
    // Reloads on every show, since changes were ignored while hidden.
    reload();
    // Centres on the primary screen only when the window wasn't already showing, so a visible
    // window keeps its place.
    if (!window_->isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
        }
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    search_->setFocus();
}

void HistoryWindowController::reload()
{
    // Taken before the entries are read, so that filter can tell when a text arrives afterwards.
    textsWhenRead_ = HistoryStore::recognizedTextCount();
    std::vector<HistoryRow> captures;
    for (const HistoryEntry& entry : HistoryStore::entries())
        captures.push_back(HistoryRows::capture(entry));
    std::vector<HistoryRow> recordings;
    for (const RecordingProject& project : RecordingProject::all()) {
        HistoryRow row = HistoryRows::recording(project);
        const bool noThumbnail = !QFileInfo(project.file("thumb.png")).isFile();
        const std::optional<RecordingProject::Info> info = project.info();
        // Missing thumbnails and durations are repaired at most once per folder for this
        // controller's life; the row was built before the repair, so the result appears on a later
        // read.
        if ((noThumbnail || !info || !info->duration) && !thumbnailsTried_.contains(project.folder)) {
            thumbnailsTried_.insert(project.folder);
            if (noThumbnail) {
                const std::optional<QString> output = project.lastExport();
                // Any export that isn't a GIF counts as video, compared case-blind, so "clip.GIF"
                // still falls back to raw.mp4.
                const bool video = output && QFileInfo(*output).suffix().toLower() != QLatin1String("gif");
                project.makeThumbnail(video ? *output : project.file("raw.mp4"));
            }
            project.backfillDuration();
        }
        recordings.push_back(std::move(row));
    }
    // Decides between "No captures yet" and "Nothing matches" when the grid is empty.
    anyStored_ = !captures.empty() || !recordings.empty();
    allRows_ = HistoryRows::merged(std::move(captures), std::move(recordings));
    filter();
}

void HistoryWindowController::filter()
{
    // Text recognised after the rows were read is searched too; the grid itself needn't follow
    // every recognition.
    if (textsWhenRead_ != HistoryStore::recognizedTextCount())
        return reload();
    const std::vector<std::string> words = HistoryMeta::queryWords(search_->text().toStdString());
    std::vector<HistoryRow> shown;
    for (const HistoryRow& row : allRows_) {
        // The kind switch narrows the rows first; the words then must match the row.
        if (kind_ == Kind::screenshots && row.kind != HistoryRow::Kind::capture)
            continue;
        if (kind_ == Kind::recordings && row.kind != HistoryRow::Kind::recording)
            continue;
        if (row.matches(words))
            shown.push_back(row);
    }
    model_->setRows(std::move(shown));
    updateLabels();
}

void HistoryWindowController::updateLabels()
{
    countLabel_->setText(countText(HistorySettings::historyLimit(), HistorySettings::recordingHistoryLimit()));
    // The empty text tells a history that has nothing apart from a search that matches nothing.
    emptyLabel_->setText(anyStored_ ? QStringLiteral("Nothing matches") : QStringLiteral("No captures yet"));
    emptyLabel_->setGeometry(grid_->rect());
    // The label is resized to the grid each time, as well as on each resize.
    emptyLabel_->setVisible(model_->rowCount() == 0);
    clickableButton_->setVisible(PinWindowController::anyClickThrough());
}

void HistoryWindowController::setKind(Kind kind)
{
    kind_ = kind;
    // Keeps the buttons in step when the kind is set from code rather than by a click.
    if (QAbstractButton* button = kindButtons_->button(static_cast<int>(kind)))
        button->setChecked(true);
    filter();
}

QString HistoryWindowController::searchText() const
{
    return search_->text();
}

void HistoryWindowController::setSearchText(const QString& text)
{
    search_->setText(text);
}

const HistoryRow* HistoryWindowController::rowAt(int index) const
{
    return model_->row(index);
}

void HistoryWindowController::open(int index)
{
    const HistoryRow* row = rowAt(index);
    if (!row)
        return;
    // Rows with a project are recordings; every other row is a screenshot entry.
    if (row->project) {
        openRecording(*row->project);
        return;
    }
    // Only openEditor is captured, so the callback does not need the controller once the entry has
    // loaded.
    withEntry(row->entry->id, [openEditor = services_.openEditor](LoadedCapture loaded) {
        if (openEditor)
            openEditor(loaded.capture, loaded.edits, false);
    });
}

void HistoryWindowController::withEntry(const std::string& id, std::function<void(LoadedCapture loaded)> then)
{
    QString title;
    // The title comes from all rows, not just those shown; it stays empty when no row has the id.
    for (const HistoryRow& row : allRows_)
        if (row.entry && row.entry->id == id)
            title = row.title;
    FileOpening::openEntry(id, title, std::move(then));
}

std::unique_ptr<QMenu> HistoryWindowController::contextMenu(int index)
{
    const HistoryRow* row = rowAt(index);
    if (!row)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    QPointer<HistoryWindowController> self(this);
    if (row->entry) {
        const std::string id = row->entry->id;
        // Each action captures the id by value and the controller through a QPointer, so a
        // controller that is gone ignores the click.
        auto add = [&](const QString& title, void (HistoryWindowController::*action)(const std::string&)) {
            QObject::connect(menu->addAction(title), &QAction::triggered, this, [self, action, id] {
                if (self)
                    (self.data()->*action)(id);
            });
        };
        // Goes through open with the row index rather than the id, as a double-click does.
        QObject::connect(menu->addAction(QStringLiteral("Open in Editor")), &QAction::triggered, this, [self, index] {
            if (self)
                self->open(index);
        });
        add(QStringLiteral("Copy"), &HistoryWindowController::copy);
        add(QStringLiteral("Pin to Screen"), &HistoryWindowController::pin);
        add(QStringLiteral("Save Image…"), &HistoryWindowController::saveImage);
        add(QStringLiteral("Save Project…"), &HistoryWindowController::saveProject);
        menu->addSeparator();
        add(QStringLiteral("Delete…"), &HistoryWindowController::remove);
        return menu;
    }
    const RecordingProject project = *row->project;
    // Copy and Show in File Manager are disabled until the project has an export.
    const bool exported = project.lastExport().has_value();
    auto add
        = [&](const QString& title, void (HistoryWindowController::*action)(const RecordingProject&), bool enabled) {
              QAction* item = menu->addAction(title);
              item->setEnabled(enabled);
              QObject::connect(item, &QAction::triggered, this, [self, action, project] {
                  if (self)
                      (self.data()->*action)(project);
              });
          };
    add(QStringLiteral("Open in Editor"), &HistoryWindowController::openRecording, true);
    add(QStringLiteral("Copy"), &HistoryWindowController::copyRecording, exported);
    add(QStringLiteral("Show in File Manager"), &HistoryWindowController::revealRecording, exported);
    menu->addSeparator();
    add(QStringLiteral("Delete…"), &HistoryWindowController::removeRecording, true);
    return menu;
}

namespace {

// The entry as the editor exports it.
Capture flattened(const LoadedCapture& loaded, const HistoryServices& services)
{
    const auto& flatten = services.flatten;
    // Without a flatten service, the stored image is used as it is, without its edits.
    return flatten ? flatten(loaded.capture, loaded.edits) : loaded.capture;
}

} // namespace

void HistoryWindowController::copy(const std::string& id)
{
    // The services are copied into the callback, so it still works after the window's controller
    // is gone.
    withEntry(id, [services = services_](LoadedCapture loaded) {
        if (const auto& copyToClipboard = services.copyToClipboard)
            copyToClipboard(flattened(loaded, services));
        Toast::show(QStringLiteral("Copied to clipboard"));
    });
}

void HistoryWindowController::pin(const std::string& id)
{
    withEntry(id, [services = services_](LoadedCapture loaded) {
        PinWindowController::pin(flattened(loaded, services), services);
    });
}

void HistoryWindowController::saveImage(const std::string& id)
{
    withEntry(id, [services = services_](LoadedCapture loaded) {
        const auto& save = services.save;
        const Expected<QString, QString> saved
            = save ? save(flattened(loaded, services)) : Expected<QString, QString>(Unexpected(QString()));
        if (saved)
            Toast::show(QStringLiteral("Saved ") + QFileInfo(*saved).fileName());
        else
            Toast::show(Toast::withReason(QStringLiteral("Couldn't save the image"), saved.error()), true);
    });
}

void HistoryWindowController::saveProject(const std::string& id)
{
    // The save dialog needs the window as its parent.
    if (window_)
        ProjectFiles::save(id, window_, services_.dialogs.saveFile);
}

void HistoryWindowController::remove(const std::string& id)
{
    // Without a confirm function, the entry is deleted without asking; the grid follows through
    // HistoryNotifier.
    if (confirm && !confirm(QStringLiteral("Delete this screenshot from the history?")))
        return;
    HistoryStore::remove(id);
}

void HistoryWindowController::openRecording(const RecordingProject& project)
{
    if (const auto& open = services_.openRecording)
        open(project);
}

void HistoryWindowController::copyRecording(const RecordingProject& project)
{
    const std::optional<QString> file = project.lastExport();
    if (!file)
        return;
    // The clipboard takes ownership of the data; the export is copied as a file URL, not as its
    // contents.
    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(*file) });
    QApplication::clipboard()->setMimeData(data);
    Toast::show(QStringLiteral("Copied ") + QFileInfo(*file).fileName());
}

void HistoryWindowController::revealRecording(const RecordingProject& project)
{
    const std::optional<QString> file = project.lastExport();
    if (!file || !reveal)
        return;
    QPointer<HistoryWindowController> self(this);
    // Only a failed reveal, with the controller still alive, leads to the alert.
    reveal(*file, [self, path = *file](bool shown) {
        if (shown || !self)
            return;
        // Nothing could show it: say so, and offer the path the way the corner panel does.
        const Dialogs::Alert& alert = self->services_.dialogs.alert;
        // Choosing the first button (index 0) copies the path.
        if (alert && alert(notShownMessage(), path, { copyPathTitle(), QStringLiteral("Cancel") }) == 0)
            copyPath(path);
    });
}

void HistoryWindowController::removeRecording(const RecordingProject& project)
{
    if (confirm && !confirm(QStringLiteral("Delete this recording and its files?")))
        return;
    // Recordings reload the grid here directly once the project is removed.
    project.remove();
    reload();
}

} // namespace zorv
