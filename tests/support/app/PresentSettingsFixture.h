#pragma once

#include "ZorvApp/base/Settings.h"
#include "ZorvApp/present/PresentSettings.h"
#include "core/presentation/CatalogPreset.h"
#include "core/presentation/PresentationPreset.h"

#include "support/TestEnvironment.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace zorv::test {

// A settings file of the test's own, holding the user's saved looks.
class PresentSettingsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string()));
        Settings::clearRegisteredDefaults();
        Settings::registerDefaults();
    }

    // The settings file as it is on disk.
    std::string settingsFile() const { return readFile(folder / "Zorvik.conf"); }

    static void storePresets(const std::vector<PresentationPreset>& presets)
    {
        PresentationPresetLibrary library;
        library.presets = presets;
        PresentSettings::setPresentationPresets(library);
    }
    static std::vector<PresentationPreset> storedPresets() { return PresentSettings::presentationPresets().presets; }

    // A look no catalog entry has.
    static Presentation look(double padding, std::string url = {})
    {
        Presentation p;
        p.padding = padding;
        p.backdrop = Presentation::Backdrop::solid({ 0.2, 0.4, 0.6, 1 });
        p.urlText = std::move(url);
        return p;
    }
    static const CatalogPreset& catalogEntry(std::size_t i) { return PresentationPreset::catalog().at(i); }

    TempDir folder;
};

} // namespace zorv::test
