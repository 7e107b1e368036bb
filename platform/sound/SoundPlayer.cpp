#include "platform/sound/SoundPlayer.h"

#include <canberra.h>
#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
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
                if (findSoundOutput() == SoundOutput::none) {
                    unavailable = true;
                } else if (ca_context_create(&context) == CA_SUCCESS) {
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

// Whether a sound server accepts a connection within a short time; none is started for it.
bool soundServerAnswers()
{
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return false;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Zorvik");
    bool ready = false;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            if (pa_mainloop_prepare(loop, 100'000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
}

std::string cardList()
{
    std::ifstream file("/proc/asound/cards");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

std::unique_ptr<SoundPlayer> makeSoundPlayer()
{
    return std::make_unique<CanberraSoundPlayer>();
}

SoundOutput chooseSoundOutput(bool serverAnswers, std::string_view cardList)
{
    if (serverAnswers)
        return SoundOutput::server;
    // Each card is a line that starts with its number; a machine without any says so in words.
    std::istringstream lines { std::string(cardList) };
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] >= '0' && line[first] <= '9')
            return SoundOutput::card;
    }
    return SoundOutput::none;
}

SoundOutput findSoundOutput()
{
    return chooseSoundOutput(soundServerAnswers(), cardList());
}

} // namespace zorv
