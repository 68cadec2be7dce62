// The command line: arguments, messages, exit statuses, the sequence of steps.
#pragma once

#include <string>
#include <vector>

namespace arraysrc::cli {

/// Converts arguments[1] into array source in arguments[2] named
/// arguments[3], printing the progress lines and any failure message.
/// Returns the exit status; a failed run leaves OutFile as it was.
int run(const std::vector<std::string>& arguments);

}  // namespace arraysrc::cli
