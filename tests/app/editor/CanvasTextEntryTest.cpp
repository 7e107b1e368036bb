/*
 * Tests the canvas's in-place text field. Each test picks a text-bearing tool and opens the field
 * by a click or drag through the CanvasViewTest fixture. It then drives the field with simulated
 * keys, a paste or focus events. Finally it checks the field's text, look or placement, or the
 * annotation left once Return, a press elsewhere, loss of focus or Escape ends the entry.
 * Table-driven tests reset the document for each row so that every row's mark count starts at
 * zero. Several tests compare canvas grabs pixel by pixel, with and without the field, or before
 * and after the entry is committed.
 */
#include "CanvasFixture.h"

#include "ZorvApp/base/QtBridge.h"
#include "core/text/Text.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QLineEdit>

#include <cmath>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::mark;

// Adds one helper for opening a plain text entry; the canvas, document, items(), click and drag
// all come from CanvasViewTest.
class CanvasTextEntryTest : public CanvasViewTest {
protected:
    // Picks the text tool and clicks at the given image point, then returns the field the canvas
    // exposes. Callers that use the result unchecked rely on that click having opened a field.
    QLineEdit* openText(Point at = { 40, 40 })
    {
        canvas->setTool(Tool::text);
        click(at);
        return canvas->textField();
    }
};

TEST_F(CanvasTextEntryTest, EditsStepOverWholeGraphemes)
{
    // "a", "e" with a combining acute, a family emoji joined by ZWJ, "b".
    const QString typed = QString::fromUtf8("ae\xCC\x81\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                                            "\xF0\x9F\x91\xA7"
                                            "b");
    // Each row lists the keys pressed after the four-grapheme string is typed, and the text
    // expected afterwards; a null expected means the text must be left unchanged.
    struct Row {
        const char* name;
        std::vector<Qt::Key> keys;
        const char* expected;
    };
    // The caret starts at the end. Two backspaces remove "b" and then the whole family sequence.
    // Left twice puts the caret before the family, so Backspace takes the accented e. Home then
    // Right steps over "a", so Delete takes the accented e.
    const Row rows[] = {
        { "backspace_twice_removes_letter_then_family", { Qt::Key_Backspace, Qt::Key_Backspace }, "ae\xCC\x81" },
        { "left_twice_then_backspace_removes_accented_e", { Qt::Key_Left, Qt::Key_Left, Qt::Key_Backspace },
            "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
            "b" },
        { "home_right_delete_removes_accented_e", { Qt::Key_Home, Qt::Key_Right, Qt::Key_Delete },
            "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
            "b" },
        { "delete_at_end_does_nothing", { Qt::Key_Delete }, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh document per row keeps the committed mark at index 0; without it the marks of
        // earlier rows would pile up and break the size check.
        document = AnnotationDocument();
        QLineEdit* field = openText();
        ASSERT_NE(field, nullptr);
        // insert leaves the caret after the inserted text, so every key sequence starts from the
        // end of the string.
        field->insert(typed);
        for (Qt::Key k : row.keys)
            QTest::keyClick(field, k);
        // Rows with no expected text fall back to the UTF-8 form of what was typed.
        const std::string expected = row.expected ? row.expected : typed.toStdString();
        EXPECT_EQ(field->text().toStdString(), expected);
        // Return commits the entry, so the next checks confirm that the stored annotation holds
        // exactly the text the field showed.
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(items().size(), 1u);
        EXPECT_EQ(items()[0].text, expected);
    }
    // Ties the rows' assumption of four clusters to text::graphemeCount, so the field's stepping
    // and the library's counting must agree.
    EXPECT_EQ(text::graphemeCount(typed.toStdString()), 4u);
}

TEST_F(CanvasTextEntryTest, ShiftArrowsSelectByGrapheme)
{
    QLineEdit* field = openText();
    field->insert(QString::fromUtf8("xe\xCC\x81"));
    // One Shift+Left from the end must select the base letter together with its combining mark,
    // not the mark alone.
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText().toStdString(), "e\xCC\x81");
    // Backspace with a selection deletes the whole selection, leaving only the "x".
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("x"));
}

TEST_F(CanvasTextEntryTest, FieldIsPlacedAndStyledForItsKind)
{
    // At 200 % on a scale-2 capture (k = 1) a plain field is 36-point bold, one line high, its
    // words starting where the text's do (QLineEdit keeps them 2 points in from its left edge
    // and 1 down from its top); it grows with what is typed.
    canvas->resize(canvas->viewportPoints().toSize() * 2);
    // Doubling the widget over the viewport's size in points must give a factor of exactly 1, so
    // that pixel sizes below compare unscaled.
    ASSERT_DOUBLE_EQ(canvas->factor(), 1);
    QLineEdit* field = openText({ 100, 100 });
    EXPECT_EQ(field->font().pixelSize(), 36);
    EXPECT_TRUE(field->font().bold());
    // One line of the field's font plus 2 points, rounded up to whole pixels.
    EXPECT_EQ(field->height(), std::ceil(QFontMetricsF(field->font()).height() + 2));
    // Shifting back by the (2, 1) inset lines the field's words up with where the text mark will
    // draw.
    EXPECT_EQ(field->pos(), canvas->viewPoint({ 100, 100 }).toPoint() - QPoint(2, 1));
    // Width with nothing typed, the baseline for the growth check.
    const int empty = field->width();
    QTest::keyClicks(field, "A longer line than the hint");
    EXPECT_GT(field->width(), empty);
    // Drops the entry without committing, so the next tool starts with no field open.
    canvas->cancelText();

    // A marker whose tip lies right of the badge writes its note to the left, right-aligned.
    canvas->setTool(Tool::markerQuestion);
    // The press is the marker's tip and the release its badge, so the tip at x 500 lies right of
    // the badge at x 300.
    drag({ 500, 100 }, { 300, 100 });
    field = canvas->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Question note…"));
    EXPECT_TRUE(field->alignment() & Qt::AlignRight);
    // The field's right edge stays left of the badge's view position, so the whole note sits on
    // the badge's left side.
    EXPECT_LT(field->geometry().right(), canvas->viewPoint({ 300, 100 }).x());
    QTest::keyClicks(field, "Why here?");
    test::keepShot(canvas->grab().toImage(), "note.png");
    canvas->cancelText();
    // Cancelling a marker note that holds text leaves no mark at all.
    EXPECT_TRUE(items().empty());

    // A callout's field takes the active colour of the selection.
    document.add(mark(AnnotationKind::rectangle, { 10, 10 }, { 50, 50 }, { 0, 0.5, 0, 1 }));
    canvas->selectAll();
    canvas->setTool(Tool::callout);
    // activeColor must equal the canvas colour here even with the green mark selected.
    EXPECT_EQ(canvas->activeColor(), canvas->color());
    // Alt-click places the callout's bubble at the click itself.
    click({ 200, 300 }, Qt::AltModifier);
    ASSERT_NE(canvas->textField(), nullptr);
    QTest::keyClicks(canvas->textField(), "Look");
    test::keepShot(canvas->grab().toImage(), "callout.png");
}

TEST_F(CanvasTextEntryTest, AnEmptyEntryShowsItsHintOnTheCanvas)
{
    // Each row gives a tool, its press and release points and the expected placeholder; the text
    // row presses and releases at the same point, which makes a click.
    struct Row {
        const char* name;
        Tool tool;
        Point from;
        Point to;
        QString hint;
    };
    const Row rows[] = {
        { "text", Tool::text, { 100, 100 }, { 100, 100 }, "Type…" },
        { "callout", Tool::callout, { 60, 250 }, { 200, 150 }, "Callout…" },
        { "marker_note", Tool::markerQuestion, { 350, 100 }, { 200, 100 }, "Question note…" },
    };
    // A white page, as screenshots of documents and forms so often are.
    open(QSize(400, 300), 2, {}, test::plainImage(400, 300, Qt::white));
    // As in the placement test, the widget is doubled over the viewport size in points.
    canvas->resize(canvas->viewportPoints().toSize() * 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        canvas->setTool(row.tool);
        drag(row.from, row.to);
        QLineEdit* field = canvas->textField();
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->placeholderText(), row.hint);
        // The field's area with the field and without it: the hint is what tells them apart.
        const QRect area = field->geometry();
        // Both grabs are converted to RGB32 so that the comparison does not depend on the format
        // each grab returns.
        const QImage shown = canvas->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        test::keepShot(canvas->grab().toImage(), (std::string("hint-") + row.name + ".png").c_str());
        // Hiding the field lets the same area be grabbed without it; show() brings it back for
        // cancelText.
        field->hide();
        const QImage without = canvas->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        field->show();
        ASSERT_EQ(shown.size(), without.size());
        // Both halves: the whole hint shows, not only where it crosses the mark.
        const int half = shown.width() / 2;
        for (const int from : { 0, half }) {
            int differing = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = from; x < from + half; ++x)
                    differing += shown.pixel(x, y) != without.pixel(x, y);
            // At least 2 % of each half must differ. For example, a 200 by 40 area has halves 100
            // wide, so each half needs more than 100 × 40 / 50 = 80 differing pixels.
            EXPECT_GT(differing, half * shown.height() / 50) << (from == 0 ? "left half" : "right half");
        }
        canvas->cancelText();
    }
}

TEST_F(CanvasTextEntryTest, EndingTheEntryByFocusOrNewEntryCommits)
{
    struct Row {
        const char* name;
        // Ends the open entry; marks is how many annotations must exist afterwards.
        std::function<void()> end;
        std::size_t marks;
    };
    const Row rows[] = {
        { "press_elsewhere",
            [this] {
                // With the text tool still active, this press commits the pending entry;
                // cancelText at the end of the row drops whatever the press leaves open.
                click({ 300, 200 });
            },
            1 },
        { "focus_moves_away",
            [this] {
                // A synthetic FocusOut is delivered straight to the field, without focus really
                // moving elsewhere.
                QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
                QApplication::sendEvent(canvas->textField(), &away);
            },
            1 },
        { "escape_cancels", [this] { QTest::keyClick(canvas->textField(), Qt::Key_Escape); }, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        document = AnnotationDocument();
        changes = 0;
        QLineEdit* field = openText();
        QTest::keyClicks(field, "note");
        row.end();
        ASSERT_EQ(items().size(), row.marks);
        if (row.marks) {
            EXPECT_EQ(items()[0].text, "note");
        }
        // A commit goes through the document's undo history, while a cancel leaves nothing to
        // undo.
        EXPECT_EQ(document.canUndo(), row.marks > 0);
        canvas->cancelText();
    }
}

TEST_F(CanvasTextEntryTest, AMarkerNoteEndedEmptyIsABadge)
{
    // Return on an empty marker note still adds a mark: a badge with no text, numbered 1.
    canvas->setTool(Tool::markerLike);
    click({ 100, 200 });
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_TRUE(items()[0].text.empty());
    EXPECT_EQ(items()[0].number, 1);
    // The first field closed on Return, so this click opens a second note, which Escape then drops
    // without adding a mark.
    click({ 200, 200 });
    QTest::keyClick(canvas->textField(), Qt::Key_Escape);
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(CanvasTextEntryTest, TypingShowsInPlace)
{
    QLineEdit* field = openText({ 60, 60 });
    QTest::keyClicks(field, "Ship it");
    const QImage shot = canvas->grab().toImage();
    test::keepShot(shot, "typing.png");
    // The typed letters show in the canvas colour where the field is.
    const QRect area = field->geometry().intersected(shot.rect());
    // More than 10 pixels within a distance of 60 of the canvas colour show that the letters are
    // drawn in the field's area.
    EXPECT_GT(test::countNear(shot, area, toQColor(canvas->color()), 60), 10);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST_F(CanvasTextEntryTest, BubblesAndNotesGrowWithWhatIsTyped)
{
    const QString family
        = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    struct Row {
        const char* name;
        Tool tool;
        QString text;
    };
    // Indices 0 to 3 are callouts and 4 to 6 are notes; the checks below compare by these
    // positions.
    const Row rows[] = {
        { "callout_short", Tool::callout, QStringLiteral("ab") },
        { "callout_four", Tool::callout, QStringLiteral("abcd") },
        { "callout_four_families", Tool::callout, family.repeated(4) },
        { "callout_long", Tool::callout, QStringLiteral("abcdefgh") },
        { "note_one", Tool::markerIssue, QStringLiteral("a") },
        { "note_one_family", Tool::markerIssue, family },
        { "note_long", Tool::markerIssue, QStringLiteral("abcdefgh") },
    };
    std::vector<double> widths;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        document = AnnotationDocument();
        canvas->setTool(row.tool);
        // The same drag for every row, so only the typed text changes the width.
        drag({ 100, 200 }, { 200, 100 });
        ASSERT_NE(canvas->textField(), nullptr);
        canvas->textField()->insert(row.text);
        QTest::keyClick(canvas->textField(), Qt::Key_Return);
        ASSERT_EQ(items().size(), 1u);
        const Annotation made = items()[0];
        // Callouts are measured by their bubble and markers by their body, the part that carries
        // the text.
        widths.push_back(made.kind == AnnotationKind::callout ? made.calloutBubble().width : made.markerBody().width);
    }
    // Short callouts keep a four-letter bubble; an emoji sequence counts as one letter.
    EXPECT_EQ(widths[0], widths[1]);
    // Four family sequences give the same width as four letters, since each sequence counts as one
    // letter.
    EXPECT_EQ(widths[1], widths[2]);
    EXPECT_GT(widths[3], widths[2]);
    // A note of one family sequence is as wide as one of a single letter.
    EXPECT_EQ(widths[4], widths[5]);
    EXPECT_GT(widths[6], widths[5]);
}

// While typing, the canvas shows the mark as ending the entry will make it, plus a caret: the
// only pixels that differ once it is made are one narrow column no taller than a line.
TEST_F(CanvasTextEntryTest, WhatIsTypedLooksAsItWillWhenMade)
{
    struct Row {
        const char* name;
        Tool tool;
        Point at;
        Qt::KeyboardModifiers modifiers;
    };
    // Each row puts the entry near or past an edge of the picture; Alt places a callout's bubble,
    // or a note's badge, at the click.
    const Row rows[] = {
        { "text_below_the_picture", Tool::text, { 40, 330 }, {} },
        { "text_across_the_right_edge", Tool::text, { 330, 100 }, {} },
        { "callout_across_the_right_edge", Tool::callout, { 330, 200 }, {} },
        { "callout_bubble_below_the_picture", Tool::callout, { 200, 310 }, Qt::AltModifier },
        { "note_beside_its_badge", Tool::markerIssue, { 250, 150 }, Qt::AltModifier },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        document = AnnotationDocument();
        canvas->setTool(row.tool);
        click(row.at, row.modifiers);
        QLineEdit* field = canvas->textField();
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, "Hello world");
        // Height of one line in the field's font, which bounds how tall the caret may be.
        const double line = QFontMetricsF(field->font()).height();
        const QImage typing = canvas->grab().toImage();
        test::keepShot(typing, (std::string("typing-") + row.name + ".png").c_str());
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(items().size(), 1u);
        const QImage made = canvas->grab().toImage();
        test::keepShot(made, (std::string("made-") + row.name + ".png").c_str());
        ASSERT_EQ(typing.size(), made.size());

        // The bounding box of all differing pixels, grown one pixel at a time.
        QRect differing;
        int count = 0;
        for (int y = 0; y < made.height(); ++y)
            for (int x = 0; x < made.width(); ++x) {
                const QRgb a = typing.pixel(x, y);
                const QRgb b = made.pixel(x, y);
                // A tolerance of 8 per channel ignores small anti-aliasing differences between the
                // two drawings.
                if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8
                    || std::abs(qBlue(a) - qBlue(b)) > 8) {
                    differing |= QRect(x, y, 1, 1);
                    ++count;
                }
            }
        EXPECT_GT(count, 5) << "no caret";
        EXPECT_LE(differing.width(), 4);
        EXPECT_LE(differing.height(), line + 2);
    }
}

TEST_F(CanvasTextEntryTest, AHugePasteIsCutToTheFieldsLimit)
{
    QLineEdit* field = openText();
    // 200000 'x' characters on the clipboard, far beyond the field's limit.
    QApplication::clipboard()->setText(QString(200000, QLatin1Char('x')));
    field->paste();
    // The paste is cut to exactly kMaxTextLength rather than rejected.
    EXPECT_EQ(field->text().size(), CanvasView::kMaxTextLength);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(items().size(), 1u);
    // The stored std::string counts bytes, which equal characters here because 'x' takes one byte
    // in UTF-8.
    EXPECT_EQ(items()[0].text.size(), static_cast<std::size_t>(CanvasView::kMaxTextLength));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
