#pragma once

#include <QImage>
#include <optional>
#include <string>

namespace zorv {

// A captured bitmap with its pixels per point and, once stored, its history id.
struct Capture {
    QImage image;
    double scale = 1;
    std::optional<std::string> historyID;
};

} // namespace zorv
