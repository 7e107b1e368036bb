/*
 * Opens the gradient editor as one application-wide dialog and tears it down when the form reports
 * a result. A function-local static QPointer holds the open window. present checks that pointer
 * first and only raises an existing window; otherwise it builds a GradientBuilderWindow around a
 * GradientBuilderView, stores it in the pointer and shows it. The form's done callback hides the
 * window, schedules its deletion and clears the pointer, and only then hands any result to onSave.
 * The window class sends title-bar close and Escape through the form's cancel, so they end in the
 * same callback as the Cancel button.
 */
#include "ZorvApp/gradients/GradientBuilder.h"

#include "ZorvApp/gradients/GradientBuilderView.h"
#include "core/util/Uuid.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace zorv {

namespace {

// The editor's window. Closing it by the title bar is a Cancel, so the editor can open again.
class GradientBuilderWindow : public QDialog {
public:
    explicit GradientBuilderWindow(QWidget* parent)
        : QDialog(parent)
    {
    }
    // Set by present after construction and cleared by the done callback before deletion. While it
    // is null, close and Escape fall back to QDialog's own handling.
    GradientBuilderView* form = nullptr;

protected:
    // Cancels an unfinished form first, so onDone runs and clears the open pointer before the base
    // class handles the close.
    void closeEvent(QCloseEvent* event) override
    {
        if (form && !form->isFinished())
            form->cancel();
        QDialog::closeEvent(event);
    }
    // On an unfinished form, Escape only calls cancel. The dialog then goes away through the done
    // callback, which hides and deletes it, and QDialog::reject is not called.
    void reject() override
    {
        // Escape: the form's Cancel.
        if (form && !form->isFinished())
            form->cancel();
        else
            QDialog::reject();
    }
};

// The one slot for the open editor. A QPointer becomes null when its window is destroyed, so a
// window deleted by any route no longer counts as open.
QPointer<GradientBuilderWindow>& open()
{
    static QPointer<GradientBuilderWindow> window;
    return window;
}

} // namespace

namespace GradientBuilder {

void present(QWidget* parent, const std::optional<CustomBackground>& editing, const GradientFill& start,
    const QString& name, std::function<void(const CustomBackground&)> onSave,
    InlineColorPicker::PickScreenColor pickScreenColor)
{
    // An existing editor wins: this request only raises it, and its arguments, onSave included,
    // are dropped.
    if (open()) {
        open()->raise();
        open()->activateWindow();
        return;
    }
    const std::string id = editing ? editing->id : Uuid::generate().text();
    auto* window = new GradientBuilderWindow(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(editing ? QStringLiteral("Edit Gradient") : QStringLiteral("New Gradient"));
    // Without CustomizeWindowHint X11 window managers get Qt's default buttons, minimise and
    // maximise included; a dialog has only its close button.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Without a parent there is nothing to be modal over.
    window->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
    // The callback captures a guard, not the raw pointer. If the window is already destroyed when
    // the form reports, the guard is null and the window steps are skipped.
    QPointer<GradientBuilderWindow> guard(window);
    auto* form = new GradientBuilderView(
        id, !editing, name, start,
        [guard, onSave = std::move(onSave)](std::optional<CustomBackground> result) {
            if (guard) {
                // Cleared first, so closeEvent and reject no longer reach the finishing form if
                // they run during teardown.
                guard->form = nullptr;
                guard->hide();
                guard->deleteLater();
            }
            // Cleared even when the window is already gone, so the next present builds a new
            // editor. onSave runs last, after the editor is gone.
            open() = nullptr;
            if (result && onSave)
                onSave(*result);
        },
        std::move(pickScreenColor));
    window->form = form;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    // SetFixedSize makes the dialog take the form's size hint and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    open() = window;
    window->adjustSize();
    // Only a free-standing window is centred here, on the primary screen's available area.
    if (!parent) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

QDialog* openWindow()
{
    return open();
}

GradientBuilderView* openForm()
{
    // Null when no editor is open or after the done callback cleared the form.
    return open() ? open()->form : nullptr;
}

void presentNew(QWidget* parent, const GradientFill& start, const QString& name,
    std::function<void(const CustomBackground&)> onSave, InlineColorPicker::PickScreenColor pickScreenColor)
{
    present(parent, std::nullopt, start, name, std::move(onSave), std::move(pickScreenColor));
}

void presentEdit(QWidget* parent, const CustomBackground& background,
    std::function<void(const CustomBackground&)> onSave, InlineColorPicker::PickScreenColor pickScreenColor)
{
    // Only gradient content has a fill. For an image background this is null, so nothing opens and
    // onSave never runs.
    const GradientFill* fill = background.content.gradientFill();
    if (!fill)
        return;
    present(parent, background, *fill, QString::fromStdString(background.name), std::move(onSave),
        std::move(pickScreenColor));
}

} // namespace GradientBuilder

} // namespace zorv
