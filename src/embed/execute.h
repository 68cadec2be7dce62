// Writes what a plan says, every byte through one reader.
#pragma once

#include <string>

#include "embed/plan.h"
#include "embed/request.h"

namespace arraysrc::embed {

/// Reads the object template the request names, if any, into `request.target`.
/// One the writers don't understand is said in one line, and the request
/// falls back to the data source that assembles the bytes. The exit status.
int read_target(const std::string& program, embed_request& request);

/// Writes the outputs of `plan` for `request`, in order, and then removes
/// the stale side files. Returns the exit status, with the message of a
/// failure printed under `program`'s name.
int execute_plan(const std::string& program, const embed_request& request, const embed_plan& plan);

}  // namespace arraysrc::embed
