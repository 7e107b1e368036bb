#pragma once

#include <QWidget>

namespace zorv {

// The fixed-width container at the right edge of an editor window, behind a one-point separator,
// showing one swappable content view (the Edit or Present inspector, or the recording editor's).
class SidebarPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    // The inspectors' column: the panel less a 16-point inset on either side.
    static constexpr int kColumnWidth = kWidth - 2 * 16;

    explicit SidebarPanel(QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Replaces the shown view; the old one stays a hidden child (it is shown again by setting it
    // again), so nothing is lost or leaked when the editor switches modes. The same view again
    // changes nothing.
    void setContent(QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_ = nullptr;
    QWidget* separator_;
};

} // namespace zorv
