/*
 * Builds the rows of the history window from saved captures and recording projects, then merges
 * them into one list, newest first. capture() takes everything from an entry's metadata.
 * recording() reads the project's info, edits file and export state to fill in the title, badge,
 * subtitle and search text. Both format dates through dateText().
 */
#include "ZorvApp/history/HistoryRows.h"

#include "ZorvApp/base/RegularFile.h"
#include "core/recording/RecordingEdits.h"
#include "core/recording/RecordingMath.h"
#include "core/recording/RecordingStyle.h"
#include "core/text/Text.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zorv {

bool HistoryRow::matches(const std::vector<std::string>& words) const
{
    return HistoryMeta::containsWords(searchText, words);
}

namespace HistoryRows {

QString dateText(Date date)
{
    // Whole seconds since the epoch: the cast drops any fraction of a second.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QLocale locale;
    // Hours and minutes in the locale's 12- or 24-hour style; some short formats carry seconds.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Seconds are removed only when the format writes them as ":ss". For example, "h:mm:ss AP"
    // becomes "h:mm AP".
    time.remove(QStringLiteral(":ss"));
    return locale.toString(local.date(), QStringLiteral("MMM d")) + QStringLiteral(", ")
        + locale.toString(local.time(), time);
}

HistoryRow capture(const HistoryEntry& entry)
{
    HistoryRow row;
    row.kind = HistoryRow::Kind::capture;
    row.entry = entry;
    row.date = entry.createdAt;
    row.title = dateText(entry.createdAt);
    row.subtitle = QString::fromStdString(entry.meta.summary());
    row.thumbnailPath = entry.thumbnailPath;
    // Dates are not searched for captures: only sizes, marks and recognised text.
    row.searchText = entry.meta.searchText();
    return row;
}

HistoryRow recording(const RecordingProject& project)
{
    HistoryRow row;
    row.kind = HistoryRow::Kind::recording;
    row.project = project;
    row.thumbnailPath = project.file("thumb.png");
    const std::optional<RecordingProject::Info> info = project.info();
    // Fixed words let a search for "video" or "mp4" find every recording. The lower-cased date and
    // the duration are added only when the info can be read.
    std::string searched = "recording video mp4";
    QString badge = QStringLiteral("–");
    if (info) {
        row.date = info->created;
        row.title = dateText(info->created);
        searched += " " + text::lowercased(row.title.toStdString());
        if (info->duration) {
            searched += " " + RecordingMath::elapsed(*info->duration);
            // The badge rounds the duration to whole seconds first, while the search text above
            // uses the unrounded value.
            badge = QString::fromStdString(RecordingMath::elapsed(std::round(*info->duration)));
        }
    } else {
        row.title = QStringLiteral("Recording");
    }
    row.badge = QStringLiteral("▶ ") + badge;
    row.subtitle = QStringLiteral("Recording");
    // Read only when readRegularFile returns bytes, with a 16 MiB cap. Otherwise, or when decoding
    // fails, the subtitle stays "Recording".
    if (const std::optional<QByteArray> edits = readRegularFile(project.file("edits.json"), 16 * 1024 * 1024)) {
        const auto decoded
            = RecordingEdits::decode(std::string_view(edits->constData(), static_cast<std::size_t>(edits->size())));
        // Only a format other than the original is named, giving "Recording · " followed by its
        // label.
        if (decoded && decoded->style.format != RecordingStyle::Format::original)
            row.subtitle += QStringLiteral(" · ") + [&] {
                const std::string_view text = label(decoded->style.format);
                return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            }();
    }
    // A project with no last export gets " · not saved".
    if (!project.lastExport())
        row.subtitle += QStringLiteral(" · not saved");
    row.searchText = std::move(searched);
    return row;
}

std::vector<HistoryRow> merged(std::vector<HistoryRow> captures, std::vector<HistoryRow> recordings)
{
    std::vector<HistoryRow> rows = std::move(captures);
    rows.insert(rows.end(), std::make_move_iterator(recordings.begin()), std::make_move_iterator(recordings.end()));
    std::stable_sort(rows.begin(), rows.end(), [](const HistoryRow& a, const HistoryRow& b) {
        // Rows without a date count as Date::min(), so they sort last. Captures were inserted
        // first, so the stable sort keeps them ahead of recordings with an equal date.
        return a.date.value_or(Date::min()) > b.date.value_or(Date::min());
    });
    return rows;
}

} // namespace HistoryRows
} // namespace zorv
