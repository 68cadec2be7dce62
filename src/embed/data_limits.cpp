#include "embed/data_limits.h"

#include <cstdio>

#include "embed/elf_format.h"
#include "embed/embed_text.h"

namespace arraysrc::embed {
namespace {

constexpr byte_count mebibyte = byte_count{1} << 20;
constexpr byte_count gibibyte = byte_count{1} << 30;
// What a program of a little code of its own keeps beside the data.
constexpr byte_count room_for_the_program = 128 * mebibyte;
// The reach of 32-bit PC- or TOC-relative offsets (x86-64 without the large
// section, RISC-V, POWER, s390x, ...), and of AArch64's ADRP.
constexpr byte_count reach_32 = 2 * gibibyte - room_for_the_program;
constexpr byte_count reach_aarch64 = 4 * gibibyte - room_for_the_program;
constexpr byte_count address_space_32 = 2 * gibibyte;

constexpr std::uint32_t mach_o_arm64 = 0x0100000c;

// In whole mebibytes, a size rounded up, so that it never reads as the limit it passes.
std::string sized(byte_count size) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld MiB", static_cast<long long>((size + mebibyte - 1) / mebibyte));
  return text;
}

std::string too_large(byte_count size, byte_count limit, const std::string& why, const std::string& remedy) {
  return sized(size) + " of data is more than " + sized(limit) + ", " + why + "; " + remedy;
}

const char* const reach_remedy =
    "read it from a file when the program runs, or place it in a section (SECTION, --section) that your linker "
    "script puts after the program's own data";

std::string reach_problem(byte_count size, byte_count limit, const std::string& target, const std::string& section) {
  if (!section.empty() || size <= limit) return "";
  return too_large(size, limit, "the most that " + target + " code built the default way reaches past", reach_remedy);
}

std::string address_space_problem(byte_count size) {
  if (size < address_space_32) return "";
  return sized(size) + " of data is " + sized(address_space_32) +
         " or more, which a 32-bit target's address space can't hold; embed it for a 64-bit target, or read it "
         "from a file when the program runs";
}

}  // namespace

bool in_large_section(const elf_target& target, byte_count size, const std::string& section) {
  return target.wide && target.machine == elf::machine_x86_64 && section.empty() && size >= large_data_size;
}

std::string elf_size_problem(const elf_target& target, byte_count size, const std::string& section) {
  if (!target.wide) return address_space_problem(size);
  if (target.machine == elf::machine_x86_64) return "";  // the large section, or the section asked for
  if (target.machine == elf::machine_aarch64) return reach_problem(size, reach_aarch64, "AArch64", section);
  return reach_problem(size, reach_32, "this target's", section);
}

std::string mach_o_size_problem(const mach_o_target& target, byte_count size, const std::string& section) {
  if (target.cpu_type == mach_o_arm64) return reach_problem(size, reach_aarch64, "arm64", section);
  return reach_problem(size, reach_32, "x86-64", section);
}

std::string coff_size_problem(coff_machine machine, byte_count size) {
  if (machine == coff_machine::x86) return address_space_problem(size);
  // A COFF section holds under 4 GiB, and MSVC's linker makes no image of 2 GiB or more.
  if (size <= reach_32) return "";
  return too_large(size, reach_32, "the most a Windows program's image holds beside its code",
                   "read it from a file when the program runs");
}

std::string size_guard(byte_count size, const std::string& section) {
  const bool reach_limited = section.empty();
  std::string text = compile_error("defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ < 8", address_space_problem(size));
  if (reach_limited) {
    text += compile_error("defined(__aarch64__) || defined(__arm64__)", reach_problem(size, reach_aarch64, "AArch64", section));
    text += compile_error("defined(__x86_64__) && !defined(__ELF__)", reach_problem(size, reach_32, "x86-64", section));
    text += compile_error(
        "defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ >= 8 && !defined(__x86_64__) && !defined(__aarch64__) && "
        "!defined(__arm64__)",
        reach_problem(size, reach_32, "this target's", section));
  }
  return text;
}

}  // namespace arraysrc::embed
