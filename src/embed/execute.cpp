#include "embed/execute.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <unordered_set>
#include <vector>

#include "embed/bundle_text.h"
#include "embed/coff_object.h"
#include "embed/data_limits.h"
#include "embed/elf_object.h"
#include "embed/embed_text.h"
#include "embed/live_source.h"
#include "embed/mach_o_object.h"
#include "embed/options.h"
#include "embed/outputs.h"
#include "embed/placements.h"
#include "embed/table_object.h"
#include "files/file_system.h"
#include "files/messages.h"
#include "files/paths.h"

namespace arraysrc::embed {

using namespace files;

namespace {

/// What the outputs of one run are made from, as far as it has come.
struct run_state {
  const std::string& program;
  const embed_request& request;
  const embed_plan& plan;
  input_file input;                  // the file embedded; for bundles, the blob once written
  std::vector<bundle_file> files;    // a bundle's, with their offsets once the blob is written
  std::vector<std::string> folders;  // the folders walked, for the depfile
  live_bundle live;                  // what a live bundle reads, where it is one
  embedded_data data;
  std::string blob_symbol;  // the blob's, where it is an object of its own
  bool unchanged = false;   // a manifest says the outputs are what this run would write
};

// The status of an output written from `reader`, with the message naming
// the file that failed it.
int reported_from(run_state& run, const std::string& path, write_result result, const byte_reader& reader) {
  if (reader.state == read_state::not_opened) {
    return input_failure(run.program, reader.failed_path, reader.open_result, reader.current);
  }
  return reported(run.program, path, result, reader.failed_path);
}

coff_layout coff_layout_of(const embed_request& request, const std::string& symbol, byte_count alignment) {
  coff_layout layout;
  layout.machine = request.machine;
  layout.symbol = symbol;
  if (alignment > 0) layout.alignment = alignment;
  if (!request.layout.section.empty()) layout.section = request.layout.section;
  return layout;
}

// Past the depfile limit a depfile would cost the build tools more than the
// walk does (Ninja reads it on every run, in time that grows faster than its
// length), so it names the lists and a file that is never made, and the rule
// runs on every build; a manifest of every input's size, time and identity,
// beside the depfile, then ends an unchanged run after the walk.
bool checks_itself(const run_state& run) {
  const embed_request& request = run.request;
  return !request.depfile.empty() && !request.live && run.files.size() > request.depfile_limit;
}

std::string manifest_path(const embed_request& request) { return request.depfile + ".manifest"; }

std::string placement_path(const embed_request& request) { return request.depfile + ".placements"; }

// An ELF or Mach-O object of everything `reader` has, for the template's target.
write_result write_native_object(const std::string& path, byte_reader& reader, const object_target& target,
                                 const object_layout& layout, const file_status& input) {
  std::string head;
  std::string tail;
  const byte_count size = total_size(reader);
  const bool framed = target.family == object_family::elf ? elf_frame(target.elf, layout, size, head, tail)
                                                          : mach_o_frame(target.mach_o, layout, size, head, tail);
  if (!framed) return write_result::failed;
  return write_framed(path, head, reader, tail, input);
}

object_layout native_layout(const embed_request& request, const std::string& symbol, byte_count alignment) {
  object_layout layout;
  layout.section = request.layout.section;
  layout.alignment = alignment > 0 ? alignment : 16;
  layout.symbol = symbol;
  return layout;
}

// A piece of the blob, with its size as the walk saw it, else as it is now.
byte_piece sized_piece(const std::string& path, const file_status& seen = file_status()) {
  byte_piece piece{path};
  piece.seen = seen.kind == file_kind::regular ? seen : status_of(path);
  piece.size = static_cast<byte_count>(piece.seen.size);
  return piece;
}

// The blob's pieces: each file (unless only its gzip copy is stored), then
// its stored compressed copies.
std::vector<byte_piece> blob_pieces(const std::vector<bundle_file>& files) {
  std::vector<byte_piece> pieces;
  for (const bundle_file& file : files) {
    if (file.raw_stored) pieces.push_back(sized_piece(file.source, file.seen));
    if (!file.gzip_source.empty()) pieces.push_back(sized_piece(file.gzip_source));
    if (!file.br_source.empty()) pieces.push_back(sized_piece(file.br_source));
  }
  return pieces;
}

// Where each piece will lie, for a reading that checks every size as it
// goes; the blob's size.
byte_count measure_pieces(std::vector<byte_piece>& pieces, byte_count alignment) {
  byte_count size = 0;
  for (byte_piece& piece : pieces) {
    size += (alignment - size % alignment) % alignment;
    piece.offset = size;
    piece.measured = true;
    size += piece.size + 1;
  }
  return size;
}

// Where each file and copy lies, and each file's hash, once `pieces` are read.
void place_files(std::vector<bundle_file>& files, const std::vector<byte_piece>& pieces) {
  std::size_t next = 0;
  for (bundle_file& file : files) {
    if (file.raw_stored) {
      file.offset = pieces[next].offset;
      file.size = pieces[next].size;
      file.hash = pieces[next++].hash;
    }
    if (!file.gzip_source.empty()) {
      file.gzip_offset = pieces[next].offset;
      file.gzip_size = pieces[next++].size;
    }
    if (!file.br_source.empty()) {
      file.br_offset = pieces[next].offset;
      file.br_size = pieces[next++].size;
    }
  }
}

// The table's sections, where the object holds them.
elf_additions table_if_any(const run_state& run) {
  const embed_request& request = run.request;
  if (!table_in_object(request.target)) return elf_additions();
  return table_sections(request.name, request.target.elf, run.files, request.mime_types);
}

// The blob's ELF object in one reading of the files: ELF names the symbol
// (after every file's hash) only after the data, and the name's length is
// fixed, so the head is written before the hashes are known. So is the
// table's length, where the object holds it: only its values wait.
int write_blob_elf(run_state& run, const std::string& path, std::vector<byte_piece>& pieces, byte_count alignment) {
  const elf_target& target = run.request.target.elf;
  object_layout layout = native_layout(run.request, blob_object_symbol(run.request.name, 0), alignment);
  std::string head;
  std::string tail;
  if (!elf_frame(target, layout, run.data.size, head, tail, table_if_any(run))) {
    return reported(run.program, path, write_result::failed);
  }
  // Past the depfile limit, the files unchanged since the last run are
  // copied from its object, in one reading of it.
  const bool recorded = checks_itself(run);
  std::unique_ptr<char[]> previous_buffer;  // outlives the stream it buffers
  input_file previous;
  if (recorded) {
    const placements last = read_placements(placement_path(run.request), path, run.request.arguments_hash);
    previous.stream = file_handle(last.empty() ? nullptr : open_for_reading(path));
    if (previous.stream) {
      // Read in large steps: the pieces are small, and most are there.
      constexpr std::size_t buffer_size = 1 << 20;
      previous_buffer = std::make_unique<char[]>(buffer_size);
      (void)std::setvbuf(previous.stream.get(), previous_buffer.get(), _IOFBF, buffer_size);
      reuse_placements(pieces, last);
    }
  }
  byte_reader reader = read_pieces(pieces, alignment, true, true);
  reader.hashing_all = false;
  if (previous.stream) reader.previous = &previous;
  piecewise_output output;
  write_result result = begin_pieces(output, path, file_status{});
  if (result == write_result::written && !write_piece(output, head)) result = write_result::failed;
  if (result == write_result::written) result = write_read_bytes(output, reader);
  if (previous.stream) (void)previous.stream.close();  // Windows replaces no file that is open
  if (result == write_result::written) {
    place_files(run.files, pieces);
    run.blob_symbol = blob_object_symbol(run.request.name, placement_hash(run.files, run.data.size));
    layout.symbol = run.blob_symbol;
    std::string named_head;
    const bool framed =
        elf_frame(target, layout, run.data.size, named_head, tail, table_if_any(run)) && named_head == head;
    result = framed && write_piece(output, tail) ? finish_pieces(output) : write_result::failed;
    if (!framed) discard_output(output.output);
  }
  if (result == write_result::written && recorded &&
      !write_placements(placement_path(run.request), path, run.request.arguments_hash, pieces,
                        static_cast<byte_count>(head.size()))) {
    return reported(run.program, placement_path(run.request), write_result::failed);
  }
  return reported_from(run, path, result, reader);
}

// The blob's ELF or Mach-O object, read from the files themselves. Mach-O
// names the symbol before the data, so the files are read twice: first for
// where every file lies and what it holds, for the table and the symbol;
// then into the object, every file checked against the first reading.
int write_blob_object(run_state& run, const std::string& path) {
  std::vector<byte_piece> pieces = blob_pieces(run.files);
  const byte_count alignment = file_alignment(run.request.layout);
  run.data.size = measure_pieces(pieces, alignment);
  if (run.request.target.family == object_family::elf) return write_blob_elf(run, path, pieces, alignment);
  byte_reader first = read_pieces(pieces, alignment, true, true);
  if (!read_through(first)) return reported_from(run, path, write_result::read_failed, first);
  std::vector<std::uint64_t> first_hashes;
  for (const byte_piece& piece : pieces) first_hashes.push_back(piece.hash);
  place_files(run.files, pieces);
  run.blob_symbol = blob_object_symbol(run.request.name, placement_hash(run.files, run.data.size));
  const object_layout layout = native_layout(run.request, run.blob_symbol, alignment);
  byte_reader reader = read_pieces(pieces, alignment, true, true);
  const int status = reported_from(
      run, path, write_native_object(path, reader, run.request.target, layout, file_status{}), reader);
  for (std::size_t i = 0; i < pieces.size() && status == status_success; ++i) {
    if (pieces[i].hash != first_hashes[i]) {
      return reported(run.program, path, write_result::read_failed, pieces[i].path);
    }
  }
  return status;
}

// One input in the manifest: its name in the bundle, its path, and the
// state that any change to it changes (as the walk saw it, where it did).
std::string manifest_line(const std::string& name, const std::string& path, file_status status = file_status()) {
  if (status.kind == file_kind::missing) status = status_of(path);
  return name + '\t' + path + '\t' + file_state(status) + '\n';
}

// What this run would read, as it stands: the command line, each input's
// state, and whether every output is there.
std::string manifest_text(const run_state& run) {
  const embed_request& request = run.request;
  // The program itself too, where it was run by its path: a rebuilt tool of
  // one version may write other outputs.
  std::string text = "arraysrc-embed manifest " + hexadecimal(request.arguments_hash) + "\n" +
                     manifest_line("", run.program);
  for (const std::string& list : request.file_lists) text += manifest_line("", list);
  if (!request.template_path.empty()) text += manifest_line("", request.template_path);
  for (const bundle_file& file : run.files) text += manifest_line(file.path, file.source, file.seen);
  for (const planned_output& output : run.plan.outputs) {
    if (output.kind == output_kind::depfile) continue;
    text += (status_of(output.path).kind == file_kind::regular ? "+" : "-") + output.path + '\n';
  }
  return text;
}

std::string depfile_of(const run_state& run) {
  const embed_request& request = run.request;
  if (!checks_itself(run)) return depfile_text(request.depfile_target, run.files, run.folders);
  std::vector<std::string> prerequisites = request.file_lists;
  prerequisites.push_back(request.depfile + ".every-build");
  return depfile_text(request.depfile_target, {}, prerequisites);
}

// One output, from the input (or the blob) and what the outputs before it left.
int write_output(run_state& run, const planned_output& output) {
  const embed_request& request = run.request;
  const std::string& path = output.path;
  const file_status& identity = run.input.identity;
  const file_status none;
  std::vector<byte_piece> pieces{byte_piece{request.input, &run.input}};
  switch (output.kind) {
    case output_kind::input_copy: {
      byte_reader reader = read_pieces(pieces, 1, request.layout.text, true);
      const int status = reported_from(run, path, write_copy(path, reader, identity), reader);
      run.data.hash = reader.hash;
      return status;
    }
    case output_kind::array_text: {
      // Made from the copy (or the blob) just written, so that it holds what #embed and .incbin read.
      input_file copy;
      if (const int opened = open_input_or_fail(run.program, run.plan.bytes_path, copy); opened != status_success) {
        return opened;
      }
      pieces = {byte_piece{run.plan.bytes_path, &copy}};
      byte_reader reader = read_pieces(pieces, 1, false, false);
      const bool bundle = request.command == embed_command::bundle;
      const std::string opening = bundle ? bundle_array_opening(request.name)
                                         : array_opening(run.data, request.command == embed_command::object);
      return reported_from(run, path,
                           write_array_text(path, reader, copy.size, run.data.name, opening, bundle ? none : identity),
                           reader);
    }
    case output_kind::array_header: {
      byte_reader reader = read_pieces(pieces, 1, false, false);
      return reported_from(run, path, write_array_text(path, reader, run.input.size, request.name, "", identity),
                           reader);
    }
    case output_kind::embed_header:
      return reported(run.program, path, write_text(path, embed_header(run.data), identity));
    case output_kind::object_header:
      return reported(run.program, path, write_text(path, object_header(run.data, request.symbol), identity));
    case output_kind::object_source: {
      const std::string text = request.format == object_format::native
                                   ? object_stub(run.data)
                                   : object_source(run.data, request.symbol, run.plan.bytes_path);
      return reported(run.program, path, write_text(path, text, identity));
    }
    case output_kind::input_object: {
      // An empty input still gives one byte.
      byte_reader reader = read_pieces(pieces, 1, request.layout.text || run.input.size == 0, false);
      if (request.format == object_format::native) {
        const object_layout layout = native_layout(request, request.symbol, request.layout.alignment);
        return reported_from(run, path, write_native_object(path, reader, request.target, layout, identity),
                             reader);
      }
      const coff_layout layout = coff_layout_of(request, request.name, request.layout.alignment);
      return reported_from(run, path, write_coff_object(path, reader, layout, identity), reader);
    }
    case output_kind::template_copy: {
      pieces = {byte_piece{request.template_path}};
      byte_reader reader = read_pieces(pieces, 1, false, false);
      return reported_from(run, path, write_copy(path, reader, identity), reader);
    }
    case output_kind::blob: {
      pieces = blob_pieces(run.files);
      byte_reader reader = read_pieces(pieces, file_alignment(request.layout), true, true);
      const int status = reported_from(run, path, write_copy(path, reader, none), reader);
      if (status != status_success) return status;
      place_files(run.files, pieces);
      run.data.hash = reader.hash;
      // What the blob's other outputs are made from.
      const int opened = open_input_or_fail(run.program, path, run.input);
      run.data.size = run.input.size;
      return opened;
    }
    case output_kind::blob_object: {
      if (request.format == object_format::native) return write_blob_object(run, path);
      pieces = {byte_piece{run.plan.bytes_path, &run.input}};
      byte_reader reader = read_pieces(pieces, 1, run.input.size == 0, false);
      run.blob_symbol = blob_object_symbol(request.name, placement_hash(run.files, run.input.size));
      const coff_layout layout = coff_layout_of(request, run.blob_symbol, file_alignment(request.layout));
      return reported_from(run, path, write_coff_object(path, reader, layout, none), reader);
    }
    case output_kind::bundle_header:
      return reported(run.program, path,
                      write_text(path, bundle_header(request.name, false, request.store_compressed), none));
    case output_kind::bundle_source: {
      if (request.format == object_format::native && table_in_object(request.target)) {
        return reported(run.program, path,
                        write_text(path, bundle_lookup_source(request.name, request.store_compressed), none));
      }
      const blob_reference blob{request.format, run.plan.bytes_path, base_name(run.plan.array_path),
                                run.blob_symbol};
      const std::string text = bundle_source(request.name, request.layout, blob, run.files, run.data.size,
                                             run.data.hash, request.mime_types, request.store_compressed);
      return reported(run.program, path, write_text(path, text, none));
    }
    case output_kind::live_header:
      return reported(run.program, path,
                      write_text(path, bundle_header(request.name, true, request.store_compressed), none));
    case output_kind::live_source:
      return reported(run.program, path, write_text(path, live_source(run.live), none));
    case output_kind::depfile:
      return reported(run.program, path, write_text(path, depfile_of(run), none));
  }
  return status_success;
}

// How many threads compress: --jobs, else ARRAYSRC_JOBS, else one a
// hardware thread.
unsigned compress_threads(const embed_request& request) {
  unsigned threads = request.jobs;
  const char* asked = std::getenv("ARRAYSRC_JOBS");
  if (threads == 0 && asked != nullptr && !parse_jobs(asked, threads)) threads = 0;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  return threads;
}

// The compressed copies the bundle stores: each file's bytes hashed, and
// each copy made once per content into the cache, which keeps only what this
// run uses. A copy is stored where it saves enough of the size.
int prepare_copies(run_state& run) {
  const embed_request& request = run.request;
  if (request.compress.empty()) return status_success;
  std::vector<byte_piece> pieces;
  for (const bundle_file& file : run.files) pieces.push_back(byte_piece{file.source});
  byte_reader reader = read_pieces(pieces, 1, false, true);
  if (!read_through(reader)) return reported_from(run, request.data_source, write_result::read_failed, reader);
  const std::string cache = request.compress_cache.empty() ? request.data_source + ".arraysrc-compressed"
                                                           : request.compress_cache;
  if (!make_folder(cache)) return fail(run.program, "can't make folder", cache, status_io_failed);
  // The copies not in the cache yet, made on every core; then each stored
  // where it saves enough.
  std::vector<std::string> kept;
  std::vector<copy_job> jobs;
  std::unordered_set<std::string> queued;  // a content many files hold is compressed once
  for (std::size_t i = 0; i < run.files.size(); ++i) {
    if (!request.compress_all && compressed_already(run.files[i].path)) continue;
    for (const codec which : request.compress) {
      const std::string copy = cached_copy_path(cache, which, pieces[i].hash, pieces[i].size);
      kept.push_back(base_name(copy));
      if (queued.insert(copy).second && status_of(copy).kind != file_kind::regular) {
        copy_job job;
        job.which = which;
        job.source = run.files[i].source;
        job.target = copy;
        jobs.push_back(std::move(job));
      }
    }
  }
  std::string problem;
  if (!make_copies(jobs, compress_threads(request), problem)) {
    return fail(run.program, "can't store a compressed copy", problem, status_io_failed);
  }
  for (std::size_t i = 0; i < run.files.size(); ++i) {
    bundle_file& file = run.files[i];
    if (!request.compress_all && compressed_already(file.path)) continue;
    for (const codec which : request.compress) {
      const std::string copy = cached_copy_path(cache, which, pieces[i].hash, pieces[i].size);
      input_file made;
      if (const int opened = open_input_or_fail(run.program, copy, made); opened != status_success) return opened;
      const bool saves = made.size * 100 <= pieces[i].size * (100 - request.compress_min_saving) && made.size > 0;
      if (saves) (which == codec::gzip ? file.gzip_source : file.br_source) = copy;
    }
    // Only the gzip copy, where it is stored: checked to decode to the bytes
    // the table describes, so that a damaged cache never becomes the file.
    if (request.store_compressed && !file.gzip_source.empty()) {
      if (!gzip_holds(file.gzip_source, pieces[i].hash, pieces[i].size)) {
        return fail(run.program, "can't store a compressed copy", file.gzip_source + " doesn't decode to " + file.source,
                    status_io_failed);
      }
      file.raw_stored = false;
      file.size = pieces[i].size;
      file.hash = pieces[i].hash;
    }
  }
  std::vector<std::string> names;
  if (list_folder(cache, names)) {
    const std::unordered_set<std::string> used(kept.begin(), kept.end());
    for (const std::string& name : names) {
      if (used.count(name) == 0) (void)remove_if_present(cache + "/" + name);
    }
  }
  return status_success;
}

// A listed pipe would wait for a writer, and a device such as /dev/zero never
// ends: only files are read, as the walk takes only files.
int refuse_special_files(const run_state& run, const std::vector<bundle_file>& listed) {
  for (const bundle_file& file : listed) {
    if (status_of(file.source).kind == file_kind::other) {
      return fail(run.program, "is no file (a pipe, a device or a socket)", file.source, status_input_not_opened);
    }
  }
  return status_success;
}

// What a live bundle reads, by absolute paths, since the program may run
// anywhere: the folder and the listed files, none of them read now.
int record_live(run_state& run) {
  const embed_request& request = run.request;
  live_bundle& live = run.live;
  live.name = request.name;
  live.selection = request.selection;
  live.types = request.mime_types;
  live.alignment = file_alignment(request.layout);
  live.reader = request.store_compressed;
  if (!request.selection.directory.empty()) live.folder = absolute_path(request.selection.directory);
  for (bundle_file& file : live.listed) file.source = absolute_path(file.source);
  // The depfile names the lists alone (see gather_files), so that no edit
  // reruns the build.
  return status_success;
}

// The bundle's files: walked, listed and sorted, leaving out its own outputs
// where the tree holds the build folder.
int gather_files(run_state& run) {
  const embed_request& request = run.request;
  std::vector<bundle_file> listed = request.selection.listed;
  // The lists are read too, and the depfile names them: a build tool that
  // drops a rule with no prerequisite (CMake) would rerun an empty bundle's
  // rule every time.
  run.folders = request.file_lists;
  for (const std::string& list : request.file_lists) {
    if (!read_list(list, listed)) return fail(run.program, "can't open source file", list, status_input_not_opened);
  }
  std::vector<file_status> outputs;
  for (const planned_output& output : run.plan.outputs) outputs.push_back(status_of(output.path));
  for (const std::string& stale : run.plan.stale) outputs.push_back(status_of(stale));
  const std::string& directory = request.selection.directory;
  std::string problem;
  if (!directory.empty() && status_of(directory).kind != file_kind::directory) {
    return fail(run.program, "can't open source folder", directory, status_input_not_opened);
  }
  // A live bundle walks its folder when the program runs.
  if (!directory.empty() && !request.live) {
    std::vector<std::string> unmatched;
    if (!walk_directory(request.selection, outputs, run.files, run.folders, unmatched, problem)) {
      return fail(run.program, "can't read source folder", problem, status_io_failed);
    }
    // Not an error: the folder may fill later. But never silently nothing.
    for (const std::string& glob : unmatched) {
      std::fprintf(stderr, "%s: --glob '%s' matches no file in '%s'\n", run.program.c_str(), glob.c_str(),
                   directory.c_str());
    }
  }
  bundle_selection named = request.selection;
  named.listed = listed;
  std::vector<bundle_file>& bundled = request.live ? run.live.listed : run.files;
  if (!add_listed_files(named, bundled, problem)) {
    return refuse(run.program, "'" + problem + "' is not inside the base folder '" + request.selection.base + "'");
  }
  if (const int listed_status = refuse_special_files(run, listed); listed_status != status_success) {
    return listed_status;
  }
  if (!sort_files(bundled, problem)) return refuse(run.program, "two files have the path '" + problem + "'");
  if (request.live) return record_live(run);
  if (checks_itself(run)) {
    std::string previous;
    run.unchanged = read_text(manifest_path(request), previous) && previous == manifest_text(run);
    if (run.unchanged) return status_success;
  }
  // A run that stops half-way leaves no manifest to trust.
  (void)remove_if_present(manifest_path(request));
  return prepare_copies(run);
}

// The blob's size as the files stand: each piece aligned, then its zero byte.
byte_count estimated_blob_size(const std::vector<bundle_file>& files, byte_count alignment) {
  std::vector<byte_piece> pieces = blob_pieces(files);
  return measure_pieces(pieces, alignment);
}

// Data the target or the object format can't hold is refused before anything
// is written, never left to fail the link. A data source that assembles the
// bytes says it where it is compiled, for the target it is compiled for.
int refuse_oversized(const run_state& run) {
  const embed_request& request = run.request;
  if (request.live || request.format == object_format::data_source) return status_success;
  const byte_count size = request.command == embed_command::bundle
                              ? estimated_blob_size(run.files, file_alignment(request.layout))
                              : run.input.size + (request.layout.text ? 1 : 0);
  const std::string& section = request.layout.section;
  const std::string problem = request.format == object_format::coff ? coff_size_problem(request.machine, size)
                              : request.target.family == object_family::elf
                                  ? elf_size_problem(request.target.elf, size, section)
                                  : mach_o_size_problem(request.target.mach_o, size, section);
  return problem.empty() ? status_success : refuse(run.program, problem);
}

}  // namespace

int read_target(const std::string& program, embed_request& request) {
  if (request.format != object_format::native) return status_success;
  // An empty object is a few kilobytes; anything much larger is no template.
  constexpr byte_count largest_template = 16 << 20;
  input_file opened;
  if (const int status = open_input_or_fail(program, request.template_path, opened); status != status_success) {
    return status;
  }
  std::vector<byte_piece> pieces{byte_piece{request.template_path, &opened}};
  byte_reader reader = read_pieces(pieces, 1, false, false);
  std::string bytes;
  std::span<const unsigned char> read;
  while (opened.size <= largest_template && next_bytes(reader, read)) bytes.append(read.begin(), read.end());
  if (reader.state == read_state::read_failed) {
    return fail(program, "can't read source file", request.template_path, status_io_failed);
  }
  std::string problem = "larger than any empty object";
  if (opened.size <= largest_template && read_object_template(bytes, request.target, problem)) {
    if (request.target.family != object_family::mach_o) return status_success;
    const std::string problem_on_mach_o = mach_o_problem(request.symbol, request.layout.section);
    return problem_on_mach_o.empty() ? status_success : refuse(program, problem_on_mach_o);
  }
  // Never a wrong object: the compiler assembles the bytes, and the template
  // itself, an empty object, stands where the data's object would. A
  // WebAssembly compiler assembles them in a data segment of their own; for
  // a template of no target known here, the array text is written too, for
  // a compiler that can't assemble them.
  request.format = object_format::data_source;
  if (bytes.compare(0, 4, std::string("\0asm", 4)) == 0) return status_success;
  std::fprintf(stderr, "%s: '%s' is %s; the data source assembles the bytes with .incbin instead\n",
               program.c_str(), request.template_path.c_str(), problem.c_str());
  request.array_text = true;
  return status_success;
}

int execute_plan(const std::string& program, const embed_request& request, const embed_plan& plan) {
  run_state run{program, request, plan, {}, {}, {}, {}, {}, {}};
  run.data.name = request.name;
  run.data.layout = request.layout;
  run.data.header_include = base_name(request.header);
  run.data.bytes_include = base_name(plan.bytes_path);
  run.data.array_include = base_name(plan.array_path);
  const int started = request.command == embed_command::bundle
                          ? gather_files(run)
                          : open_input_or_fail(program, request.input, run.input);
  if (started != status_success) return started;
  if (run.unchanged) return status_success;
  if (const int limited = refuse_oversized(run); limited != status_success) return limited;
  run.data.size = run.input.size;
  for (const planned_output& output : plan.outputs) {
    if (const int status = write_output(run, output); status != status_success) return status;
  }
  for (const std::string& stale : plan.stale) (void)remove_if_present(stale);
  if (checks_itself(run)) {
    const std::string manifest = manifest_path(request);
    return reported(program, manifest, write_text(manifest, manifest_text(run), file_status{}));
  }
  return status_success;
}

}  // namespace arraysrc::embed
