#pragma once

#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundLibrary.h"
#include "core/background/CustomBackground.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zorv {

// A failure of the library service whose text is meant for the agent (a failed import or save).
class ServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the agent server reaches the user's custom backgrounds. The host supplies the real one
// over the background store; tests supply their own.
class BackgroundService {
public:
    // Held for the length of one read-change-write of the library, so that another process
    // editing at the same moment can't make either change vanish.
    class EditLock {
    public:
        virtual ~EditLock() = default;
    };

    virtual ~BackgroundService() = default;

    // Whether the user lets agents change backgrounds; asked afresh at every tool call. Throws
    // ServiceError when the answer can't be read.
    virtual bool agentsAllowed() = 0;
    // The library as stored right now (empty when none is stored); throws ServiceError when a
    // stored library can't be read.
    virtual BackgroundLibrary loadLibrary() = 0;
    // Stores the whole library in place of the old one; throws ServiceError when it can't.
    virtual void saveLibrary(const BackgroundLibrary& library) = 0;
    // Copies an image file into the backgrounds folder and returns its new entry, without
    // adding it to the library; throws ServiceError when the file is no usable image.
    virtual CustomBackground importImage(const std::string& path, const std::optional<std::string>& name) = 0;
    // Deletes an image background's stored file; nothing for gradients; never fails visibly.
    virtual void removeFiles(const CustomBackground& background) = 0;
    // PNG bytes of the fill drawn at exactly width × height pixels, or nothing.
    virtual std::optional<std::string> previewPNG(const BackgroundFill& fill, int width, int height) = 0;
    // Holds the library against other writers until the returned lock goes; nothing when the
    // service has no other writers to fear.
    virtual std::unique_ptr<EditLock> lockLibrary() { return nullptr; }
};

} // namespace zorv
