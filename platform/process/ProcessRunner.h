#pragma once

#include "core/util/CommandRunner.h"

#include <chrono>

namespace zorv {

// Runs a program found on PATH with its arguments as given (no shell), waits at most `timeout`
// and keeps at most kMaxOutput bytes of its standard output. A program that is missing, exits
// with an error or a non-zero code, or doesn't finish in time gives nothing (and is killed).
// Blocks the calling thread; use for quick questions only.
class ProcessRunner : public CommandRunner {
public:
    explicit ProcessRunner(std::chrono::milliseconds timeout = std::chrono::milliseconds(1500));
    std::optional<std::string> run(const std::string& program, const std::vector<std::string>& arguments) override;

    static constexpr long long kMaxOutput = 1024 * 1024;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace zorv
