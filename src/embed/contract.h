// What arraysrc-embed and its build rules agree on: the names that declare no
// array, the layout options' rules and the side files' suffixes.
#pragma once

#include <string_view>

namespace arraysrc::embed::contract {

#define ARRAYSRC_CONTRACT(name, value) inline constexpr std::string_view name = value;
#include "embed/contract.def"
#undef ARRAYSRC_CONTRACT

}  // namespace arraysrc::embed::contract
