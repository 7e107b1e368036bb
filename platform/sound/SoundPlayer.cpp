#include "platform/sound/SoundPlayer.h"

#include <canberra.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace zorv {

namespace {

class CanberraSoundPlayer final : public SoundPlayer {
public:
    CanberraSoundPlayer()
        : worker_([this](std::stop_token stop) { run(stop); })
    {
    }

    ~CanberraSoundPlayer() override
    {
        worker_.request_stop();
        wake_.notify_all();
    }

    void play(std::string_view eventID, std::string_view description) override
    {
        {
            std::lock_guard lock(mutex_);
            std::pair<std::string, std::string> request { std::string(eventID), std::string(description) };
            // The same sound asked for again before it started is heard once.
            if (!queue_.empty() && queue_.back() == request)
                return;
            queue_.push_back(std::move(request));
        }
        wake_.notify_one();
    }

private:
    void run(std::stop_token stop)
    {
        ca_context* context = nullptr;
        bool unavailable = false;
        while (true) {
            std::pair<std::string, std::string> request;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, stop, [this] { return !queue_.empty(); });
                if (stop.stop_requested())
                    break;
                request = std::move(queue_.front());
                queue_.pop_front();
            }
            if (!context && !unavailable) {
                if (ca_context_create(&context) == CA_SUCCESS) {
                    ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Zorvik", nullptr);
                } else {
                    context = nullptr;
                    unavailable = true;
                }
            }
            if (context) {
                // Failures (no sound server, no such sound) are what silence means here.
                ca_context_play(context, 0, CA_PROP_EVENT_ID, request.first.c_str(), CA_PROP_EVENT_DESCRIPTION,
                    request.second.c_str(), nullptr);
            }
        }
        // The context is left to the end of the process on purpose: destroying it unloads the
        // sound backend while the sound server's own thread may still run inside it (a crash at
        // quit right after a capture sound).
        (void)context;
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::pair<std::string, std::string>> queue_;
    std::jthread worker_; // last: starts once everything it uses exists
};

} // namespace

std::unique_ptr<SoundPlayer> makeSoundPlayer()
{
    return std::make_unique<CanberraSoundPlayer>();
}

} // namespace zorv
