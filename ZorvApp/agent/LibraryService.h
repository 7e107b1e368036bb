#pragma once

#include "core/agent/BackgroundService.h"

#include <QImage>

#include <optional>
#include <string>

namespace zorv {

class BackgroundStore;

// The agent server's way into the user's backgrounds: the settings for the gate, the
// background store for the library and its files, the drawing services for previews. Holds no
// state of its own; every call reaches them afresh.
class LibraryService : public BackgroundService {
public:
    LibraryService();
    explicit LibraryService(BackgroundStore& store);

    bool agentsAllowed() override;
    BackgroundLibrary loadLibrary() override;
    void saveLibrary(const BackgroundLibrary& library) override;
    CustomBackground importImage(const std::string& path, const std::optional<std::string>& name) override;
    void removeFiles(const CustomBackground& background) override;
    std::optional<std::string> previewPNG(const BackgroundFill& fill, int width, int height) override;
    std::unique_ptr<EditLock> lockLibrary() override;

    // The preview before encoding: exactly width × height, transparent where nothing is drawn.
    static std::optional<QImage> previewImage(const BackgroundFill& fill, int width, int height);
    // Whether the path's extension names an image type; the file itself is not looked at.
    static bool hasImageExtension(const std::string& path);

private:
    BackgroundStore& store_;
};

} // namespace zorv
