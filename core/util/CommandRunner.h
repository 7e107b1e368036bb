#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorv {

// Runs one program with a fixed argument list (never through a shell) and gives its standard
// output; nothing when it can't be started, fails, or runs too long.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual std::optional<std::string> run(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

} // namespace zorv
