#pragma once

#include "platform/hotkeys/GlobalHotKeys.h"

#include <map>
#include <utility>
#include <vector>

namespace zorv::test {

// Grabs kept in a map, refusals scripted per combination, presses sent by hand.
class FakeGlobalHotKeys final : public GlobalHotKeys {
public:
    using Combination = std::pair<std::int64_t, std::int64_t>; // key code, modifiers

    int grab(std::uint32_t id, std::int64_t keyCode, std::int64_t modifiers) override
    {
        ++grabAttempts;
        const Combination combination { keyCode, modifiers };
        if (const auto refusal = refusals.find(combination); refusal != refusals.end())
            return refusal->second;
        for (const auto& [otherID, other] : grabs)
            if (other == combination)
                return alreadyTaken;
        grabs[id] = combination;
        return grabbed;
    }

    void ungrab(std::uint32_t id) override
    {
        if (grabs.erase(id))
            ungrabbed.push_back(id);
    }

    // The key as the user would press it: true when a grab took it.
    bool press(std::int64_t keyCode, std::int64_t modifiers)
    {
        for (const auto& [id, combination] : grabs) {
            if (combination == Combination { keyCode, modifiers }) {
                if (onPressed)
                    onPressed(id);
                return true;
            }
        }
        return false;
    }

    std::map<std::uint32_t, Combination> grabs;
    std::map<Combination, int> refusals; // combination → status returned
    std::vector<std::uint32_t> ungrabbed;
    int grabAttempts = 0;
};

} // namespace zorv::test
