/*
 * Builds the saving pane: screenshots folder, file-name template with a live preview, export
 * format, quality and high-density options. Most rows go through the model's bindings. The folder
 * button and the template field are wired by hand: they write the store themselves and then call
 * announce, so every bound control and reload callback, the preview included, reads the store
 * again. chooseFolder calls whatever function folderDialog holds at the moment of the click.
 */
#include "ZorvApp/preferences/SavingPane.h"

#include "ZorvApp/base/Dialogs.h"
#include "ZorvApp/base/Settings.h"
#include "core/capture/FilenameTemplate.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zorv {
namespace {

QString defaultTemplate()
{
    // The default is a string_view, so its size is passed explicitly instead of relying on a
    // terminating null.
    return QString::fromUtf8(
        FilenameTemplate::defaultTemplate.data(), static_cast<qsizetype>(FilenameTemplate::defaultTemplate.size()));
}

QString storedTemplate()
{
    return Settings::stringValue(SettingsKey::filenameTemplate).value_or(defaultTemplate());
}

// Spaces and tabs only: a line break is part of what the user typed.
QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // For example, "  shot {HH}\t" becomes "shot {HH}", and a template of only spaces becomes
    // empty.
    while (first < last && (text[first] == QLatin1Char(' ') || text[first] == QLatin1Char('\t')))
        ++first;
    while (last > first && (text[last - 1] == QLatin1Char(' ') || text[last - 1] == QLatin1Char('\t')))
        --last;
    return text.mid(first, last - first);
}

std::string_view formatRaw()
{
    return Settings::oneOf(SettingsKey::exportFormat, { "png", "jpeg", "heic" });
}

QString extension()
{
    const std::string_view raw = formatRaw();
    // Only jpeg gets a different extension: jpeg gives jpg, while png and heic stay as they are.
    return raw == "jpeg" ? QStringLiteral("jpg") : toQString(raw);
}

} // namespace

QString SavingPane::percentText(double stored)
{
    // Values of 0.1 and above are capped at 1 and rounded to a whole percent, so 0.855 shows 86%
    // and 1.7 shows 100%. Anything below 0.1, NaN included, shows 10%.
    const long n = stored >= 0.1 ? std::lround(std::min(stored, 1.0) * 100) : 10;
    return QString::number(n) + QLatin1Char('%');
}

SavingPane::SavingPane(QWidget* parent)
    : PrefsPane(parent)
{
    folderDialog = [this](const QString& start) -> std::optional<QString> {
        QFileDialog dialog(this, QStringLiteral("Screenshots folder"), start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        Dialogs::fitFilePanel(dialog, this);
        // A cancelled dialog, or one with no selection, returns nothing, and chooseFolder treats
        // that as no change.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };

    SettingsForm& f = form();
    f.addSection(QStringLiteral("Where"));
    folder_ = new QPushButton;
    folder_->setObjectName(QString::fromLatin1(SettingsKey::saveFolder));
    folder_->setAccessibleName(QStringLiteral("Screenshots folder"));
    folder_->setAutoDefault(false);
    folder_->setIconSize(QSize(16, 16));
    folder_->setMinimumWidth(120);
    connect(folder_, &QPushButton::clicked, this, &SavingPane::chooseFolder);
    f.addRow(QStringLiteral("Screenshots folder"), {}, folder_);
    model().onReload([this] {
        const QString path = Settings::stringValue(SettingsKey::saveFolder).value_or(QString());
        // The provider is built on the first reload and shared by every later pane.
        static const QFileIconProvider icons;
        QIcon icon = icons.icon(QFileInfo(path.isEmpty() ? QDir::homePath() : path));
        // Without an icon theme the provider may have nothing; the style always has a folder.
        if (icon.isNull() || icon.availableSizes().isEmpty())
            icon = style()->standardIcon(QStyle::SP_DirIcon);
        folder_->setIcon(icon);
        // The button shows only the last path component. cleanPath drops a trailing separator
        // first, so "/home/me/Shots/" shows "Shots", while the tooltip keeps the whole path.
        folder_->setText(QFileInfo(QDir::cleanPath(path)).fileName());
        folder_->setToolTip(path);
    });

    auto* nameBox = new QWidget;
    auto* nameColumn = new QVBoxLayout(nameBox);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    // The field is filled only here. Reloads read it for the preview but never set it, so a reload
    // cannot overwrite text that is being typed.
    template_ = new QLineEdit(storedTemplate());
    template_->setObjectName(QString::fromLatin1(SettingsKey::filenameTemplate));
    template_->setAccessibleName(QStringLiteral("File name"));
    template_->setFixedWidth(280);
    preview_ = SettingsForm::secondaryLabel({});
    preview_->setObjectName(QStringLiteral("filenamePreview"));
    preview_->setWordWrap(false);
    preview_->setAlignment(Qt::AlignRight);
    preview_->setMaximumWidth(280);
    nameColumn->addWidget(template_, 0, Qt::AlignRight);
    nameColumn->addWidget(preview_, 0, Qt::AlignRight);
    f.addRow(new RowLabel(QStringLiteral("File name"),
                 QStringLiteral("Braces hold date patterns, like {yyyy-MM-dd} or {HH.mm.ss}.")),
        nameBox);
    // textEdited fires only for user edits, so the setText in commitTemplate does not re-enter
    // templateEdited.
    connect(template_, &QLineEdit::textEdited, this, &SavingPane::templateEdited);
    connect(template_, &QLineEdit::returnPressed, this, &SavingPane::commitTemplate);
    model().onReload([this] {
        const QString typed = template_->text();
        // An empty field previews the default template, which is what Return would store.
        const std::string name = FilenameTemplate::render((typed.isEmpty() ? defaultTemplate() : typed).toStdString(),
            std::chrono::system_clock::now(), std::nullopt);
        const QString shown = QString::fromStdString(name) + QLatin1Char('.') + extension();
        // The preview is elided in the middle at 280 px, the field's width, so both the start and
        // the extension stay visible. The tooltip and accessible name keep the full text.
        preview_->setText(preview_->fontMetrics().elidedText(shown, Qt::ElideMiddle, 280));
        preview_->setToolTip(shown);
        preview_->setAccessibleName(shown);
    });

    f.addSection(QStringLiteral("Format"));
    format_ = new QComboBox;
    format_->setObjectName(QString::fromLatin1(SettingsKey::exportFormat));
    format_->addItem(QStringLiteral("PNG (lossless)"), QStringLiteral("png"));
    format_->addItem(QStringLiteral("JPEG"), QStringLiteral("jpeg"));
    format_->addItem(QStringLiteral("HEIC"), QStringLiteral("heic"));
    f.addRow(QStringLiteral("File format"), {}, format_);
    model().bindCombo(
        format_, [] { return QVariant(toQString(formatRaw())); },
        [](const QVariant& raw) { Settings::setString(SettingsKey::exportFormat, raw.toString()); });

    quality_ = new QSlider(Qt::Horizontal);
    quality_->setObjectName(QString::fromLatin1(SettingsKey::exportQuality));
    quality_->setAccessibleName(QStringLiteral("Quality"));
    // Thousandths, so the slider moves smoothly over 0.3 … 1.
    quality_->setRange(300, 1000);
    quality_->setFixedWidth(160);
    percent_ = new QLabel;
    percent_->setObjectName(QStringLiteral("qualityPercent"));
    percent_->setFixedWidth(40);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = percent_->font();
    digits.setFamily(QStringLiteral("monospace"));
    digits.setStyleHint(QFont::Monospace);
    percent_->setFont(digits);
    qualityRow_ = f.addRow(new RowLabel(QStringLiteral("Quality"), QStringLiteral("For JPEG and HEIC.")),
        SettingsForm::line({ quality_, percent_ }, 8));
    model().bindSlider(
        quality_,
        [] {
            // Stored qualities are clamped to 0.1 … 1 and scaled to thousandths, so 0.85 becomes
            // 850.
            return static_cast<int>(
                std::lround(std::clamp(Settings::doubleValue(SettingsKey::exportQuality), 0.1, 1.0) * 1000));
        },
        [](int thousandths) {
            Settings::setDouble(SettingsKey::exportQuality, std::clamp(thousandths / 1000.0, 0.1, 1.0));
        });
    model().onReload([this] {
        percent_->setText(percentText(Settings::doubleValue(SettingsKey::exportQuality)));
        // PNG is lossless, so the quality row is greyed for it but keeps its stored value.
        qualityRow_->setEnabled(formatRaw() != "png");
    });

    addToggle(QStringLiteral("Convert to sRGB"),
        QStringLiteral("Safest for the web. Off keeps your display's color profile, often wide color."),
        SettingsKey::convertToSRGB);

    f.addSection(QStringLiteral("High-density"));
    addToggle(QStringLiteral("Downscale to 1×"),
        QStringLiteral("Copies and saves captures at the size you see on screen."), SettingsKey::downscaleTo1x);
    addToggle(QStringLiteral("Also save a 1× copy"), QStringLiteral("Saved next to the full-size image as name@1x."),
        SettingsKey::alsoSave1x);
    f.addFooter(QStringLiteral("The clipboard always gets a full-quality PNG."));
}

SavingPane::~SavingPane() = default;

void SavingPane::templateEdited(const QString& text)
{
    const QString trimmed = trimmedSpacesAndTabs(text);
    // While typing, an empty or blank field leaves the stored template unchanged. announce still
    // runs, so the preview shows the default.
    if (!trimmed.isEmpty())
        Settings::setString(SettingsKey::filenameTemplate, trimmed);
    model().announce();
}

void SavingPane::commitTemplate()
{
    QString value = trimmedSpacesAndTabs(template_->text());
    if (value.isEmpty())
        value = defaultTemplate();
    Settings::setString(SettingsKey::filenameTemplate, value);
    template_->setText(storedTemplate());
    model().announce();
}

void SavingPane::chooseFolder()
{
    const QString start = Settings::stringValue(SettingsKey::saveFolder).value_or(QString());
    // If no dialog function is set, or the dialog is cancelled or returns an empty choice, nothing
    // is written and nothing is announced.
    const std::optional<QString> chosen = folderDialog ? folderDialog(start) : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return;
    Settings::setString(SettingsKey::saveFolder, *chosen);
    model().announce();
}

} // namespace zorv
