/*
 * Maps each error kind to the text the user sees, adding the cause where there is one.
 */
#include "core/recording/RecordingError.h"

namespace zorv {

std::string RecordingError::description() const
{
    switch (kind) {
    case Kind::noFrames:
        return "Nothing was recorded";
    case Kind::cancelled:
        return "The export was cancelled";
    case Kind::captureFailed:
        // An empty cause counts as no cause.
        return cause && !cause->empty() ? *cause : "Couldn't capture the screen";
    case Kind::writeFailed:
        // writeFailed falls out of the switch to the generic text below, as does any value outside
        // the enum.
        break;
    }
    std::string text = "Couldn't write the video";
    if (cause && !cause->empty())
        text += ": " + *cause;
    return text;
}

} // namespace zorv
