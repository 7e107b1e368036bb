/*
 * Checks that PresetCategory raw strings parse back exactly and case-sensitively, that each
 * category round-trips through rawValue and fromRaw, and that kAllPresetCategories yields its
 * labels in a fixed display order.
 */
#include "core/presentation/PresetCategory.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(PresetCategory, RawValuesAreExactAndOrdered)
{
    struct Row {
        const char* name;
        const char* raw;
        std::optional<PresetCategory> expected;
    };
    // Only exact raw values parse: a label spelling such as Dark, an empty string or a trailing
    // space gives no category.
    const Row rows[] = {
        { "dark", "dark", PresetCategory::dark },
        { "editorial", "editorial", PresetCategory::editorial },
        { "label_is_not_raw", "Dark", std::nullopt },
        { "empty", "", std::nullopt },
        { "trailing_space", "soft ", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fromRaw<PresetCategory>(row.raw), row.expected);
    }
    std::vector<std::string> labels;
    for (PresetCategory category : kAllPresetCategories) {
        EXPECT_EQ(fromRaw<PresetCategory>(rawValue(category)), category);
        labels.emplace_back(label(category));
    }
    EXPECT_EQ(labels, (std::vector<std::string> { "Essentials", "Minimal", "Dark", "Vivid", "Soft", "Editorial" }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
