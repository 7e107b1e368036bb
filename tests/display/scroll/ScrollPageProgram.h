#pragma once

#include "core/image/RgbaImage.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace zorv::test {

// The page program's layout (see programs/ScrollPage.cpp).
constexpr int kPageHeader = 48;
constexpr int kPageFooter = 32;
constexpr int kPageCodeBits = 20;
constexpr int kPageCodeCell = 4;
constexpr int kPageCodeRight = 8;

// The page row a captured pixel row shows, read from the page's code column; -1 when the row
// carries no clean code.
inline int pageRow(const RgbaImage& image, int y)
{
    const int left = image.width - kPageCodeRight - kPageCodeBits * kPageCodeCell;
    int value = 0;
    for (int b = 0; b < kPageCodeBits; ++b) {
        const std::uint8_t* px = image.row(y) + (left + b * kPageCodeCell + kPageCodeCell / 2) * 4;
        const bool white = px[0] > 200 && px[1] > 200 && px[2] > 200;
        const bool black = px[0] < 55 && px[1] < 55 && px[2] < 55;
        if (!white && !black)
            return -1;
        value = value * 2 + (white ? 1 : 0);
    }
    return value;
}

// The page program, running while the object lives.
class ScrollPageProgram {
public:
    explicit ScrollPageProgram(const QStringList& arguments)
    {
        process_.start(QStringLiteral(ZORV_SCROLL_PAGE), arguments);
    }
    ~ScrollPageProgram()
    {
        process_.kill();
        process_.waitForFinished(kPatience);
    }

    // The header, page and footer on screen, once the program has shown them.
    std::optional<PixelRect> region()
    {
        if (!process_.waitForStarted(kPatience))
            return std::nullopt;
        QByteArray out;
        while (!out.contains('\n') && process_.waitForReadyRead(kPatience))
            out += process_.readAllStandardOutput();
        const QList<QByteArray> words = out.trimmed().split(' ');
        if (words.size() != 5 || words[0] != "region")
            return std::nullopt;
        return PixelRect { words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt() };
    }

private:
    QProcess process_;
};

} // namespace zorv::test
