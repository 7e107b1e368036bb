#pragma once

#include "ZorvApp/base/PermissionProbe.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QLabel;
class QPushButton;

namespace zorv {

// "Welcome to Zorvik": the two permissions the application uses, each with a live state mark
// that is re-checked once a second while the window is open. Main thread only.
class PermissionsWindowController : public QDialog {
    Q_OBJECT
public:
    explicit PermissionsWindowController(std::unique_ptr<PermissionProbe> probe);

    // Made on first use with the session's probe; lives until the application ends.
    static PermissionsWindowController& shared();

    // Refreshes both rows, restarts the refresh timer, and shows the window centred and active.
    void show();

    // The state mark of each row, named "Granted" or "Not granted" for assistive technology.
    QLabel* screenStatus() const { return screenStatus_; }
    QLabel* accessibilityStatus() const { return accessibilityStatus_; }
    // Shown only while screen capture is impossible here.
    QLabel* sessionNote() const { return sessionNote_; }
    const QTimer& refreshTimer() const { return timer_; }
    PermissionProbe& probe() { return *probe_; }

    void openScreenRecording();
    void openAccessibility();
    void relaunch();
    void closeWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void refresh();
    static void setGranted(QLabel* status, bool granted);
    QWidget* makeRow(const QString& title, const QString& explanation, QLabel** status,
        void (PermissionsWindowController::*action)());
    void explain(const QString& text);

    std::unique_ptr<PermissionProbe> probe_;
    QLabel* screenStatus_ = nullptr;
    QLabel* accessibilityStatus_ = nullptr;
    QLabel* sessionNote_ = nullptr;
    QTimer timer_;
};

} // namespace zorv
