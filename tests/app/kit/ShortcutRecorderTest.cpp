/*
 * Exercises ShortcutRecorder inside a shown, active window beside a second button. The fixture
 * replaces onChange with a list that records every report and replaces beep with a counter. Each
 * test arms the recorder by clicking it, then feeds keys. A combination with Super, Alt or Ctrl
 * ends recording and reports once. Other keys beep and keep waiting, Esc cancels, focus moving
 * away ends recording with no change, clearing always reports none, and while armed a window
 * action's shortcut is recorded instead of triggered.
 */
#include "ZorvApp/kit/ShortcutRecorder.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The title shown while the recorder waits for keys; it ends in a single ellipsis character.
const QString kArmed = QStringLiteral("Type shortcut\u2026");

class Recorder : public testing::Test {
protected:
    Recorder()
    {
        auto* layout = new QVBoxLayout(&window_);
        recorder_ = new ShortcutRecorder;
        other_ = new QPushButton("Other");
        layout->addWidget(recorder_);
        layout->addWidget(other_);
        // Nothing is played or stored: every report is appended to reports_ and every beep adds
        // one to beeps_.
        recorder_->onChange = [this](const std::optional<Shortcut>& s) { reports_.push_back(s); };
        recorder_->beep = [this] { ++beeps_; };
        window_.show();
        // The window must be active before key clicks and focus changes can reach the recorder.
        QApplication::setActiveWindow(&window_);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_, test::kPatience));
    }

    // An ASSERT failure here only returns from arm(), so the calling test goes on with its own
    // checks.
    void arm()
    {
        QTest::mouseClick(recorder_, Qt::LeftButton);
        ASSERT_TRUE(recorder_->recording());
    }

    QWidget window_;
    ShortcutRecorder* recorder_ = nullptr;
    QPushButton* other_ = nullptr;
    std::vector<std::optional<Shortcut>> reports_;
    int beeps_ = 0;
};

TEST_F(Recorder, TitleFollowsTheState)
{
    EXPECT_EQ(recorder_->text(), "Add Shortcut");
    EXPECT_EQ(recorder_->width(), 160);
    // Setting a shortcut from code changes the title but reports nothing, as the empty reports_ at
    // the end confirms.
    recorder_->setShortcut(Shortcut { 19, 0x300, "2" });
    EXPECT_EQ(recorder_->text(), QString::fromUtf8("Shift+Super+2"));
    arm();
    EXPECT_EQ(recorder_->text(), kArmed);
    EXPECT_TRUE(recorder_->hasFocus());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(Recorder, RecordsCombinationsWithSuperAltOrCtrl)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Shortcut expected;
        const char* title;
    };
    // The recorded key is the unshifted one: Shift+Super+! is titled "Shift+Super+1". The keypad
    // modifier does not appear in the title, so a keypad 7 with Ctrl shows as "Ctrl+7". The
    // expected Shortcut values are taken as the recorder reports them.
    const Case cases[] = {
        { "alt_super_k", Qt::Key_K, Qt::AltModifier | Qt::MetaModifier, { 40, 0x900, "K" }, "Alt+Super+K" },
        { "shift_super_one_gives_exclam", Qt::Key_Exclam, Qt::ShiftModifier | Qt::MetaModifier, { 18, 0x300, "1" },
            "Shift+Super+1" },
        { "ctrl_alt_super_o", Qt::Key_O, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, { 31, 0x1900, "O" },
            "Ctrl+Alt+Super+O" },
        { "ctrl_f5", Qt::Key_F5, Qt::ControlModifier, { 0x60, 0x1000, "F5" }, "Ctrl+F5" },
        { "alt_shift_left", Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier, { 0x7B, 0xA00, "\u2190" },
            "Alt+Shift+Left" },
        { "ctrl_keypad_seven", Qt::Key_7, Qt::ControlModifier | Qt::KeypadModifier, { 0x59, 0x1000, "7" }, "Ctrl+7" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports_.clear();
        arm();
        QTest::keyClick(recorder_, c.key, c.modifiers);
        EXPECT_FALSE(recorder_->recording());
        EXPECT_EQ(recorder_->shortcut(), c.expected);
        EXPECT_EQ(recorder_->text(), QString::fromUtf8(c.title));
        // Each accepted combination gives exactly one report, carrying the same value as
        // shortcut().
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_EQ(reports_[0], c.expected);
    }
    // None of the accepted combinations beeps.
    EXPECT_EQ(beeps_, 0);
}

TEST_F(Recorder, KeysThatCantBeAShortcutBeepAndKeepWaiting)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int beeps;
    };
    // Shift alone is not enough, so Shift+A beeps like plain A. A modifier pressed by itself
    // neither beeps nor ends recording.
    const Case cases[] = {
        { "plain_a", Qt::Key_A, Qt::NoModifier, 1 },
        { "shift_a", Qt::Key_A, Qt::ShiftModifier, 1 },
        { "ctrl_key_outside_the_table", Qt::Key_Eacute, Qt::ControlModifier, 1 },
        { "modifier_pressed_alone", Qt::Key_Control, Qt::ControlModifier, 0 },
        { "super_pressed_alone", Qt::Key_Meta, Qt::MetaModifier, 0 },
    };
    recorder_->setShortcut(Shortcut { 19, 0x300, "2" });
    arm();
    int expectedBeeps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(recorder_, c.key, c.modifiers);
        expectedBeeps += c.beeps;
        EXPECT_EQ(beeps_, expectedBeeps);
        EXPECT_TRUE(recorder_->recording());
        EXPECT_EQ(recorder_->text(), kArmed);
    }
    EXPECT_TRUE(reports_.empty());
    // Refused keys leave the shortcut set before arming untouched.
    EXPECT_EQ(recorder_->shortcut(), (Shortcut { 19, 0x300, "2" }));
}

TEST_F(Recorder, EscapeCancelsWithAnyModifiers)
{
    // Esc cancels even with Super or Ctrl held, and the title goes back to the previous shortcut.
    for (Qt::KeyboardModifiers modifiers : { Qt::KeyboardModifiers(Qt::NoModifier),
             Qt::KeyboardModifiers(Qt::MetaModifier), Qt::KeyboardModifiers(Qt::ControlModifier) }) {
        SCOPED_TRACE(static_cast<int>(modifiers));
        recorder_->setShortcut(Shortcut { 19, 0x300, "2" });
        arm();
        QTest::keyClick(recorder_, Qt::Key_Escape, modifiers);
        EXPECT_FALSE(recorder_->recording());
        EXPECT_EQ(recorder_->text(), QString::fromUtf8("Shift+Super+2"));
    }
    EXPECT_TRUE(reports_.empty());
}

TEST_F(Recorder, LeavingTheButtonEndsRecordingWithoutAChange)
{
    arm();
    QTest::mouseClick(other_, Qt::LeftButton);
    EXPECT_TRUE(other_->hasFocus());
    EXPECT_FALSE(recorder_->recording());
    EXPECT_EQ(recorder_->text(), "Add Shortcut");
    EXPECT_TRUE(reports_.empty());

    // Keys typed afterwards are no longer taken.
    QTest::keyClick(recorder_, Qt::Key_K, Qt::MetaModifier);
    EXPECT_EQ(recorder_->shortcut(), std::nullopt);
}

TEST_F(Recorder, ClearingReportsNoneEvenWhenNothingWasSet)
{
    // Both clears report nullopt, the first with nothing set, while the setShortcut between them
    // reports nothing, which leaves exactly two reports.
    recorder_->clearShortcut();
    recorder_->setShortcut(Shortcut { 14, 0x300, "E" });
    recorder_->clearShortcut();
    EXPECT_EQ(recorder_->text(), "Add Shortcut");
    EXPECT_EQ(reports_, (std::vector<std::optional<Shortcut>> { std::nullopt, std::nullopt }));
}

TEST_F(Recorder, WhileArmedAWindowShortcutIsRecordedInsteadOfPerformed)
{
    int triggered = 0;
    QAction close("Close", &window_);
    close.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    window_.addAction(&close);
    QObject::connect(&close, &QAction::triggered, [&] { ++triggered; });

    // Before arming, Ctrl+W reaches the window's action and triggers it once.
    QTest::keyClick(&window_, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);

    arm();
    // While armed, the same keys become the new shortcut and the action count stays at 1.
    QTest::keyClick(recorder_, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(recorder_->shortcut(), (Shortcut { 13, 0x1000, "W" }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
