// How much data one object may hold for its target: the code a compiler
// makes by default reaches the program's own data with offsets of 32 bits
// (or 33, on AArch64), which data placed between them must not outgrow; a
// 32-bit address space, and a PE image, hold less still.
#pragma once

#include <string>

#include "arraysrc/byte_count.h"
#include "embed/coff_object.h"
#include "embed/object_template.h"

namespace arraysrc::embed {

/// From this size on, x86-64 ELF data goes into the large read-only section
/// (`.lrodata`), which linkers put after the program's own data, as GCC's
/// medium code model does, out of the way of the small model's offsets.
inline constexpr byte_count large_data_size = byte_count{1} << 30;

/// True where `size` bytes for `target` go into the large read-only
/// section: x86-64 ELF, from `large_data_size` on, with no section asked for.
bool in_large_section(const elf_target& target, byte_count size, const std::string& section);

/// Why `size` bytes can't go into an object for the target, naming the
/// limit and what to do; "" where they can. A section asked for lifts the
/// limits of the code's reach, since a linker script places it (not those of
/// the address space or of the format).
std::string elf_size_problem(const elf_target& target, byte_count size, const std::string& section);
std::string mach_o_size_problem(const mach_o_target& target, byte_count size, const std::string& section);
std::string coff_size_problem(coff_machine machine, byte_count size);

/// The same limits for a data source that assembles the bytes for whichever
/// target compiles it: lines that stop its compile with the message on the
/// targets that can't take `size` bytes, "" where every target can.
std::string size_guard(byte_count size, const std::string& section);

}  // namespace arraysrc::embed
