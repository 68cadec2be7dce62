#!/bin/bash
# Plants one-line faults in the sources, one at a time, runs the step of the
# suite that should catch each, restores the file and says whether it was
# caught. Run by hand, after the ci preset has built: a fault that passes
# shows a promise no test keeps.
# Usage: tests/plant_faults.sh [NAME_FILTER]   (build/ci must be built)
set -u
cd "$(dirname "$0")/.."
build=build/ci
only=${1:-}

# name | file | sed expression planting the fault | the step that should catch it
faults=(
  "live: '..' passes the path check under --hidden|src/runtime/live.c.in|s/(length == 2 \&\& name\[0\] == '.' \&\& name\[1\] == '.')/(length == 2 \&\& name[0] == '.' \&\& name[1] == '.' \&\& !arraysrc_live_hidden)/|roundtrip:a live bundle: gcc"
  "live: a changed file is taken at its first reading|src/runtime/live.c.in|s/#define ARRAYSRC_LIVE_SETTLE_MS 150/#define ARRAYSRC_LIVE_SETTLE_MS 0/|roundtrip:8 readers"
  "symbols: a bundle's object symbol ignores the files' hashes|src/embed/bundle_text.cpp|s/hexadecimal(file.hash) + ','/hexadecimal(0) + ','/|roundtrip:two runs"
  "symbols: ELF data symbols have default visibility|src/embed/elf_object.cpp|s/visibility_hidden = 2;/visibility_hidden = 0;/|roundtrip:two runs"
  "alignment: bundle files aligned to 8, not 16|src/embed/bundle_text.cpp|s/layout.alignment : 16;/layout.alignment : 8;/|roundtrip:gcc -std=c99 bundle"
  "validators: FNV-1a with another prime|src/embed/byte_reader.cpp|s/hash \*= 0x100000001b3u;/hash *= 0x100000001b5u;/|roundtrip:gcc -std=c99 bundle"
  "compression: half the minimum saving asked|src/embed/execute.cpp|s/(100 - request.compress_min_saving)/(100 - request.compress_min_saving \/ 2)/|cmake:seeded combinations"
  "types: extensions compared with their case|src/embed/mime_types.cpp|s/if (lower(a\[i\]) != lower(b\[i\])) return false;/if (lower(a[i]) != b[i]) return false;/|cmake:seeded combinations"
  "globs: '*' runs past a '/'|src/embed/bundle_files.cpp|s/      if (i < path.size() \&\& path\[i\] == '\/') break;/      (void)0;/|cmake:seeded combinations"
  "lookup: a slot's file taken when its path sorts after the one looked for|src/runtime/lookup.c.in|s/_arraysrc_compare(path, file->path) == 0) return file;/_arraysrc_compare(path, file->path) <= 0) return file;/|roundtrip:gcc -std=c99 bundle"
  "WebAssembly: data sources don't assemble for wasm|src/embed/embed_text.cpp|s/ .. defined(__wasm__))/)/|cmake:WebAssembly"
  "placements: a recorded file's bytes copied whatever its state|src/embed/placements.cpp|s/found->second.state != file_state(piece.seen)/found->second.state.empty()/|cmake:10,050 files"
  "placements: a file's status change time not in its state|src/embed/placements.cpp|s/hexadecimal(status.status_changed)/std::string()/|cmake:10,050 files"
  "placements: the framing between copied pieces read one byte short|src/embed/byte_reader.cpp|s/std::fread(copy_buffer, 1, static_cast<std::size_t>(gap), stream) == static_cast<std::size_t>(gap)/std::fread(copy_buffer, 1, static_cast<std::size_t>(gap) - 1, stream) == static_cast<std::size_t>(gap) - 1/|cmake:10,050 files"
  "placements: a copied piece sought one byte on|src/embed/byte_reader.cpp|s/!files::seek_to(stream, piece.reused_at)/!files::seek_to(stream, piece.reused_at + 1)/|cmake:10,050 files"
  "table object: a file's size one more|src/embed/table_object.cpp|s/writer.number(file.size);/writer.number(file.size + 1);/|unit:TableObject.*"
  "placements: the hash read from the place's field|src/embed/placements.cpp|s/read_hexadecimal(fields\[8\], piece.hash)/read_hexadecimal(fields[7], piece.hash)/|unit:ByteReader.*"
  "manifest: an unchanged run trusted without comparing|src/embed/execute.cpp|s/ \&\& previous == manifest_text(run);/;/|cmake:10,050 files"
  "depfiles: walked folders left out|src/embed/bundle_files.cpp|s/prerequisites.insert(prerequisites.end(), folders.begin(), folders.end());/prerequisites.insert(prerequisites.end(), folders.begin(), folders.begin());/|cmake:bundles follow their tree"
  "decoder: a wrong entry in the CRC-32 table|src/runtime/read.c.in|s/0x9b64c2b0UL/0x9b64c2b1UL/|ctest:runtime_read"
  "decoder: a stored length's low byte not checked against its complement|src/runtime/read.c.in|s/(s->in\[s->in_at\] ^ s->in\[s->in_at + 2\]) != 0xff/0/|ctest:runtime_read"
  "table object: REL addends left out of the table's bytes|src/embed/elf_object.cpp|s/contents.replace(address.at, addend.size(), addend);/contents.replace(address.at, 0, addend.substr(0, 0));/|roundtrip:i686-linux-gnu : bundle"
  "table object: a file's address one byte on|src/embed/table_object.cpp|s/if (file.raw_stored) writer.address(the_data, file.offset);/if (file.raw_stored) writer.address(the_data, file.offset + 1);/|roundtrip:gcc: bundle, in an object"
  "table object: the index's symbols exported|src/embed/table_object.cpp|s/4 \* slots.size(), true}}/4 * slots.size(), false}}/|roundtrip:a table in the object"
  "table object: a file stored compressed keeps a data pointer|src/embed/table_object.cpp|s/if (file.raw_stored) writer.address/if (true) writer.address/|roundtrip:compressed copies (template)"
  "store: a file stored compressed keeps a data pointer|src/embed/bundle_text.cpp|s/file.raw_stored ? bytes + \" + \" + decimal(file.offset) : \"0\"/bytes + \" + \" + decimal(file.offset)/|roundtrip:compressed copies (incbin)"
  "live: a file changed to the same size is taken at its first reading|src/runtime/live.c.in|s/      memcmp(again, \*data, (size_t)stamp->size) == 0) {/      1) {/|ctest:runtime_live\$"
  "options files: a line's last byte dropped|src/embed/options.cpp|s/      expanded.push_back(line);/      expanded.push_back(line.substr(0, line.size() - (line.empty() ? 0 : 1)));/|unit:EmbedOptions.*"
  "CMake: MIME types split where they hold a ';'|cmake/arraysrc_embed.cmake|s/  foreach(entry IN LISTS arg_MIME_TYPES)/  set(arg_MIME_TYPES \${arg_MIME_TYPES})\n&/|cmake:every CMake, C, C++ and Meson snippet"
)

run_step() {  # kind:filter
  local kind=${1%%:*} filter=${1#*:}
  case "$kind" in
    unit) "$build/tests/arraysrc_tests" --gtest_filter="$filter" ;;
    roundtrip) ARRAYSRC_TEST_ONLY="$filter" tests/embed_roundtrip.sh "$build/arraysrc-embed" ;;
    cmake) ARRAYSRC_TEST_ONLY="$filter" tests/cmake_embed.sh "$build" ;;
    ctest) (cd "$build" && ctest -R "$filter" --output-on-failure) ;;
  esac
}

caught=0
planted=0
for fault in "${faults[@]}"; do
  IFS='|' read -r name file expression step <<<"$fault"
  [[ "$name" == *"$only"* ]] || continue
  cp "$file" "$file.unplanted"
  sed -i "$expression" "$file"
  if cmp -s "$file" "$file.unplanted"; then
    echo "NOT PLANTED: $name (the line is no longer in $file)"
  elif ! cmake --build "$build" >/dev/null 2>&1; then
    echo "caught by the compiler: $name"
    planted=$((planted + 1)) caught=$((caught + 1))
  elif run_step "$step" >"$build/planted.log" 2>&1; then
    echo "MISSED: $name ($step passed)"
    planted=$((planted + 1))
  else
    echo "caught: $name ($step)"
    planted=$((planted + 1)) caught=$((caught + 1))
  fi
  mv "$file.unplanted" "$file"
  touch "$file"  # newer than what was built of the fault
done
cmake --build "$build" >/dev/null 2>&1
echo "$caught of $planted planted faults caught"
[ "$caught" -eq "$planted" ]
