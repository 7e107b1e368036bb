/*
 * Answers permission questions for the running session by querying X11Session on each call:
 * capture ability for screen capture, and both the XTEST and XInputExtension extensions for
 * accessibility.
 */
#include "ZorvApp/base/PermissionProbe.h"

#include "platform/x11/X11Session.h"

namespace zorv {
namespace {

class SystemPermissionProbe : public PermissionProbe {
public:
    bool screenCaptureGranted() override { return X11Session::canCapture(); }
    bool accessibilityGranted() override
    {
        return X11Session::hasExtension("XTEST") && X11Session::hasExtension("XInputExtension");
    }
};

} // namespace

std::unique_ptr<PermissionProbe> PermissionProbe::system()
{
    return std::make_unique<SystemPermissionProbe>();
}

} // namespace zorv
