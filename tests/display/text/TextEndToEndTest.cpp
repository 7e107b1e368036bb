// The real executable in the private X session: the text key and a selection put the text (and
// codes) of the area on the clipboard, a blank area says so and leaves the clipboard alone, and
// every captured area gets its text stored with its history entry.
#include "ZorvApp/base/Settings.h"

#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"
#include "support/CodeSamples.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
const QString kInvoice = "Invoice total 42.50";
const QString kPayload = "https://zorvik.example/pay/42";

using test::clipboard;
using test::overlaysShown;
using test::windowsNamed;
using test::xdotool;

// A sheet of paper at a known place: a line of text at 14 px, a blank stretch and a QR code.
class Sheet : public QWidget {
public:
    Sheet()
    {
        setWindowTitle("text sheet");
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // A fixed place on screen, so the areas below can be computed from the geometry alone.
        setGeometry(100, 100, 1000, 300);
        code_ = test::codeSample("qr-pay-link");
    }
    // On screen: the text's area, a blank one and the code's.
    QRect textArea() const { return QRect(geometry().topLeft() + QPoint(10, 20), QSize(300, 60)); }
    // Lies between the text line, drawn from x 30, and the code, drawn from x 710, where
    // paintEvent draws nothing.
    QRect blankArea() const { return QRect(geometry().topLeft() + QPoint(400, 20), QSize(200, 120)); }
    // Starts 20 px left of and above the point where the code image is drawn, leaving a margin
    // around it.
    QRect codeArea() const { return QRect(geometry().topLeft() + QPoint(690, 40), QSize(240, 240)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font("DejaVu Sans");
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The point is the text's baseline, so the line sits inside textArea's rows 20 to 80 of
        // the window.
        painter.drawText(QPoint(30, 55), kInvoice);
        painter.drawImage(QPoint(710, 60), code_);
    }

private:
    QImage code_;
};

class Zorvik : public test::ZorvikProcess {
public:
    // Ready once a window of class zorvik shows up in the window tree, then a 300 ms pause.
    Zorvik()
        : ZorvikProcess({
            .ownFolders = true,
            .isReady = [] { return test::windowTree().contains("(\"zorvik\" \"Zorvik\")"); },
            .settleMilliseconds = 300,
            .patience = kPatience,
        })
    {
    }
};

class TextEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, kPatience));
        QTest::qWait(100);
    }
    // The constructor of ZorvikProcess with ownFolders switched this process's settings file; this
    // puts it back.
    void TearDown() override { Settings::useFile(previousSettings); }

    // Presses `keys`, waits for the overlay and drags across `area`.
    static bool select(const QString& keys, const QRect& area)
    {
        // The pointer is moved onto the area before the key is pressed.
        if (!xdotool({ "mousemove", QString::number(area.center().x()), QString::number(area.center().y()) }))
            return false;
        // Exactly one overlay must be shown before the drag starts.
        if (!xdotool({ "key", keys }) || !QTest::qWaitFor([] { return overlaysShown() == 1; }, kPatience))
            return false;
        const QPoint from = area.topLeft(), to = area.bottomRight();
        // One xdotool run presses, passes through the centre and releases, so the press and
        // release come with pointer movement between them.
        return xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
            "mousemove", QString::number(area.center().x()), QString::number(area.center().y()), "mousemove",
            QString::number(to.x()), QString::number(to.y()), "mouseup", "1" });
    }
    static void setClipboard(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        // Read back through xclip, so the wait ends only when another program gets the same UTF-8
        // bytes from this process as clipboard owner.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard("UTF8_STRING") == text.toUtf8(); }, kPatience));
    }
    static bool toastShown(const QString& message)
    {
        // Each toast is a window whose title is "Zorvik toast: " followed by its message.
        return QTest::qWaitFor([&] { return !windowsNamed("Zorvik toast: " + message).empty(); }, kPatience);
    }

    Sheet sheet;
    QString previousSettings = Settings::filePath();
};

TEST_F(TextEndToEnd, TheTextKeyCopiesTheTextOrTheCodeOfTheArea)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    struct Row {
        const char* name;
        QRect area;
        QString expected;
    };
    const Row rows[] = {
        { "rendered_text", sheet.textArea(), kInvoice },
        { "a_code_alone", sheet.codeArea(), kPayload },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A distinct text per row, so the wait below sees the clipboard change even when an
        // earlier row left it set.
        setClipboard(QString("before ") + row.name);
        ASSERT_TRUE(select("ctrl+alt+super+o", row.area)) << zorvik.log().toStdString();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return clipboard("UTF8_STRING") != QByteArray("before ") + row.name; }, kPatience));
        EXPECT_EQ(QString::fromUtf8(clipboard("UTF8_STRING")), row.expected);
        // The count is the expected string's length: "Invoice total 42.50" has 19 characters,
        // giving "Copied 19 characters of text", and the payload has 29.
        EXPECT_TRUE(toastShown(QString("Copied %1 characters of text").arg(row.expected.size())));
    }
    EXPECT_TRUE(zorvik.historyFolders().isEmpty()) << "text captures are not kept";
}

TEST_F(TextEndToEnd, ABlankAreaSaysNoTextFoundAndLeavesTheClipboard)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    setClipboard("kept as it was");
    ASSERT_TRUE(select("ctrl+alt+super+o", sheet.blankArea())) << zorvik.log().toStdString();
    EXPECT_TRUE(toastShown("No text found")) << zorvik.log().toStdString();
    // The clipboard keeps the text set before the selection.
    EXPECT_EQ(clipboard("UTF8_STRING"), QByteArray("kept as it was"));
}

TEST_F(TextEndToEnd, ACapturedAreaKeepsItsTextForTheHistorySearch)
{
    Zorvik zorvik;
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    // This key captures the area as a history entry; the test waits until the single entry's
    // meta.json holds a recognizedText key.
    ASSERT_TRUE(select("super+shift+2", sheet.textArea())) << zorvik.log().toStdString();
    QString meta;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList folders = zorvik.historyFolders();
            if (folders.size() != 1)
                return false;
            QFile file(zorvik.historyRoot() + "/" + folders.front() + "/meta.json");
            meta = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            return meta.contains("recognizedText");
        },
        kPatience))
        << meta.toStdString();
    // Expects the key and value in exactly this JSON spacing, with " : " between them.
    EXPECT_TRUE(meta.contains("\"recognizedText\" : \"" + kInvoice + "\"")) << meta.toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
