/*
 * Fakes global input with test-set state behind one mutex. Getters read a scripted pointer
 * position, pointer picture and window frames; `positionReads` counts position reads. `watch`
 * stores one set of event callbacks and returns a Watch whose destruction clears them. `setImage`,
 * `press` and `key` fire those callbacks on the caller's thread. Each of these copies the
 * callbacks under the lock and calls them after releasing it.
 */
#pragma once

#include "platform/input/GlobalInput.h"

#include <map>
#include <mutex>
#include <optional>

namespace zorv::test {

// A desktop whose pointer, pointer picture and windows the test sets; presses and picture
// changes are fired by the test on its own thread, as a watch would fire them on its thread.
class FakeGlobalInput final : public GlobalInput {
public:
    std::string_view backendName() const override { return "fake"; }

    std::optional<Point> pointerPosition() override
    {
        std::lock_guard guard(mutex_);
        // Counted so a test can tell how often the position was polled.
        ++positionReads_;
        return position_;
    }
    std::optional<PointerImage> pointerImage() override
    {
        std::lock_guard guard(mutex_);
        return image_;
    }
    // Unknown window IDs give an empty result.
    std::optional<Rect> windowFrame(std::uint32_t window) override
    {
        std::lock_guard guard(mutex_);
        const auto found = windows_.find(window);
        return found == windows_.end() ? std::nullopt : std::optional<Rect>(found->second);
    }

    Expected<std::unique_ptr<SourceConnection>, std::string> watch(GlobalInputEvents events) override
    {
        std::lock_guard guard(mutex_);
        // A scripted failure leaves any earlier callbacks and the watching flag as they were.
        if (watchFailure_)
            return Unexpected(*watchFailure_);
        // Only one set of callbacks is kept, so a later watch replaces the earlier one.
        events_ = std::move(events);
        watching_ = true;
        return std::unique_ptr<SourceConnection>(std::make_unique<Watch>(*this));
    }

    void setPosition(std::optional<Point> position)
    {
        std::lock_guard guard(mutex_);
        position_ = position;
    }
    // Sets the picture; with `notify`, tells the watcher as the server would.
    void setImage(std::optional<PointerImage> image, bool notify = true)
    {
        // Copied under the lock and called outside it, so a handler can call back into this fake
        // without deadlocking on the non-recursive mutex.
        GlobalInputEvents events;
        {
            std::lock_guard guard(mutex_);
            image_ = std::move(image);
            events = events_;
        }
        if (notify && events.pointerChanged)
            events.pointerChanged();
    }
    void setWindow(std::uint32_t window, Rect frame)
    {
        std::lock_guard guard(mutex_);
        windows_[window] = frame;
    }
    void failWatch(std::string reason)
    {
        std::lock_guard guard(mutex_);
        watchFailure_ = std::move(reason);
    }
    // Does nothing when no watch is active or the callback is unset.
    void press(int button)
    {
        GlobalInputEvents events = current();
        if (events.buttonPressed)
            events.buttonPressed(button);
    }
    void key(RawKeyPress key)
    {
        GlobalInputEvents events = current();
        if (events.keyPressed)
            events.keyPressed(key);
    }
    bool watching() const
    {
        std::lock_guard guard(mutex_);
        return watching_;
    }
    int positionReads() const
    {
        std::lock_guard guard(mutex_);
        return positionReads_;
    }

    // A plain square picture of one colour.
    static PointerImage square(int side, std::uint8_t red, int hotspot = 0, std::string name = {})
    {
        PointerImage pointer;
        pointer.image = RgbaImage::blank(side, side);
        // Only red and alpha are written, as full opacity, into the blank image.
        for (std::size_t i = 0; i < pointer.image.pixels.size(); i += 4) {
            pointer.image.pixels[i] = red;
            pointer.image.pixels[i + 3] = 255;
        }
        pointer.hotspotX = pointer.hotspotY = hotspot;
        pointer.name = std::move(name);
        return pointer;
    }

private:
    struct Watch final : SourceConnection {
        explicit Watch(FakeGlobalInput& owner)
            : owner(owner)
        {
        }
        // Clears the callbacks, so presses after disconnection reach nobody. It holds a reference
        // to the fake, so the fake must outlive it.
        ~Watch() override
        {
            std::lock_guard guard(owner.mutex_);
            owner.events_ = {};
            owner.watching_ = false;
        }
        FakeGlobalInput& owner;
    };

    GlobalInputEvents current() const
    {
        std::lock_guard guard(mutex_);
        return events_;
    }

    // Mutable so that const readers such as `watching` can lock it.
    mutable std::mutex mutex_;
    std::optional<Point> position_;
    std::optional<PointerImage> image_;
    std::map<std::uint32_t, Rect> windows_;
    std::optional<std::string> watchFailure_;
    GlobalInputEvents events_;
    bool watching_ = false;
    int positionReads_ = 0;
};

} // namespace zorv::test
