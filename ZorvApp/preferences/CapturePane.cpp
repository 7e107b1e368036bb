/*
 * Builds the capture preferences page: the window-capture background, hiding desktop icons, and
 * the limits of scrolling capture. Each control is bound to the pane's model with a reader, which
 * turns the stored setting into what the control shows, and a writer, which stores the user's
 * choice, with ranges clamped on both sides. The colour row is shown only while the solid
 * background is chosen and is refreshed on each model reload. The colour well opens a dialog and
 * stores the pick as a 0xRRGGBB integer. A spin box subclass accepts over-long numbers and clamps
 * them instead of refusing the extra digits.
 */
#include "ZorvApp/preferences/CapturePane.h"

#include "ZorvApp/base/Settings.h"
#include "core/capture/ScrollCaptureLoop.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace zorv {
namespace {

// Stored names in radio-button order: id 0 is transparent, 1 solid, 2 trimShadow.
constexpr std::string_view kBackgrounds[] = { "transparent", "solid", "trimShadow" };

int backgroundIndex()
{
    const std::string_view raw
        = Settings::oneOf(SettingsKey::windowBackground, { "transparent", "solid", "trimShadow" });
    // The position of the stored name in kBackgrounds is the id of the radio button to check.
    return static_cast<int>(
        std::find(std::begin(kBackgrounds), std::end(kBackgrounds), raw) - std::begin(kBackgrounds));
}

QColor solidColor()
{
    const std::int64_t v = Settings::intValue(SettingsKey::windowSolidHex);
    // Unpacks the stored integer as 0xRRGGBB: 0x3366CC gives red 51, green 102, blue 204.
    return QColor(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
}

// A number field that takes any whole number typed and, once it is entered, shows it clamped to
// its range, instead of refusing the digits that would pass the highest: a typed 5000000 turns
// into the highest value in view, where refused digits left a silent 5000.
class ClampingSpinBox : public QSpinBox {
protected:
    QValidator::State validate(QString& input, int& pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        // Input the base spin box rejects but that reads as a whole number, such as one past the
        // maximum, is accepted, so the digits stay and valueFromText clamps them.
        return state == QValidator::Invalid && wholeNumber(input) ? QValidator::Acceptable : state;
    }
    int valueFromText(const QString& text) const override
    {
        const std::optional<QString> digits = wholeNumber(text);
        if (!digits)
            return QSpinBox::valueFromText(text);
        bool ok = false;
        const qlonglong value = digits->toLongLong(&ok);
        if (!ok) // more digits than any number holds
            return digits->startsWith(u'-') ? minimum() : maximum();
        // Within range of a long long, the value is clamped: with a range of 0 to the highest, -3
        // becomes 0 and a number above the highest becomes the highest.
        return static_cast<int>(std::clamp<qlonglong>(value, minimum(), maximum()));
    }

private:
    // The digits of a whole number written with or without the locale's grouping.
    std::optional<QString> wholeNumber(const QString& text) const
    {
        // Group separators are dropped wherever they stand, so in an English locale both "1,234"
        // and "12,34" give 1234.
        QString digits = text.trimmed().remove(locale().groupSeparator());
        const bool negative = digits.startsWith(locale().negativeSign());
        if (negative)
            digits.remove(0, locale().negativeSign().size());
        // An empty remainder, or any character that isn't a digit (a decimal point, a sign in the
        // middle), means it isn't a whole number, and the base spin box handles the text.
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            return std::nullopt;
        // The sign is rewritten as an ASCII minus so toLongLong reads it, whatever sign the locale
        // uses.
        return negative ? QStringLiteral("-") + digits : digits;
    }
};

} // namespace

std::uint32_t CapturePane::hex(const QColor& colour)
{
    // An invalid colour is stored as mid grey, 0x808080; any other colour is converted to RGB
    // first.
    QColor srgb = colour.isValid() ? colour.toRgb() : QColor(128, 128, 128);
    const auto byte = [](float component) -> std::uint32_t {
        // Components at or below 0, and NaN, give 0.
        if (!(component > 0))
            return 0;
        // Rounds to the nearest byte: 0.5 × 255 = 127.5 becomes 128.
        return static_cast<std::uint32_t>(std::lround(std::min(component, 1.0F) * 255.0F));
    };
    // Red 1, green 0.5 and blue 0 pack to 0xFF8000.
    return byte(srgb.redF()) << 16 | byte(srgb.greenF()) << 8 | byte(srgb.blueF());
}

CapturePane::CapturePane(QWidget* parent)
    : PrefsPane(parent)
{
    SettingsForm& f = form();
    f.addSection(QStringLiteral("Window captures"));
    auto* choices = new QWidget;
    auto* column = new QVBoxLayout(choices);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    background_ = new QButtonGroup(this);
    const QString titles[] = { QStringLiteral("Transparent, with shadow"), QStringLiteral("Solid color, with shadow"),
        QStringLiteral("No shadow, trimmed tight") };
    // The button ids 0 to 2 match the order of kBackgrounds, which both the reader and the writer
    // index.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(titles[i]);
        background_->addButton(radio, i);
        column->addWidget(radio);
    }
    f.addRow(new RowLabel(
                 QStringLiteral("Background"), QStringLiteral("What fills the space around a window you capture.")),
         choices)
        ->setObjectName(QStringLiteral("windowBackgroundRow"));
    // The writer clamps the id to 0..2 before indexing, so the array is never read out of bounds.
    model().bindButtons(background_, backgroundIndex, [](int index) {
        const std::string_view raw = kBackgrounds[std::clamp(index, 0, 2)];
        Settings::setString(SettingsKey::windowBackground, toQString(raw));
    });

    well_ = new QPushButton;
    well_->setObjectName(QStringLiteral("windowSolidHex"));
    well_->setFixedSize(44, 24);
    well_->setToolTip(QStringLiteral("Background color"));
    connect(well_, &QPushButton::clicked, this, &CapturePane::pickColor);
    colorRow_ = f.addRow(QStringLiteral("Background color"), {}, well_);
    // On each reload the colour row is shown only for the solid choice (id 1), and the well's fill
    // and accessible description take the stored colour's #rrggbb name.
    model().onReload([this] {
        colorRow_->setVisible(backgroundIndex() == 1);
        const QColor colour = solidColor();
        well_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid palette(mid); "
                                            "border-radius: 4px; }")
                                 .arg(colour.name()));
        well_->setAccessibleDescription(colour.name());
    });

    f.addSection(QStringLiteral("Clean screen"));
    addToggle(QStringLiteral("Hide desktop icons"),
        QStringLiteral("Screen and area captures show your wallpaper without the files on your desktop. The "
                       "pointer is never captured."),
        SettingsKey::hideDesktopIcons);

    f.addSection(QStringLiteral("Scrolling capture"));
    maxHeight_ = new ClampingSpinBox;
    maxHeight_->setObjectName(QString::fromLatin1(SettingsKey::scrollMaxHeight));
    maxHeight_->setAccessibleName(QStringLiteral("Maximum height"));
    // Numbers past what a capture can reach are lowered to the highest on entry, smaller ones
    // raised to the lowest; the tooltip names both.
    maxHeight_->setRange(0, ScrollCaptureSettings::kHighestMaxHeight);
    maxHeight_->setToolTip(QStringLiteral("From %1 to %2 pixels")
                               .arg(QLocale().toString(ScrollCaptureSettings::kLowestMaxHeight),
                                   QLocale().toString(ScrollCaptureSettings::kHighestMaxHeight)));
    maxHeight_->setGroupSeparatorShown(true);
    maxHeight_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    maxHeight_->setAlignment(Qt::AlignRight);
    maxHeight_->setFixedWidth(90);
    f.addRow(new RowLabel(QStringLiteral("Maximum height"), QStringLiteral("Very long pages stop here.")),
        SettingsForm::line({ maxHeight_, SettingsForm::secondaryLabel(QStringLiteral("px"), 0) }, 6));
    const auto inRange = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(
            v, ScrollCaptureSettings::kLowestMaxHeight, ScrollCaptureSettings::kHighestMaxHeight));
    };
    // Both the reader and the writer pass through inRange, so a stored value outside the limits is
    // shown clamped, and a number under the lowest is raised when stored.
    model().bindNumber(
        maxHeight_, [inRange] { return inRange(Settings::intValue(SettingsKey::scrollMaxHeight)); },
        [inRange](int value) { Settings::setInt(SettingsKey::scrollMaxHeight, inRange(value)); });

    speed_ = new QSlider(Qt::Horizontal);
    speed_->setObjectName(QString::fromLatin1(SettingsKey::scrollSpeed));
    speed_->setAccessibleName(QStringLiteral("Scroll speed"));
    // Five notches, with a page step of 1, so a click on the groove moves one notch.
    speed_->setRange(1, 5);
    speed_->setPageStep(1);
    speed_->setTickPosition(QSlider::TicksBelow);
    speed_->setTickInterval(1);
    speed_->setFixedWidth(150);
    f.addRow(new RowLabel(QStringLiteral("Scroll speed"),
                 QStringLiteral("Slower is more reliable on pages with animations or lazy loading.")),
        SettingsForm::line({ SettingsForm::secondaryLabel(QStringLiteral("Slow")), speed_,
                               SettingsForm::secondaryLabel(QStringLiteral("Fast")) },
            6));
    // The speed is read clamped to 1..5 and written clamped the same way.
    model().bindSlider(
        speed_, [] { return static_cast<int>(Settings::clampedInt(SettingsKey::scrollSpeed, 1, 5)); },
        [](int value) { Settings::setInt(SettingsKey::scrollSpeed, std::clamp(value, 1, 5)); });
}

void CapturePane::chooseColor(const QColor& colour)
{
    // Stored packed through hex, in the same 0xRRGGBB layout that solidColor unpacks.
    Settings::setInt(SettingsKey::windowSolidHex, hex(colour));
    model().announce();
}

void CapturePane::pickColor()
{
    // The dialog opens on the stored colour; a cancelled dialog returns an invalid colour, and
    // then nothing is stored.
    const QColor chosen = QColorDialog::getColor(solidColor(), this, QStringLiteral("Background color"));
    if (chosen.isValid())
        chooseColor(chosen);
}

} // namespace zorv
