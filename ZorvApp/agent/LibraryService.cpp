/*
 * Implements the agent-facing background service on top of a `BackgroundStore`. The gate comes
 * from the settings file, library loads and saves and image imports go through the store, previews
 * are drawn by `PresentationRenderer` and encoded to PNG, and the edit lock wraps the store's
 * lock. Every failure the store reports becomes a `ServiceError` that carries a message for the
 * user, except previews, which return nullopt instead. The service keeps only a reference to the
 * store, so that store must outlive it.
 */
#include "ZorvApp/agent/LibraryService.h"

#include "ZorvApp/base/PngData.h"

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentationRenderer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>

namespace zorv {

namespace {

// Holds the store's edit lock for as long as the returned object lives; destroying it releases the
// lock.
class StoreLock : public BackgroundService::EditLock {
public:
    // Takes ownership of the store lock.
    explicit StoreLock(std::unique_ptr<BackgroundStore::EditLock> held)
        : held_(std::move(held))
    {
    }

private:
    std::unique_ptr<BackgroundStore::EditLock> held_;
};

} // namespace

// The store is held by reference.
LibraryService::LibraryService()
    : store_(BackgroundStore::shared())
{
}

LibraryService::LibraryService(BackgroundStore& store)
    : store_(store)
{
}

bool LibraryService::agentsAllowed()
{
    // Re-read at every call: the switch lives in the running application's settings file. One
    // that can't be read is no answer either way, and "turn it on" would mislead.
    if (const auto problem = Settings::fileProblem())
        throw ServiceError(QStringLiteral("Zorvik can't read its settings file %1 (%2), so it can't tell whether "
                                          "agents may change backgrounds. Move or repair that file, then try again.")
                               .arg(Settings::filePath(), *problem)
                               .toStdString());
    // Reads the key afresh on each call instead of a cached value, so a toggle counts at the
    // agent's next call.
    return Settings::freshBool(SettingsKey::agentsManageBackgrounds);
}

BackgroundLibrary LibraryService::loadLibrary()
{
    // Not the empty library: an agent told there are none would make them again, and a change
    // would be refused at the write anyway.
    auto library = store_.loadCheckedFromDisk();
    // The store's error text is part of the message, next to the library's path.
    if (!library)
        throw ServiceError(QStringLiteral("Zorvik can't read the backgrounds library %1 (%2). Your backgrounds "
                                          "are left as they are: move or repair that file, then try again.")
                               .arg(store_.libraryPath(), library.error())
                               .toStdString());
    // Moves the library out of the expected instead of copying it.
    return std::move(library).value();
}

void LibraryService::saveLibrary(const BackgroundLibrary& library)
{
    // The store's own error text is passed through unchanged.
    if (const auto saved = store_.save(library); !saved)
        throw ServiceError(saved.error().toStdString());
}

bool LibraryService::hasImageExtension(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    // A name without a suffix is refused before the MIME lookup: "photo" gives false, "photo.png"
    // (image/png) gives true, "notes.txt" (text/plain) gives false.
    if (QFileInfo(file).suffix().isEmpty())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().startsWith(QStringLiteral("image/"));
}

CustomBackground LibraryService::importImage(const std::string& path, const std::optional<std::string>& name)
{
    // Only the extension is checked here; the store's copy deals with the content.
    if (!hasImageExtension(path))
        throw ServiceError(QFileInfo(QString::fromStdString(path)).fileName().toStdString()
            + " isn't an image file. Use PNG, JPEG, HEIC, TIFF or SVG.");
    std::optional<QString> shown;
    // No name: the store's copy gets nullopt in place of a display name.
    if (name)
        shown = QString::fromStdString(*name);
    // The file is copied into the store's image folder; the store's error text becomes the
    // message.
    auto copied = store_.images().copy(QString::fromStdString(path), shown);
    if (!copied)
        throw ServiceError(copied.error().toStdString());
    return std::move(copied).value();
}

void LibraryService::removeFiles(const CustomBackground& background)
{
    // Any failure inside the store is not reported to the caller.
    store_.images().remove(background);
}

std::optional<QImage> LibraryService::previewImage(const BackgroundFill& fill, int width, int height)
{
    // Each side must lie between 1 and 8192; for example 0×600 or 8193×100 gives nullopt.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // An allocation that fails gives a null image, which is reported the same way as bad sizes.
    if (image.isNull())
        return std::nullopt;
    // Cleared first, so pixels the fill does not cover stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // At the preview's own size, not the doubled size of on-screen tiles.
    PresentationRenderer::drawBackground(fill, {}, QRectF(0, 0, width, height), painter);
    // Ends painting before the image is returned, so every drawn pixel is in it.
    painter.end();
    return image;
}

std::optional<std::string> LibraryService::previewPNG(const BackgroundFill& fill, int width, int height)
{
    const auto image = previewImage(fill, width, height);
    // Bad sizes or a failed allocation from `previewImage` give no PNG.
    if (!image)
        return std::nullopt;
    // The encoder leaves the alpha channel out of opaque images, as most backgrounds are.
    const std::optional<QByteArray> bytes = PngData::encode(*image, 1);
    if (!bytes)
        return std::nullopt;
    // Built from pointer and length because PNG bytes contain zero bytes.
    return std::string(bytes->constData(), static_cast<std::size_t>(bytes->size()));
}

std::unique_ptr<BackgroundService::EditLock> LibraryService::lockLibrary()
{
    auto held = store_.lockForEdit();
    // A lock that can't be taken fails with the store's error text instead of going on unlocked.
    if (!held)
        throw ServiceError(held.error().toStdString());
    // The wrapper keeps the store lock until the caller drops it.
    return std::make_unique<StoreLock>(std::move(held).value());
}

} // namespace zorv
