#pragma once

namespace zorv {

// Agent mode ("--mcp"): serves agent requests on standard input and output until the input
// ends, shows no window and needs no display. Returns the process exit status (0).
int runAgentServer();

} // namespace zorv

// The entry point calls it from outside the namespace.
using zorv::runAgentServer;
