#pragma once

#include "ZorvApp/history/HistoryRows.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/RevealFile.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMimeData;
class QPushButton;
class QWidget;

namespace zorv {

// The rows the grid shows, with thumbnails read off the main thread and kept in a cache.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { subtitleRole = Qt::UserRole + 1, badgeRole, thumbnailRole };

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setRows(std::vector<HistoryRow> rows);
    const std::vector<HistoryRow>& rows() const { return rows_; }
    const HistoryRow* row(int index) const;
    // The thumbnail when read; starts reading it otherwise.
    QImage thumbnail(const QString& path) const;
    // Whether every thumbnail asked for so far has arrived (tests, benchmarks).
    bool thumbnailsPending() const { return !loading_.isEmpty(); }

private:
    void thumbnailRead(const QString& key, const QImage& image);

    std::vector<HistoryRow> rows_;
    mutable QCache<QString, QImage> cache_ { 2000 };
    mutable QSet<QString> loading_;
};

// Draws one cell: thumbnail, title, subtitle and a recording's duration badge.
class HistoryCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The history window: captures and recordings in one grid, newest first, with a search, a filter
// by kind, and each cell's actions; Ctrl+W and Esc close it. One for the application. Main
// thread only.
class HistoryWindowController : public QObject {
    Q_OBJECT
public:
    enum class Kind { all = 0, screenshots = 1, recordings = 2 };

    // `services`: what the window's actions use of other subsystems.
    explicit HistoryWindowController(HistoryServices services);
    ~HistoryWindowController() override;

    // Reloads and brings the window forward with the search field focused.
    void show();
    // Reads both stores afresh and shows what the search and kind keep.
    void reload();
    // Applies the search and kind to the rows read last (each keystroke); reads them afresh first
    // when a recognised text was stored since, as that posts no change.
    void filter();

    void setKind(Kind kind);
    Kind kind() const { return kind_; }
    QString searchText() const;
    void setSearchText(const QString& text);

    // Actions on a row of the grid, by position.
    void open(int row);
    std::unique_ptr<QMenu> contextMenu(int row);
    void copy(const std::string& id);
    void pin(const std::string& id);
    void saveImage(const std::string& id);
    void saveProject(const std::string& id);
    void remove(const std::string& id);
    void openRecording(const RecordingProject& project);
    void copyRecording(const RecordingProject& project);
    void revealRecording(const RecordingProject& project);
    void removeRecording(const RecordingProject& project);

    QWidget* window() const { return window_; }
    QListView* grid() const { return grid_; }
    HistoryModel& model() { return *model_; }
    QLabel* emptyLabel() const { return emptyLabel_; }
    QLabel* countLabel() const { return countLabel_; }
    QPushButton* clickableButton() const { return clickableButton_; }

    // The local files a drop carries; each opens as a handed-over file would.
    static QStringList droppedFiles(const QMimeData* data);

    // Asks before a delete; true to go on. Tests replace it.
    std::function<bool(const QString& question)> confirm;
    // Shows a file in the file manager and answers whether it could. Tests replace it.
    Reveal reveal;

private:
    void buildWindow();
    void updateLabels();
    const HistoryRow* rowAt(int index) const;
    // Reads the entry on the opening worker, with progress and Cancel when it takes a while, then
    // hands it to `then` on the main thread; one that can't be read says why in a toast.
    void withEntry(const std::string& id, std::function<void(LoadedCapture loaded)> then);

    QPointer<QWidget> window_;
    QLineEdit* search_ = nullptr;
    QButtonGroup* kindButtons_ = nullptr;
    QListView* grid_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QPushButton* clickableButton_ = nullptr;
    HistoryServices services_;
    std::unique_ptr<HistoryModel> model_;
    Kind kind_ = Kind::all;
    // Everything read at the last reload; the model holds what the filter keeps.
    std::vector<HistoryRow> allRows_;
    bool anyStored_ = false;
    // HistoryStore::recognizedTextCount() when `allRows_` were read.
    std::uint64_t textsWhenRead_ = 0;
    // Recordings whose missing thumbnail or duration was asked for once; a failure isn't retried.
    QSet<QString> thumbnailsTried_;
};

} // namespace zorv
