/*
 * Tests the capture and editor preference panes against settings held by PrefsFixture. It checks
 * the defaults shown and how the background choices, colour well, spin boxes, check boxes and
 * colour format picker write their keys. It also checks that out-of-range or unknown stored values
 * are shown corrected but left as stored. Each pane is built after the test stores its values, so
 * it reads them on construction.
 */
#include "ZorvApp/preferences/CapturePane.h"
#include "ZorvApp/preferences/EditorPane.h"

#include "PrefsFixture.h"

#include <QLocale>
#include <QSpinBox>
#include <QTest>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using CapturePaneTest = test::PrefsFixture;
using EditorPaneTest = test::PrefsFixture;

TEST_F(CapturePaneTest, ShowsTheRegisteredDefaults)
{
    CapturePane pane;
    EXPECT_EQ(checkedId(pane.backgroundChoices()), 0);
    EXPECT_EQ(pane.backgroundChoices()->button(0)->text(), "Transparent, with shadow");
    EXPECT_TRUE(pane.colorRow()->isHidden());
    EXPECT_FALSE(pane.findChild<QCheckBox*>(SettingsKey::hideDesktopIcons)->isChecked());
    EXPECT_EQ(pane.maxHeight()->value(), 20000);
    // The field shows the number with locale grouping, not as bare digits.
    EXPECT_EQ(pane.maxHeight()->text(), QLocale().toString(20000));
    EXPECT_EQ(pane.scrollSpeed()->value(), 3);
}

TEST_F(CapturePaneTest, BackgroundChoiceStoresItsRawTextAndShowsTheWellOnlyForSolid)
{
    CapturePane pane;
    choose(pane.backgroundChoices(), 1);
    EXPECT_EQ(Settings::stringValue(SettingsKey::windowBackground), "solid");
    EXPECT_FALSE(pane.colorRow()->isHidden());
    // The default solid colour is the same grey as the 0xE5E5EA row of the hex test.
    EXPECT_EQ(pane.colorWell()->accessibleDescription(), "#e5e5ea");
    choose(pane.backgroundChoices(), 2);
    EXPECT_EQ(Settings::stringValue(SettingsKey::windowBackground), "trimShadow");
    EXPECT_TRUE(pane.colorRow()->isHidden());

    // Matching is exact and case-sensitive: a capitalised, empty or unknown stored value falls
    // back to choice 0 with the colour row hidden.
    for (const char* stored : { "Solid", "", "shadow" }) {
        SCOPED_TRACE(stored);
        Settings::setString(SettingsKey::windowBackground, stored);
        CapturePane other;
        EXPECT_EQ(checkedId(other.backgroundChoices()), 0);
        EXPECT_TRUE(other.colorRow()->isHidden());
    }
}

TEST_F(CapturePaneTest, ColorWellStoresTheSRGBBytes)
{
    struct Row {
        const char* name;
        QColor colour;
        std::uint32_t hex;
    };
    // 0.5 × 255 = 127.5 rounds up to 128 = 0x80; an invalid colour is stored as that same
    // mid-grey.
    const Row rows[] = {
        { "pure_red", QColor::fromRgbF(1, 0, 0), 0xFF0000 },
        { "default_grey", QColor(0xE5, 0xE5, 0xEA), 0xE5E5EA },
        { "halves_round_up", QColor::fromRgbF(0.5F, 0.5F, 0.5F), 0x808080 },
        { "black", QColor(0, 0, 0), 0x000000 },
        { "invalid_is_mid_grey", QColor(), 0x808080 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CapturePane::hex(row.colour), row.hex);
    }
    Settings::setString(SettingsKey::windowBackground, "solid");
    CapturePane pane;
    // Choosing red stores 0xFF0000 as an integer and shows it in the well's description as
    // lowercase #ff0000.
    pane.chooseColor(QColor(255, 0, 0));
    EXPECT_EQ(Settings::intValue(SettingsKey::windowSolidHex), 0xFF0000);
    EXPECT_EQ(pane.colorWell()->accessibleDescription(), "#ff0000");
}

TEST_F(CapturePaneTest, ScrollLimitsAreClampedOnReadAndOnWrite)
{
    struct Row {
        const char* name;
        int storedSpeed;
        int shownSpeed;
        int storedHeight;
        int shownHeight;
    };
    // Speed is shown clamped to 1–5 and height to 1000–32768: 9 → 5, 0 → 1, 10 and −5 → 1000,
    // 50000 → 32768. The stored speed is not rewritten, as the check below shows.
    const Row rows[] = {
        { "too_fast_and_too_short", 9, 5, 10, 1000 },
        { "too_slow_and_negative", 0, 1, -5, 1000 },
        { "in_range", 2, 2, 30000, 30000 },
        { "past_what_a_capture_can_reach", 3, 3, 50000, 32768 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::setInt(SettingsKey::scrollSpeed, row.storedSpeed);
        Settings::setInt(SettingsKey::scrollMaxHeight, row.storedHeight);
        CapturePane pane;
        EXPECT_EQ(pane.scrollSpeed()->value(), row.shownSpeed);
        EXPECT_EQ(pane.maxHeight()->value(), row.shownHeight);
        EXPECT_EQ(Settings::intValue(SettingsKey::scrollSpeed), row.storedSpeed); // shown, not written
    }

    CapturePane pane;
    // The height is written when editingFinished fires, which the test emits by hand; 500 is
    // raised to 1000 in both the setting and the field.
    pane.maxHeight()->setValue(500);
    emit pane.maxHeight()->editingFinished();
    EXPECT_EQ(Settings::intValue(SettingsKey::scrollMaxHeight), 1000);
    EXPECT_EQ(pane.maxHeight()->value(), 1000);
    // The field takes no number past the tallest capture.
    EXPECT_EQ(pane.maxHeight()->maximum(), 32768);
    pane.maxHeight()->setValue(40000);
    emit pane.maxHeight()->editingFinished();
    EXPECT_EQ(Settings::intValue(SettingsKey::scrollMaxHeight), 32768);
    // Speed is stored on the value change alone, without editingFinished.
    pane.scrollSpeed()->setValue(1);
    EXPECT_EQ(Settings::intValue(SettingsKey::scrollSpeed), 1);
}

// Typed numbers past the highest are taken whole and lowered in view on entry, where the field
// used to drop the digits that didn't fit (5000000 kept as 5000); the tooltip names the range.
TEST_F(CapturePaneTest, AMaximumHeightTypedPastTheHighestIsLoweredInView)
{
    struct Row {
        const char* name;
        QString typed;
        int stored;
    };
    // The grouped row types the locale's own formatting. The 23-digit row overflows any int yet
    // must still end at 32768.
    const Row rows[] = {
        { "far_past_the_highest", "5000000", 32768 },
        { "grouped", QLocale().toString(40000), 32768 },
        { "more_digits_than_a_number_holds", "99999999999999999999999", 32768 },
        { "in_range", "25000", 25000 },
        { "below_the_lowest", "50", 1000 },
    };
    CapturePane pane;
    pane.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QSpinBox* field = pane.maxHeight();
        // selectAll makes the typed digits replace the previous row's text.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, row.typed);
        EXPECT_EQ(field->text(), row.typed) << "every digit typed is kept";
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(Settings::intValue(SettingsKey::scrollMaxHeight), row.stored);
        // After Return the field shows the stored value with locale grouping, so a typed 5000000
        // reads as 32768 grouped.
        EXPECT_EQ(field->text(), QLocale().toString(row.stored));
    }
    EXPECT_EQ(pane.maxHeight()->toolTip(),
        QStringLiteral("From %1 to %2 pixels").arg(QLocale().toString(1000), QLocale().toString(32768)));
}

TEST_F(EditorPaneTest, TogglesAndColorFormat)
{
    EditorPane pane;
    // Check boxes are looked up by object names equal to their settings keys.
    const auto box = [&](const char* key) { return pane.findChild<QCheckBox*>(QString::fromLatin1(key)); };
    EXPECT_FALSE(box(SettingsKey::editorAlwaysOnTop)->isChecked());
    EXPECT_FALSE(box(SettingsKey::largerWindow)->isChecked());
    EXPECT_TRUE(box(SettingsKey::escCopies)->isChecked());
    EXPECT_FALSE(box(SettingsKey::escSaves)->isChecked());
    EXPECT_EQ(pane.colorFormatPicker()->currentText(), "HEX  #FF3B30");

    // Unchecking escCopies leaves escSaves false, and checking both then stores both true, so the
    // two toggles are independent.
    box(SettingsKey::escCopies)->click();
    EXPECT_FALSE(Settings::boolValue(SettingsKey::escCopies));
    EXPECT_FALSE(Settings::boolValue(SettingsKey::escSaves));
    box(SettingsKey::escCopies)->click();
    box(SettingsKey::escSaves)->click();
    EXPECT_TRUE(Settings::boolValue(SettingsKey::escCopies));
    EXPECT_TRUE(Settings::boolValue(SettingsKey::escSaves));

    // Each entry shows the same red sample written in its format.
    const QStringList entries { "HEX  #FF3B30", "RGB  rgb(255, 59, 48)", "HSL  hsl(3, 100%, 59%)",
        "SwiftUI  Color(red:green:blue:)" };
    for (int i = 0; i < entries.size(); ++i)
        EXPECT_EQ(pane.colorFormatPicker()->itemText(i), entries[i]);
    choose(pane.colorFormatPicker(), "SwiftUI  Color(red:green:blue:)");
    // The picker stores a short id, "swiftUI", not the label shown.
    EXPECT_EQ(Settings::stringValue(SettingsKey::colorFormat), "swiftUI");
}

TEST_F(EditorPaneTest, AnUnknownColorFormatShowsHexAndStaysStored)
{
    // "SwiftUI" differs in case from the stored id "swiftUI", so it is unknown: the picker shows
    // HEX and the stored text is left unchanged.
    Settings::setString(SettingsKey::colorFormat, "SwiftUI");
    EditorPane pane;
    EXPECT_EQ(pane.colorFormatPicker()->currentText(), "HEX  #FF3B30");
    EXPECT_EQ(Settings::stringValue(SettingsKey::colorFormat), "SwiftUI");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
