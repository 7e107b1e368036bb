#pragma once

#include "ZorvApp/gradients/InlineColorPicker.h"
#include "core/background/CustomBackground.h"
#include "core/background/GradientFill.h"

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace zorv {

class GradientBuilderView;

// The one way into the gradient editor. At most one editor is open in the application; asking
// again only brings it to the front. The editor never writes the library: `onSave` gets the
// result after Add or Save, once the window has gone, and the caller stores it. Main thread only.
namespace GradientBuilder {

// `parent` present: a window-modal dialog over it; absent: a free-standing centred window.
// `editing` present: its id is kept and the window reads "Edit Gradient". `pickScreenColor`
// serves the eyedropper (none: disabled).
void present(QWidget* parent, const std::optional<CustomBackground>& editing, const GradientFill& start,
    const QString& name, std::function<void(const CustomBackground&)> onSave,
    InlineColorPicker::PickScreenColor pickScreenColor = {});

// The editor on screen, if any.
QDialog* openWindow();
GradientBuilderView* openForm();

// A new gradient (Present's picker and the Backgrounds pane).
void presentNew(QWidget* parent, const GradientFill& start, const QString& name,
    std::function<void(const CustomBackground&)> onSave, InlineColorPicker::PickScreenColor pickScreenColor = {});
// An existing gradient background; image backgrounds are ignored.
void presentEdit(QWidget* parent, const CustomBackground& background,
    std::function<void(const CustomBackground&)> onSave, InlineColorPicker::PickScreenColor pickScreenColor = {});

} // namespace GradientBuilder

} // namespace zorv
