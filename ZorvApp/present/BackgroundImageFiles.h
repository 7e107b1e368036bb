#pragma once

#include "core/background/CustomBackground.h"
#include "core/util/Expected.h"

#include <QString>

#include <optional>
#include <string>

namespace zorv {

// The imported image files in the backgrounds folder: each a checked copy under a new id, the
// library not changed. Failures are texts for the user. Any thread.
class BackgroundImageFiles {
public:
    explicit BackgroundImageFiles(QString folder);

    // Copies an image file into the folder under a new id: refused when it is no image, no
    // regular file, or too large.
    Expected<CustomBackground, QString> copy(const QString& path, const std::optional<QString>& name) const;
    // Deletes an image background's file; failures (a file already gone) are ignored.
    void remove(const CustomBackground& background) const;
    // The file in the folder named by the last path component of `file`; nothing when that
    // component is no plain file name ("", ".", "..").
    std::optional<QString> path(const std::string& file) const;

    // Imports bigger than this are refused before any pixel is decoded.
    static constexpr long long kMaxImportPixels = 100'000'000;
    static constexpr int kMaxImportSide = 32768;
    // Files larger than this are not read at all.
    static constexpr qint64 kMaxImportBytes = 512LL * 1024 * 1024;

private:
    QString folder_;
};

} // namespace zorv
