// Random data, a random array name and a random chunk splitting, converted
// exactly as the tool converts a file, then read back independently: the text
// is parsed into bytes and compared with the input, and every line's shape,
// the define line and the total length are checked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "arraysrc/array_writer.h"
#include "arraysrc/chunk_stream.h"

namespace {

using namespace arraysrc;

array_writer writer;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "arraysrc_fuzz: %s\n", what);
    std::abort();
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case digits are wrong too
}

// Opens a writer on a growing memory stream; `text` and `length` follow it.
std::FILE* start(char** text, std::size_t* length) {
  std::FILE* out = open_memstream(text, length);
  check(out != nullptr, "open_memstream");
  start_writer(writer, out);
  return out;
}

// Closing the stream is what settles `text` and `length`.
std::string finish(std::FILE* out, char** text, const std::size_t* length) {
  check(std::fclose(out) == 0, "close");
  std::string result(*text, *length);
  std::free(*text);
  return result;
}

// The tool's own path: the bytes in a stream, read through `buffer`.
std::string convert_as_tool(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size == 0 ? 1 : size, "rb");
  check(in != nullptr, "fmemopen");
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = start(&text, &length);
  check(write_header(writer, name.c_str(), static_cast<byte_count>(size)), "header");
  check(stream_bytes(in, writer, static_cast<byte_count>(size)) == stream_result::done, "stream");
  check(finish_array(writer), "finish");
  std::fclose(in);
  return finish(out, &text, &length);
}

// The same bytes handed over in random spans and single bytes.
std::string convert_split(const std::string& name, const std::uint8_t* data, std::size_t size,
                          std::uint32_t seed) {
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = start(&text, &length);
  check(write_header(writer, name.c_str(), static_cast<byte_count>(size)), "header");
  std::size_t at = 0;
  while (at < size) {
    seed = seed * 1103515245u + 12345u;
    std::size_t take = 1 + (seed >> 8) % ((seed & 1) ? 30 : 9000);
    if (take > size - at) take = size - at;
    const bool ends = at + take == size;
    const bool ok = take == 1 ? write_byte(writer, data[at], ends)
                              : write_bytes(writer, std::span(data + at, take), ends);
    check(ok, "write");
    at += take;
  }
  check(finish_array(writer), "finish");
  return finish(out, &text, &length);
}

// Reads the text back without trusting the writer's layout code.
void verify(const std::string& text, const std::string& name, const std::uint8_t* data,
            std::size_t size) {
  const std::string header = "#define " + name + "_SIZE " + std::to_string(size) + "\n" +
                             "static const unsigned char " + name + "[] = {\n";
  check(text.compare(0, header.size(), header) == 0, "header lines");
  if (size > 0) {
    const std::size_t expected_length = 55 + 2 * name.size() + std::to_string(size).size() +
                                        6 * size + 5 * ((size - 1) / 12);
    check(text.size() == expected_length, "length formula");
  }
  std::size_t at = header.size();
  std::size_t index = 0;
  const std::size_t entries = size == 0 ? 1 : size;  // an empty input has one placeholder
  while (index < entries) {
    check(text.compare(at, 4, "    ") == 0, "indent");
    at += 4;
    for (int column = 0; column < 12 && index < entries; ++column, ++index) {
      check(at + 6 <= text.size() && text[at] == '0' && text[at + 1] == 'x', "prefix");
      const int high = hex_digit(text[at + 2]);
      const int low = hex_digit(text[at + 3]);
      check(high >= 0 && low >= 0, "digits");
      const int expected = size == 0 ? 0 : data[index];
      check(high * 16 + low == expected, "value");
      at += 4;
      if (index + 1 == entries) {
        check(text.compare(at, 4, " };\n") == 0, "closing");
        at += 4;
      } else {
        check(text.compare(at, 2, ", ") == 0, "separator");
        at += 2;
      }
    }
    if (index < entries) {
      check(text[at] == '\n', "line end");
      ++at;
    }
  }
  check(at == text.size(), "trailing text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  // The first bytes choose a name and a splitting; the rest is the input.
  std::uint32_t seed;
  std::memcpy(&seed, data, 4);
  const std::size_t name_length = 1 + data[4] % 16;
  if (size < 5 + name_length) return 0;
  std::string name;
  for (std::size_t i = 0; i < name_length; ++i) {
    const char c = static_cast<char>(data[5 + i]);
    name += c == '\0' ? '_' : c;  // a name is an argument: it has no NUL
  }
  const std::uint8_t* input = data + 5 + name_length;
  const std::size_t input_size = size - 5 - name_length;

  const std::string as_tool = convert_as_tool(name, input, input_size);
  verify(as_tool, name, input, input_size);
  check(convert_split(name, input, input_size, seed) == as_tool, "split differs from tool");
  return 0;
}
