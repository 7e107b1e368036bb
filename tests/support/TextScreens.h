/*
 * Generates synthetic screenshots with Qt, each paired with the exact text drawn on it, so text
 * recognisers can be measured against a known truth. Each screen function paints onto a solid
 * ground through a Pen, which draws a line and appends it to the screen's expected text, so the
 * image and its truth stay in step. textScreens() collects the corpus, windowsScreen1080p composes
 * corpus screens onto a desktop, and textScreen1080p builds a seeded page of random words. toRgba
 * converts a picture into the recognisers' RgbaImage, and characterAccuracy scores a reading
 * against the truth by edit distance.
 */
#pragma once

#include "core/image/RgbaImage.h"
#include "platform/engines/TextRecognizer.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <cstring>
#include <random>
#include <vector>

namespace zorv::test {

// Why `recognizer` can't read (the null recogniser's reason, such as a missing text module), for a
// check that wants the engine.
inline std::string whyNotRead(TextRecognizer& recognizer)
{
    // An 8 x 8 blank is enough to probe the engine, because only success or failure matters here
    // and not the text read.
    const auto reading = recognizer.readText(RgbaImage::blank(8, 8));
    return reading ? std::string() : reading.error().reason;
}

// A generated screen and the text it shows, in reading order (lines and columns top-down, left to
// right; whitespace between words doesn't count).
struct TextScreen {
    const char* name;
    QImage image;
    QString text;
};

namespace textscreens {

// Holds references to a painter and a screen's text, so it must not outlive either of them.
struct Pen {
    QPainter& painter;
    QString& text;

    // The y argument is the text baseline, as in QPainter::drawText(int, int, QString), so the
    // glyphs rise above it.
    void write(int x, int baseline, const QString& line, int pixelSize, QColor ink, bool mono = false)
    {
        // The font and pen are set again on every call, so each line carries its own size, family
        // and ink, whatever was drawn before.
        QFont font(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(x, baseline, line);
        // A newline goes only between lines, so the truth never starts with a break and lists
        // lines in the order written.
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += line;
    }
};

// RGB32 has no alpha, so every screen starts as a flat, opaque colour.
inline QImage ground(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Smooth colour fields with grain, as a photograph shows.
inline void photo(QPainter& painter, QRect where, unsigned seed)
{
    QImage picture(where.size(), QImage::Format_RGB32);
    // Seeded, so the same seed paints the same picture and recognition results repeat from run to
    // run.
    std::mt19937 random(seed);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // random() % 41 gives 0..40, so the grain is noise in -20..20 added to all three
            // channels.
            const int grain = static_cast<int>(random() % 41) - 20;
            // Before grain, red rises from 90 at the left edge towards 210 at the right; at x =
            // width / 2 it is 90 + 60 = 150, and clamping keeps it within 0..255 after the grain
            // is added.
            const int r = std::clamp(90 + x * 120 / picture.width() + grain, 0, 255);
            const int g = std::clamp(140 + y * 80 / picture.height() - x * 40 / picture.width() + grain, 0, 255);
            const int b = std::clamp(60 + (x + y) * 100 / (picture.width() + picture.height()) + grain, 0, 255);
            picture.setPixel(x, y, qRgb(r, g, b));
        }
    painter.drawImage(where.topLeft(), picture);
}

inline TextScreen terminal()
{
    // The text starts empty; Pen fills it as the lines are drawn.
    TextScreen screen { "terminal", ground(1000, 460, QColor(30, 30, 34)), {} };
    QPainter painter(&screen.image);
    Pen pen { painter, screen.text };
    const char* const names[] = { "notes.txt", "build.log", "report.pdf", "photo-0412.jpg", "setup.sh", "Makefile",
        "README.md", "data.csv", "index.html", "style.css", "main.cpp", "archive.tar.gz", "todo.md", "config.json",
        "server.py", "deploy.yaml", "LICENSE", "changes.diff" };
    const QColor ink(204, 204, 204);
    pen.write(10, 22, QStringLiteral("anna@harbour:~/projects$ ls -l"), 14, ink, true);
    for (int i = 0; i < 18; ++i) {
        // Each arg fills the lowest remaining placeholder: the size is right-aligned to 6
        // characters, the day to 2, and the hour and minute are zero-padded. For i = 1 this gives
        // size 4241, day 8 and time 09:13.
        const QString line = QStringLiteral("-rw-r--r-- 1 anna staff %1 Dec %2 %3:%4 %5")
                                 .arg(1024 + i * 3217, 6)
                                 .arg(1 + (i * 7) % 28, 2)
                                 .arg((8 + i) % 24, 2, 10, QLatin1Char('0'))
                                 .arg((i * 13) % 60, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(names[i]));
        // Baselines fall every 22 pixels from 44, so the last of the 18 rows sits at 44 + 17 * 22
        // = 418, inside the 460-pixel height.
        pen.write(10, 44 + i * 22, line, 14, ink, true);
    }
    return screen;
}

inline TextScreen dialog()
{
    TextScreen screen { "dialog_with_buttons", ground(760, 300, QColor(246, 246, 248)), {} };
    QPainter painter(&screen.image);
    // Antialiasing smooths the rounded button corners and the text drawn after it.
    painter.setRenderHint(QPainter::Antialiasing);
    Pen pen { painter, screen.text };
    pen.write(30, 50, QStringLiteral("Save changes to the document?"), 20, QColor(20, 20, 20));
    pen.write(30, 90, QStringLiteral("Your changes will be lost if you close without saving."), 14, QColor(60, 60, 60));
    const struct {
        QRect box;
        QColor fill;
        QColor ink;
        const char* label;
    } buttons[] = {
        { { 30, 200, 200, 40 }, QColor(0, 102, 204), Qt::white, "Blue button label" },
        { { 270, 200, 200, 40 }, QColor(46, 160, 67), Qt::white, "Keep editing" },
        { { 510, 200, 200, 40 }, QColor(210, 50, 45), Qt::white, "Discard" },
    };
    // Labels are centred in their boxes by the painter directly, not through Pen, so they add
    // nothing to the text by themselves.
    for (const auto& button : buttons) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(button.fill);
        painter.drawRoundedRect(button.box, 6, 6);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(button.ink);
        painter.drawText(button.box, Qt::AlignCenter, QString::fromLatin1(button.label));
    }
    // The button labels are appended here by hand as one line in left-to-right order, so this
    // string must change whenever a label in the array changes.
    screen.text += QStringLiteral("\nBlue button label Keep editing Discard");
    return screen;
}

inline TextScreen lowContrastCaptions()
{
    TextScreen screen { "low_contrast_captions", ground(800, 260, Qt::white), {} };
    QPainter painter(&screen.image);
    Pen pen { painter, screen.text };
    pen.write(30, 50, QStringLiteral("Harbour photographs"), 24, QColor(10, 10, 10));
    // 0xAA grey on white gives a line with much less contrast than the near-black lines around it.
    pen.write(30, 100, QStringLiteral("Taken at dawn from the north pier, March 2026."), 15, QColor(0xAA, 0xAA, 0xAA));
    pen.write(30, 140, QStringLiteral("Boats return after the night shift."), 15, QColor(20, 20, 20));
    pen.write(30, 180, QStringLiteral("Light grey caption under the second picture"), 15, QColor(0xAA, 0xAA, 0xAA));
    pen.write(30, 220, QStringLiteral("Pale blue note on white"), 15, QColor(150, 180, 230));
    return screen;
}

inline TextScreen photoAndText()
{
    TextScreen screen { "photo_beside_text", ground(1000, 460, Qt::white), {} };
    QPainter painter(&screen.image);
    // The photo fills the left 460 pixels and adds no expected text; the lines start at x = 490,
    // to its right.
    photo(painter, QRect(0, 0, 460, 460), 11);
    Pen pen { painter, screen.text };
    const char* const lines[] = { "Build finished in 42 seconds", "12 tests passed, 0 failed", "Warnings: none",
        "Artifacts copied to the release folder", "Next run scheduled at 18:30", "Report sent to the team" };
    for (int i = 0; i < 6; ++i)
        pen.write(490, 40 + i * 30, QString::fromLatin1(lines[i]), 15, QColor(25, 25, 25));
    return screen;
}

inline TextScreen code()
{
    TextScreen screen { "code", ground(820, 330, QColor(253, 253, 250)), {} };
    QPainter painter(&screen.image);
    Pen pen { painter, screen.text };
    const char* const lines[] = { "int main(int argc, char** argv)", "{", "    if (argc < 2) {",
        "        std::cerr << \"usage: tool FILE\";", "        return 1;", "    }",
        "    const auto data = read(argv[1]);", "    return data.empty() ? 2 : 0;", "}" };
    const QColor inks[] = { QColor(0, 0, 160), QColor(40, 40, 40), QColor(120, 0, 120), QColor(160, 60, 0) };
    for (int i = 0; i < 9; ++i)
        pen.write(20, 30 + i * 34, QString::fromLatin1(lines[i]), 14, inks[i % 4], true);
    return screen;
}

inline TextScreen singleCharacter()
{
    TextScreen screen { "single_character", ground(200, 120, Qt::white), {} };
    QPainter painter(&screen.image);
    Pen pen { painter, screen.text };
    pen.write(90, 72, QStringLiteral("A"), 28, Qt::black);
    return screen;
}

inline TextScreen singleWordOnDark()
{
    TextScreen screen { "single_word_on_dark", ground(300, 90, QColor(45, 45, 60)), {} };
    QPainter painter(&screen.image);
    Pen pen { painter, screen.text };
    pen.write(40, 55, QStringLiteral("Continue"), 22, QColor(240, 240, 240));
    return screen;
}

} // namespace textscreens

// Every screen of the corpus.
inline std::vector<TextScreen> textScreens()
{
    using namespace textscreens;
    // The order here fixes the indices windowsScreen1080p takes: 0 is the terminal, 1 the dialog,
    // and so on up to 6, the single word.
    return { terminal(), dialog(), lowContrastCaptions(), photoAndText(), code(), singleCharacter(),
        singleWordOnDark() };
}

// The generated screens as windows on one 1920 x 1080 desktop: `windows` are the indices in
// textScreens() and where each goes. The text is the windows' lines, window after window.
inline TextScreen windowsScreen1080p(
    const char* name, QColor desktop, const std::vector<std::pair<std::size_t, QPoint>>& windows)
{
    // The whole corpus is regenerated on each call; screens.at throws std::out_of_range for any
    // index past 6.
    const std::vector<TextScreen> screens = textScreens();
    TextScreen out { name, textscreens::ground(1920, 1080, desktop), {} };
    QPainter painter(&out.image);
    for (const auto& [index, at] : windows) {
        // Windows are drawn in list order, so a later window paints over an earlier one where they
        // overlap.
        painter.drawImage(at, screens.at(index).image);
        if (!out.text.isEmpty())
            out.text += QLatin1Char('\n');
        out.text += screens.at(index).text;
    }
    return out;
}

// A dark terminal beside light windows, a photo beside its text, faint captions.
inline TextScreen terminalBesideWindows1080p()
{
    // Each point is a window's top-left corner; for example, the 760 x 300 dialog placed at (1050,
    // 20) reaches x 1810 and y 320.
    return windowsScreen1080p("terminal beside light windows", Qt::white,
        { { 0, { 0, 0 } }, { 1, { 1050, 20 } }, { 2, { 1050, 760 } }, { 3, { 0, 560 } }, { 4, { 1050, 380 } },
            { 5, { 1500, 900 } }, { 6, { 1600, 600 } } });
}

// Light windows on a dark desktop.
inline TextScreen windowsOnADarkDesktop1080p()
{
    return windowsScreen1080p("light windows on a dark desktop", QColor(40, 44, 52),
        { { 1, { 60, 60 } }, { 4, { 1000, 60 } }, { 2, { 60, 560 } }, { 3, { 880, 560 } } });
}

// A 1920 x 1080 screen of an editor or a mail window: two columns of 14-pixel lines under a title.
inline QImage textScreen1080p()
{
    // Together with the fixed seed of 7 below, this word pool makes the page identical on every
    // call.
    static const char* const kWords[] = { "invoice", "total", "amount", "due", "shipping", "address", "order", "number",
        "customer", "payment", "received", "balance", "42.50", "2026", "window", "capture", "screen", "text",
        "settings", "general", "export", "history", "recent", "file" };
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.fillRect(0, 0, 1920, 36, QColor(230, 230, 235));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(20, 24, QStringLiteral("Inbox \u2014 Invoices and receipts"));
    std::mt19937 random(7);
    for (int column = 0; column < 2; ++column)
        for (int y = 70; y < 1060; y += 22) {
            QString line;
            // Each line has 6 + (0..5), that is 6 to 11, words.
            const int words = 6 + static_cast<int>(random() % 6);
            for (int w = 0; w < words; ++w)
                line += QString::fromLatin1(kWords[random() % std::size(kWords)]) + QLatin1Char(' ');
            // trimmed drops the space left after the last word; this page keeps no truth text.
            painter.drawText(20 + column * 960, y, line.trimmed());
        }
    return image;
}

// The picture as straight-alpha RGBA, as the recognisers take it.
inline RgbaImage toRgba(const QImage& source)
{
    // RGBA8888 stores R, G, B, A bytes in that order in memory and is not premultiplied, which
    // gives the straight alpha described above.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    RgbaImage out = RgbaImage::blank(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.row(y), image.constScanLine(y), out.rowBytes());
    return out;
}

// How much of `truth` `read` got right: 1 - edit distance / length, at least 0; whitespace runs
// count as one space and the ends are trimmed.
inline double characterAccuracy(const QString& read, const QString& truth)
{
    // simplified collapses whitespace runs into one space and trims the ends, so a line break in
    // the truth matches a space in the reading.
    const QString a = read.simplified();
    const QString b = truth.simplified();
    // An empty truth scores 1 only when the reading is empty too; this also avoids dividing by
    // zero below.
    if (b.isEmpty())
        return a.isEmpty() ? 1 : 0;
    // This is Levenshtein distance kept in two rows: previous holds the distances from the first i
    // - 1 characters of a to each prefix of b.
    std::vector<int> previous(static_cast<std::size_t>(b.size()) + 1), current(previous.size());
    // Row zero: turning an empty prefix of a into j characters of b takes j insertions.
    for (std::size_t j = 0; j < previous.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitute = previous[static_cast<std::size_t>(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // Takes the cheapest of a substitution (free when the characters match), a deletion
            // from a and an insertion into a.
            current[static_cast<std::size_t>(j)] = std::min({ substitute, previous[static_cast<std::size_t>(j)] + 1,
                current[static_cast<std::size_t>(j - 1)] + 1 });
        }
        // After the swap, previous holds the row just finished, so once the loop ends
        // previous.back() is the full distance.
        std::swap(previous, current);
    }
    // A reading of "Contine" against "Continue" is one insertion away, giving 1 - 1/8 = 0.875; a
    // long wrong reading can push the distance past the length, which is why the result is held at
    // 0.
    return std::max(0.0, 1.0 - static_cast<double>(previous.back()) / static_cast<double>(b.size()));
}

} // namespace zorv::test
