#pragma once

#include <memory>

namespace zorv {

// Answers, without asking the user, whether each permission the application uses is granted.
class PermissionProbe {
public:
    virtual ~PermissionProbe() = default;
    // Screen capture: the session is X11 and its display can be captured.
    virtual bool screenCaptureGranted() = 0;
    // Automatic scrolling and keystrokes: the X server offers XTest and XInput2.
    virtual bool accessibilityGranted() = 0;

    // The probe of the running session.
    static std::unique_ptr<PermissionProbe> system();
};

} // namespace zorv
