#pragma once

#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundImage.h"
#include "core/background/BackgroundImageOptions.h"
#include "core/geometry/Geometry.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

namespace zorv {

class TilePictures;

// The card at the top of the backdrop picker: the chosen background with its name. A stored
// image or the desktop picture is shown whole, and a click or drag on it places the focus point
// (the part that stays in view when the image is cropped to fill). The image is rendered off the
// main thread. Main thread.
class BackgroundPreviewCard : public QWidget {
    Q_OBJECT
public:
    struct Fill {
        BackgroundFill fill;
        BackgroundImageOptions options;
        bool operator==(const Fill&) const = default;
    };
    struct Focus {
        BackgroundImage image;
        Point point; // 0…1 each, y from the top
        bool operator==(const Focus&) const = default;
    };
    struct Transparent {
        bool operator==(const Transparent&) const = default;
    };
    using Content = std::variant<Fill, Focus, Transparent>;

    explicit BackgroundPreviewCard(TilePictures& pictures, QWidget* parent = nullptr);

    void show(const Content& content, const QString& name);
    const Content& content() const { return content_; }
    const QString& name() const { return name_; }

    // Told after the user placed the focus point.
    std::function<void(Point)> onFocus;

    // Where the whole image is shown: the largest rectangle of its proportions centred in the
    // card, in whole points; the card itself when the image's size can't be read.
    QRect imageRect(const BackgroundImage& image);
    // The caption's pill for a text of that size.
    QRectF captionPill(QSizeF text) const;

    static constexpr int kHeight = 88;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void move(QPointF position);

    TilePictures& pictures_;
    Content content_ = Transparent {};
    QString name_;
    // The size of the last image asked about, read once per source file (the desktop picture's
    // file changes under the same image).
    struct SourceSize {
        BackgroundImage image;
        std::optional<QString> stamp;
        std::optional<QSize> size;
    };
    std::optional<SourceSize> sourceSize_;
};

} // namespace zorv
