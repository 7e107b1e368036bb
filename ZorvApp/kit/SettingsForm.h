#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QString>

#include <initializer_list>

class QVBoxLayout;

namespace zorv {

// A title with an optional secondary explanation under it: the label of a settings row.
class RowLabel : public QWidget {
    Q_OBJECT
public:
    RowLabel(const QString& title, const QString& detail = {}, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    // Null without a detail.
    QLabel* detail() const { return detail_; }

private:
    QLabel* title_;
    QLabel* detail_ = nullptr;
};

// A settings page: a scrolling column of grouped sections, each under an optional header and
// over an optional footer, holding rows of a label on the left and its control on the right.
class SettingsForm : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // Starts a section; later rows go into it. An empty header shows none.
    QWidget* addSection(const QString& header = {});
    // Text under the current section, in the small secondary style.
    QLabel* addFooter(const QString& text);
    // Any widget under the current section (a footer with more than text).
    void addFooterWidget(QWidget* widget);

    // A row of a label and a control. The returned row holds both, so disabling it greys the
    // label with the control. `label` is taken over.
    QWidget* addRow(QWidget* label, QWidget* control);
    QWidget* addRow(const QString& title, const QString& detail, QWidget* control);
    // A widget across the whole width of the current section.
    void addWide(QWidget* widget);

    // The widgets side by side, centred vertically: a row's compound control.
    static QWidget* line(std::initializer_list<QWidget*> widgets, int spacing);
    // A small secondary text, word-wrapped.
    static QLabel* secondaryLabel(const QString& text, int pointSizeDelta = -1);

private:
    QVBoxLayout* column_;
    QWidget* section_ = nullptr;
    QVBoxLayout* sectionRows_ = nullptr;
};

} // namespace zorv
