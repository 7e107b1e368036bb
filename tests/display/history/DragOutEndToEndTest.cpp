// Dragging the corner thumbnail of the real executable into another program of the private X
// session: the other program must receive the capture as a PNG file, and the thumbnail still
// goes in its usual time.
#include "display/support/DisplayTools.h"
#include "display/support/ZorvikProcess.h"

#include "ZorvApp/base/Settings.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPatience = test::kDisplayPatience;
using test::kXSuperShift;

// Our drop target, its report read line by line.
class DropTarget {
public:
    DropTarget()
    {
        process_.start(ZORV_DROP_TARGET, {});
        ready_ = waitFor("ready ");
        if (ready_) {
            const QStringList parts = lineStarting("ready ").split(' ');
            frame_ = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
        }
    }
    ~DropTarget()
    {
        process_.kill();
        process_.waitForFinished(kPatience);
    }
    bool ready() const { return ready_; }
    QRect frame() const { return frame_; }
    QString output() const { return lines_.join('\n'); }

    bool waitFor(const QString& start)
    {
        return QTest::qWaitFor(
            [&] {
                while (process_.canReadLine())
                    lines_.append(QString::fromUtf8(process_.readLine()).trimmed());
                return !lineStarting(start).isNull();
            },
            kPatience);
    }
    // The rest of the first line that starts so; null when there is none.
    QString lineStarting(const QString& start) const
    {
        for (const QString& line : lines_)
            if (line.startsWith(start))
                return line.mid(start.size());
        return {};
    }

private:
    QProcess process_;
    QStringList lines_;
    QRect frame_;
    bool ready_ = false;
};

// Presses at `from`, moves to `to` in steps (a drop target follows the pointer through motion
// events) and lets go.
bool dragWithMouse(QPoint from, QPoint to)
{
    auto moveTo = [](QPoint p) {
        return test::xdotool({ "mousemove", QString::number(p.x()), QString::number(p.y()) });
    };
    if (!moveTo(from) || !test::xdotool({ "mousedown", "1" }))
        return false;
    constexpr int steps = 24;
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(40);
        if (!moveTo(from + (to - from) * i / steps))
            return false;
    }
    QTest::qWait(200);
    if (!moveTo(to + QPoint(2, 2)))
        return false;
    QTest::qWait(200);
    return test::xdotool({ "mouseup", "1" });
}

class DragOut : public testing::Test {
protected:
    void TearDown() override { Settings::useFile(previousSettings); }
    QString previousSettings = Settings::filePath();
};

TEST_F(DragOut, ADropDeliversTheCaptureAsAPngFile)
{
    test::ZorvikProcess zorvik({
        .ownFolders = true,
        .isReady = [] { return test::keyTaken('1', kXSuperShift); },
        .patience = kPatience,
    });
    ASSERT_TRUE(zorvik.ready()) << zorvik.log().toStdString();
    DropTarget target;
    ASSERT_TRUE(target.ready()) << target.output().toStdString();

    const std::optional<QString> panelId = test::captureToNewPanel();
    ASSERT_TRUE(panelId) << zorvik.log().toStdString();
    const QRect panel = test::windowFrame(*panelId);
    ASSERT_FALSE(panel.isEmpty());

    // The thumbnail sits at the top of the panel, centred, 12 points in.
    const QPoint thumbnail(panel.center().x(), panel.top() + 40);
    ASSERT_TRUE(dragWithMouse(thumbnail, target.frame().center()));
    ASSERT_TRUE(target.waitFor("file ")) << target.output().toStdString() << "\n" << zorvik.log().toStdString();

    const QString uris = target.lineStarting("uris ");
    EXPECT_TRUE(uris.startsWith("file:///")) << uris.toStdString();
    const QStringList file = target.lineStarting("file ").split(' ');
    ASSERT_GE(file.size(), 3);
    EXPECT_GT(file[0].toLongLong(), 1000);
    EXPECT_EQ(file[1], "png");
    const QString path = file.mid(2).join(' ');
    EXPECT_TRUE(path.endsWith(".png")) << path.toStdString();
    QImage dropped;
    ASSERT_TRUE(dropped.load(path));
    EXPECT_EQ(dropped.size(), QSize(1920, 1080));
    // The pointer rested on the panel when the drag began, and no Leave follows a drop into
    // another program: the panel still goes in its usual 8 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !test::quickAccessPanels().contains(*panelId); }, kPatience))
        << "the corner thumbnail stays after the drop";
    EXPECT_EQ(zorvik.terminate(), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
