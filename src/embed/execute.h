// Writes what a plan says, every byte through one reader.
#pragma once

#include <string>

#include "embed/plan.h"
#include "embed/request.h"

namespace arraysrc::embed {

/// Writes the outputs of `plan` for `request`, in order, and then removes
/// the stale side files. Returns the exit status, with the message of a
/// failure printed under `program`'s name.
int execute_plan(const std::string& program, const embed_request& request, const embed_plan& plan);

}  // namespace arraysrc::embed
