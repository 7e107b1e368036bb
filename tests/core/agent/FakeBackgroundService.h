/*
 * Stands in for the background service in server tests: every call appends a word to events, so a
 * test can assert the exact order of loads, saves, imports, removals, previews and lock/unlock
 * pairs. Public flags make saves, imports or previews fail on demand, and the in-memory library
 * changes only when a save succeeds.
 */
#pragma once

#include "core/agent/BackgroundService.h"

#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// An in-memory library that records what the server asked of it, in order.
class FakeBackgroundService : public BackgroundService {
public:
    // Gate reads are counted apart from events, so a test can check how often the server consulted
    // the gate.
    bool agentsAllowed() override
    {
        ++gateReads;
        return allowed;
    }

    BackgroundLibrary loadLibrary() override
    {
        events.push_back("load");
        return library;
    }

    void saveLibrary(const BackgroundLibrary& changed) override
    {
        events.push_back("save");
        // The save is logged before the failure check, so a failed save still shows in events but
        // leaves library and saves unchanged.
        if (failSaves)
            throw ServiceError("The disk is full.");
        library = changed;
        ++saves;
    }

    CustomBackground importImage(const std::string& path, const std::optional<std::string>& name) override
    {
        events.push_back("import " + path);
        if (importError)
            throw ServiceError(*importError);
        // A successful import always gets the id "IMPORTED", with the requested name or "stem"
        // when none is given.
        return { "IMPORTED", name ? *name : "stem", CustomBackground::Content::image("IMPORTED.png") };
    }

    void removeFiles(const CustomBackground& background) override { events.push_back("remove " + background.id); }

    std::optional<std::string> previewPNG(const BackgroundFill& fill, int width, int height) override
    {
        events.push_back("preview");
        previews.push_back(fill);
        // The fill is recorded even when previews fail, so a test can inspect what the server
        // tried to render.
        if (failPreviews)
            return std::nullopt;
        return "png " + std::to_string(width) + "x" + std::to_string(height);
    }

    std::unique_ptr<EditLock> lockLibrary() override
    {
        events.push_back("lock");
        // The lock writes "unlock" into this same events list when destroyed, so events show where
        // the server's lock scope ended.
        return std::make_unique<Lock>(events);
    }

    bool allowed = true;
    int gateReads = 0;
    BackgroundLibrary library;
    int saves = 0;
    bool failSaves = false;
    bool failPreviews = false;
    std::optional<std::string> importError;
    std::vector<std::string> events;
    std::vector<BackgroundFill> previews;

private:
    class Lock : public EditLock {
    public:
        explicit Lock(std::vector<std::string>& events)
            : events_(events)
        {
        }
        ~Lock() override { events_.push_back("unlock"); }

    private:
        // Refers to the owning service's events, so a lock must be destroyed before the service
        // that made it.
        std::vector<std::string>& events_;
    };
};

} // namespace zorv::test
