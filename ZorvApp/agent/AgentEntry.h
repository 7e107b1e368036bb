#pragma once

namespace zorv {

// The agent-server mode ("--mcp"): serves standard input until it ends and returns the exit
// status. Creates no Qt object and needs no display.
int runAgentServer();

} // namespace zorv
