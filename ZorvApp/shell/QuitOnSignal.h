#pragma once

namespace zorv {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so that a session
// logout or Ctrl+C still runs the shutdown steps. Call once, after the application object exists.
void quitOnTerminationSignals();

} // namespace zorv
