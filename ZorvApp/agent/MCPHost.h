#pragma once

namespace zorv {

// The agent-mode process: reads requests from standard input line by line, hands each to the
// protocol server and writes each reply as one line to standard output at once. Runs on the
// calling thread, starts no threads and runs no event loop; logs go to standard error only.
struct MCPHost {
    // Returns when the input ends (or the output is closed).
    static void run(int inputFD = 0, int outputFD = 1);

    // The version reported to agents: the build's version, else "dev".
    static const char* version();
};

} // namespace zorv
