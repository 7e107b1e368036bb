/*
 * Is a non-modal dialog that shows what this session supports. It has two rows, each with a status
 * mark and a Details button that opens an information box, plus Quit & Reopen and Done buttons.
 * PermissionProbe supplies the state, and refresh polls it every second while the window is shown.
 * The timer stops on close or done. shared() creates one instance on first use and never deletes
 * it, so closing only hides the dialog.
 */
#include "ZorvApp/shell/PermissionsWindowController.h"

#include "ZorvApp/kit/Symbols.h"
#include "ZorvApp/shell/Relaunch.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zorv {
namespace {

// This holds the function-local pointer that shared() fills on its first call.
PermissionsWindowController*& sharedInstance()
{
    static PermissionsWindowController* instance = nullptr;
    return instance;
}

// A pixelSize of 0 keeps the default font size. secondary lowers the text alpha to 0.62, and a
// positive maxWidth turns on wrapping at that width.
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, bool secondary, int maxWidth = 0)
{
    auto* l = new QLabel(text);
    QFont font = l->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setWeight(weight);
    l->setFont(font);
    if (secondary) {
        QPalette palette = l->palette();
        QColor colour = palette.color(QPalette::WindowText);
        colour.setAlphaF(0.62F);
        palette.setColor(QPalette::WindowText, colour);
        l->setPalette(palette);
    }
    if (maxWidth > 0) {
        l->setWordWrap(true);
        l->setMaximumWidth(maxWidth);
    }
    return l;
}

} // namespace

PermissionsWindowController::PermissionsWindowController(std::unique_ptr<PermissionProbe> probe)
    : probe_(std::move(probe))
{
    setWindowTitle(QStringLiteral("Welcome to Zorvik"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 22, 24, 20);
    stack->setSpacing(14);
    // Linux has no permissions to grant here: what works depends on the session alone.
    stack->addWidget(label(QStringLiteral("What Zorvik can do in this session"), 17, QFont::DemiBold, false));
    stack->addWidget(label(QStringLiteral("Everything stays on this computer. There is nothing to allow: what works "
                                          "depends on the session Zorvik runs in, and the marks below show what "
                                          "this one offers."),
        0, QFont::Normal, true, 470));
    stack->addWidget(makeRow(QStringLiteral("Screen Capture (required)"),
        QStringLiteral("To take screenshots at all. Needs an X11 (Xorg) session."), &screenStatus_,
        &PermissionsWindowController::openScreenRecording));
    // The note starts hidden, and refresh shows it whenever screen capture isn't reported.
    // openScreenRecording also reuses its text as the explanation.
    sessionNote_ = label(QStringLiteral("Screen capture needs an X11 session. Log out, choose an X11 (Xorg) session "
                                        "when you log in, and start Zorvik again."),
        0, QFont::Normal, false, 470);
    sessionNote_->setObjectName(QStringLiteral("sessionNote"));
    sessionNote_->hide();
    stack->addWidget(sessionNote_);
    stack->addWidget(makeRow(QStringLiteral("Automatic Scrolling (optional)"),
        QStringLiteral("Lets scrolling capture scroll the page for you. Needs the XTest and "
                       "XInput2 extensions of the X server; without them you scroll by hand."),
        &accessibilityStatus_, &PermissionsWindowController::openAccessibility));
    stack->addSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // Qt button text takes a single "&" as a mnemonic marker, so "&&" shows one ampersand.
    auto* relaunchButton = new QPushButton(QStringLiteral("Quit && Reopen Zorvik"));
    // With auto-default off, Return goes to Done, the dialog's default button.
    relaunchButton->setAutoDefault(false);
    connect(relaunchButton, &QPushButton::clicked, this, &PermissionsWindowController::relaunch);
    auto* doneButton = new QPushButton(QStringLiteral("Done"));
    doneButton->setObjectName(QStringLiteral("done"));
    doneButton->setDefault(true);
    connect(doneButton, &QPushButton::clicked, this, &PermissionsWindowController::closeWindow);
    buttons->addWidget(relaunchButton);
    buttons->addWidget(doneButton);
    stack->addLayout(buttons);
    setFixedWidth(520);

    // The timer is created stopped, and show() starts it, so the probe is polled only while the
    // window is open.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &PermissionsWindowController::refresh);
}

PermissionsWindowController& PermissionsWindowController::shared()
{
    if (!sharedInstance())
        sharedInstance() = new PermissionsWindowController(PermissionProbe::system());
    return *sharedInstance();
}

// The status label is written through status so setGranted can update it later. The constructor
// fills both status pointers before the first refresh.
QWidget* PermissionsWindowController::makeRow(
    const QString& title, const QString& explanation, QLabel** status, void (PermissionsWindowController::*action)())
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    *status = new QLabel;
    (*status)->setFixedSize(20, 20);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, 13, QFont::DemiBold, false));
    texts->addWidget(label(explanation, 11, QFont::Normal, true, 300));
    // There are no system settings to open; the button says what this session offers.
    auto* open = new QPushButton(QStringLiteral("Details"));
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, action);
    layout->addWidget(*status, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(open, 0, Qt::AlignVCenter);
    return row;
}

void PermissionsWindowController::setGranted(QLabel* status, bool granted)
{
    const QIcon icon = Symbols::icon(granted ? "checkmark.circle.fill" : "exclamationmark.circle.fill");
    // The 18×18 pixmap is rendered at the label's device pixel ratio, and the accessible name
    // doubles as the tooltip.
    status->setPixmap(icon.pixmap(QSize(18, 18), status->devicePixelRatioF()));
    status->setAccessibleName(granted ? QStringLiteral("Granted") : QStringLiteral("Not granted"));
    status->setToolTip(status->accessibleName());
}

void PermissionsWindowController::refresh()
{
    const bool screen = probe_->screenCaptureGranted();
    setGranted(screenStatus_, screen);
    sessionNote_->setVisible(!screen);
    setGranted(accessibilityStatus_, probe_->accessibilityGranted());
}

void PermissionsWindowController::show()
{
    refresh();
    timer_.start();
    // This falls back to the primary screen, and with no screen at all the window is shown without
    // moving. adjustSize runs first so that rect() has its final size when the window is centred.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::show();
    raise();
    activateWindow();
}

void PermissionsWindowController::openScreenRecording()
{
    // X11 has no permission to grant: capture works whenever the session is X11.
    explain(probe_->screenCaptureGranted() ? QStringLiteral("Screen capture works: this is an X11 session.")
                                           : sessionNote_->text());
}

void PermissionsWindowController::openAccessibility()
{
    explain(probe_->accessibilityGranted()
            ? QStringLiteral("Automatic scrolling works: the X server offers the XTest and XInput2 extensions.")
            : QStringLiteral("Automatic scrolling needs the XTest and XInput2 extensions of the X server, which "
                             "this session doesn't offer. You can still scroll by hand."));
}

void PermissionsWindowController::explain(const QString& text)
{
    // open() doesn't block, and WA_DeleteOnClose makes each box delete itself when dismissed, so
    // repeated clicks don't pile up boxes.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void PermissionsWindowController::relaunch()
{
    Relaunch::request();
}

void PermissionsWindowController::closeWindow()
{
    close();
}

void PermissionsWindowController::closeEvent(QCloseEvent* event)
{
    // The timer is stopped here so polling also ends when the window is closed from its title bar.
    timer_.stop();
    QDialog::closeEvent(event);
}

void PermissionsWindowController::done(int result)
{
    // Return, Escape and "Done" all end here; the window is only hidden and kept for next time.
    timer_.stop();
    QDialog::done(result);
}

} // namespace zorv
