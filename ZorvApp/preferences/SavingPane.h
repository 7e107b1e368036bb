#pragma once

#include "ZorvApp/preferences/PrefsPane.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <functional>
#include <optional>

namespace zorv {

// Where and how captures are saved: the folder, the file-name template with a preview of
// the next name, the format and quality, and the colour and 1× options.
class SavingPane : public PrefsPane {
    Q_OBJECT
public:
    explicit SavingPane(QWidget* parent = nullptr);
    ~SavingPane() override;

    // Runs the folder chooser; stores the chosen folder.
    void chooseFolder();
    // Trims the field, falls back to the default template when empty, stores it and shows
    // what is stored.
    void commitTemplate();
    void leaving() override { commitTemplate(); }

    // The folder chooser: the folder to start in, the chosen one or nothing. Tests replace it.
    std::function<std::optional<QString>(const QString& start)> folderDialog;

    QPushButton* folderButton() const { return folder_; }
    QLineEdit* templateField() const { return template_; }
    QLabel* preview() const { return preview_; }
    QComboBox* formatPicker() const { return format_; }
    QWidget* qualityRow() const { return qualityRow_; }
    QSlider* quality() const { return quality_; }
    QLabel* qualityText() const { return percent_; }

    // "90%" for a stored quality.
    static QString percentText(double stored);

private:
    void templateEdited(const QString& text);

    QPushButton* folder_ = nullptr;
    QLineEdit* template_ = nullptr;
    QLabel* preview_ = nullptr;
    QComboBox* format_ = nullptr;
    QWidget* qualityRow_ = nullptr;
    QSlider* quality_ = nullptr;
    QLabel* percent_ = nullptr;
};

} // namespace zorv
