/*
 * Tests the saving pane: the folder button, the filename template field with its live preview, the
 * format picker, and the quality control. The template is stored trimmed while typing and is never
 * stored empty. The field text itself is tidied only on commit or on leaving. The preview's
 * accessible name holds the filename rendered from the template at the current time, so tests
 * match it with patterns.
 */
#include "ZorvApp/preferences/SavingPane.h"

#include "PrefsFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using SavingPaneTest = test::PrefsFixture;

// Types like a user would: setText alone does not emit textEdited, and the pane reacts to
// textEdited.
void type(QLineEdit* field, const QString& text)
{
    field->setText(text);
    emit field->textEdited(text);
}

TEST_F(SavingPaneTest, ShowsTheRegisteredDefaults)
{
    SavingPane pane;
    EXPECT_EQ(pane.folderButton()->text(), "Screenshots");
    EXPECT_EQ(pane.templateField()->text(), "Screenshot {yyyy-MM-dd} at {HH.mm.ss}");
    // The default template rendered with a date and time, with the PNG extension.
    EXPECT_TRUE(QRegularExpression(R"(^Screenshot \d{4}-\d\d-\d\d at \d\d\.\d\d\.\d\d\.png$)")
                    .match(pane.preview()->accessibleName())
                    .hasMatch())
        << pane.preview()->accessibleName().toStdString();
    EXPECT_EQ(pane.formatPicker()->currentText(), "PNG (lossless)");
    // The quality row is greyed while the format is lossless PNG.
    EXPECT_FALSE(pane.qualityRow()->isEnabled());
    EXPECT_EQ(pane.qualityText()->text(), "90%");
    for (const char* key : { SettingsKey::convertToSRGB, SettingsKey::downscaleTo1x, SettingsKey::alsoSave1x })
        EXPECT_FALSE(pane.findChild<QCheckBox*>(QString::fromLatin1(key))->isChecked()) << key;
}

TEST_F(SavingPaneTest, FormatSetsThePreviewExtensionAndTheQualityRow)
{
    SavingPane pane;
    // Picking "JPEG" stores the raw value "jpeg" and changes the preview's extension to ".jpg".
    choose(pane.formatPicker(), "JPEG");
    EXPECT_EQ(Settings::stringValue(SettingsKey::exportFormat), "jpeg");
    EXPECT_TRUE(pane.preview()->accessibleName().endsWith(".jpg"));
    EXPECT_TRUE(pane.qualityRow()->isEnabled());
    choose(pane.formatPicker(), "HEIC");
    EXPECT_EQ(Settings::stringValue(SettingsKey::exportFormat), "heic");
    EXPECT_TRUE(pane.preview()->accessibleName().endsWith(".heic"));

    // A stored value in capitals matches no raw value, so a new pane falls back to PNG.
    Settings::setString(SettingsKey::exportFormat, "JPEG"); // not a raw value
    SavingPane other;
    EXPECT_EQ(other.formatPicker()->currentText(), "PNG (lossless)");
    EXPECT_FALSE(other.qualityRow()->isEnabled());
}

TEST_F(SavingPaneTest, TemplateIsStoredTrimmedWhileTypingAndNeverEmpty)
{
    SavingPane pane;
    // The stored value is trimmed while the field keeps the spaces until commitTemplate, which
    // Return also triggers.
    type(pane.templateField(), "  Capture {HH}  ");
    EXPECT_EQ(Settings::stringValue(SettingsKey::filenameTemplate), "Capture {HH}");
    EXPECT_EQ(pane.templateField()->text(), "  Capture {HH}  ");
    pane.commitTemplate(); // Return
    EXPECT_EQ(pane.templateField()->text(), "Capture {HH}");

    // Blank input does not overwrite the stored template, and the preview shows the default
    // naming.
    type(pane.templateField(), "");
    EXPECT_EQ(Settings::stringValue(SettingsKey::filenameTemplate), "Capture {HH}");
    EXPECT_TRUE(pane.preview()->accessibleName().startsWith("Screenshot "));
    type(pane.templateField(), " \t ");
    EXPECT_EQ(Settings::stringValue(SettingsKey::filenameTemplate), "Capture {HH}");
    // Leaving with a blank field writes the default template to Settings and back into the field.
    pane.leaving();
    EXPECT_EQ(Settings::stringValue(SettingsKey::filenameTemplate), "Screenshot {yyyy-MM-dd} at {HH.mm.ss}");
    EXPECT_EQ(pane.templateField()->text(), "Screenshot {yyyy-MM-dd} at {HH.mm.ss}");

    type(pane.templateField(), "{HH:mm}");
    // "{HH:mm}" renders with a hyphen where the colon was, as two digits, a hyphen, two digits and
    // ".png".
    EXPECT_TRUE(QRegularExpression(R"(^\d\d-\d\d\.png$)").match(pane.preview()->accessibleName()).hasMatch())
        << pane.preview()->accessibleName().toStdString();

    // A real Return keypress commits the field the same way commitTemplate does.
    QTest::keyClick(pane.templateField(), Qt::Key_Return);
    EXPECT_EQ(Settings::stringValue(SettingsKey::filenameTemplate), "{HH:mm}");
}

// A stored 0.05 is shown at the control's minimum as "10%" and is not rewritten just by being
// read.
TEST_F(SavingPaneTest, QualityIsClampedOnReadAndOnWrite)
{
    Settings::setString(SettingsKey::exportFormat, "jpeg");
    Settings::setDouble(SettingsKey::exportQuality, 0.05);
    SavingPane pane;
    EXPECT_EQ(pane.quality()->value(), pane.quality()->minimum());
    EXPECT_EQ(pane.qualityText()->text(), "10%");
    EXPECT_EQ(Settings::doubleValue(SettingsKey::exportQuality), 0.05);
    // Moving off the minimum and back makes the value actually change, so a write happens. The
    // test expects the write at the minimum to store 0.3 and show "30%".
    pane.quality()->setValue(pane.quality()->minimum() + 1);
    pane.quality()->setValue(pane.quality()->minimum());
    EXPECT_DOUBLE_EQ(Settings::doubleValue(SettingsKey::exportQuality), 0.3);
    EXPECT_EQ(pane.qualityText()->text(), "30%");

    for (const auto& [stored, text] :
        { std::pair { 1.7, "100%" }, std::pair { 0.904, "90%" }, std::pair { 0.1, "10%" } }) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(SavingPane::percentText(stored), text);
    }
}

// folderDialog can be replaced by the test. It gets the current folder to start from and returns a
// chosen path, or nullopt on cancel.
TEST_F(SavingPaneTest, FolderChooserStoresTheChosenFolderAndCancelKeepsIt)
{
    SavingPane pane;
    const QString desktop = QString::fromStdString((folder / "Desktop").string());
    QDir().mkpath(desktop);
    QString startedAt;
    pane.folderDialog = [&](const QString& start) -> std::optional<QString> {
        startedAt = start;
        return desktop;
    };
    pane.folderButton()->click();
    // With nothing stored, the dialog starts at the default folder, Pictures/Screenshots under the
    // home folder.
    EXPECT_EQ(startedAt, QDir::homePath() + "/Pictures/Screenshots");
    EXPECT_EQ(Settings::stringValue(SettingsKey::saveFolder), desktop);
    // The button shows only the folder's last name, with an icon.
    EXPECT_EQ(pane.folderButton()->text(), "Desktop");
    EXPECT_FALSE(pane.folderButton()->icon().isNull());

    // Cancelling returns nullopt and leaves the stored folder unchanged.
    pane.folderDialog = [](const QString&) { return std::nullopt; };
    pane.folderButton()->click();
    EXPECT_EQ(Settings::stringValue(SettingsKey::saveFolder), desktop);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
