# arraysrc_embed(<target> <input-file> <name> [HEADER <header-path>]
#                [MODE AUTO|ARRAY|OBJECT] [TEXT] [ALIGN <n>] [SECTION <name>]
#                [PRIVATE|PUBLIC|INTERFACE] [OUTPUT_VARIABLE <var>])
#
# Adds a build rule that converts <input-file> into a header declaring its
# bytes as `<name>[]` with `<name>_SIZE`, and lets <target> include it as
# "<name>.h", or as "<header-path>" (which may contain folders). MODE:
#   AUTO (default): `static const unsigned char <name>[]` through #embed where
#     the compiler has it (clang 19 and later, GCC 15), else through the
#     tool's array text beside the header; -DARRAYSRC_NO_EMBED forces the
#     latter.
#   ARRAY: the header is the tool's array text alone.
#   OBJECT: `extern const unsigned char <name>[<name>_SIZE]` (at least 1),
#     defined once in a data source added to <target>: assembled with
#     .incbin under GCC and Clang, else compiled from the array text. Headers go into a folder of their own per target, which is put on
# <target>'s include path with the given scope (PRIVATE by default, INTERFACE
# for INTERFACE libraries); PUBLIC and INTERFACE reach the target's users in
# the build tree only, so an exported target carries no build path.
#
# The rule runs before <target> compiles, and again when the input or the tool
# changes; the tool leaves a header that would not change untouched, so
# nothing that includes it is recompiled. It may be called from any folder of
# the project. A relative <input-file> is taken against the calling folder's
# source directory; it may also be the output of another rule of the project
# or a generator expression such as $<TARGET_FILE:...>.
#
# TEXT puts one zero byte after the data (sizeof is <name>_SIZE + 1), ALIGN
# aligns the array to <n> (a power of two up to 4096) and SECTION places it in
# that read-only section ("segment,section" on Mach-O); AUTO and OBJECT only.
#
# OUTPUT_VARIABLE sets <var> to the header's full path.
#
# The tool is the cache variable ARRAYSRC_EXECUTABLE when set (a host copy,
# for cross builds), else the arraysrc::arraysrc executable.

include_guard(GLOBAL)

set(ARRAYSRC_EXECUTABLE "" CACHE FILEPATH
  "A host arraysrc for arraysrc_embed to run in place of the built or imported one (cross builds)")

# Sets _ARRAYSRC_<name> in the caller for every entry of what arraysrc-embed
# and these rules agree on (the keywords, the layout options' rules, the side
# files' suffixes), read from the one file that the program is built from
# too: beside this module when installed, else in the source tree.
function(_arraysrc_contract)
  set(contract "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/arraysrc_contract.def")
  if(NOT EXISTS "${contract}")
    set(contract "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/embed/contract.def")
  endif()
  file(STRINGS "${contract}" entries REGEX "^ARRAYSRC_CONTRACT\\(")
  foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^ARRAYSRC_CONTRACT\\(([a-z_]+), \"([^\"]*)\"\\)$")
      message(FATAL_ERROR "arraysrc: '${entry}' in ${contract} is no entry")
    endif()
    set(value "${CMAKE_MATCH_2}")
    if(CMAKE_MATCH_1 STREQUAL "keywords")
      string(REPLACE " " ";" value "${value}")
    endif()
    set(_ARRAYSRC_${CMAKE_MATCH_1} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

# The helpers below are shared by arraysrc_embed() and arraysrc_bundle();
# `fn` is the calling function's name, which begins every message.

# A name must declare an array in C and in C++: an identifier, and no
# keyword of either language.
function(_arraysrc_check_name fn name)
  _arraysrc_contract()
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${fn}: '${name}' is no C identifier; use letters, digits "
                        "and underscores, not starting with a digit")
  endif()
  if(name IN_LIST _ARRAYSRC_keywords)
    message(FATAL_ERROR "${fn}: '${name}' is a C or C++ keyword")
  endif()
endfunction()

# Where the header goes: `<name>.h`, or the HEADER given, a relative path
# that stays inside the target's folder.
function(_arraysrc_header_argument fn name given value out)
  set(header "${name}.h")
  if(given)
    set(header "${value}")
    if(header STREQUAL "")
      message(FATAL_ERROR "${fn}: HEADER for '${name}' is empty")
    endif()
    if(IS_ABSOLUTE "${header}")
      message(FATAL_ERROR "${fn}: HEADER '${header}' must be a relative path")
    endif()
    cmake_path(NORMAL_PATH header)
    if(header STREQUAL "." OR header STREQUAL "./" OR header MATCHES "^\\.\\.(/|$)" OR header MATCHES "/$")
      message(FATAL_ERROR "${fn}: HEADER '${value}' does not name a file inside "
                          "the generated folder")
    endif()
  endif()
  if(header MATCHES "[\"\\;]")
    message(FATAL_ERROR "${fn}: HEADER '${header}' may not contain quotes, backslashes or ';'")
  endif()
  set(${out} "${header}" PARENT_SCOPE)
endfunction()

# The scope of the include folder: the one given, else PRIVATE (INTERFACE for
# INTERFACE libraries). Sets `out_type` to the target's type.
function(_arraysrc_scope fn target name out_scope out_type private public interface)
  set(scope PRIVATE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  set(scopes_given 0)
  foreach(s PRIVATE PUBLIC INTERFACE)
    string(TOLOWER ${s} flag)
    if(${flag})
      set(scope ${s})
      math(EXPR scopes_given "${scopes_given} + 1")
    endif()
  endforeach()
  if(scopes_given GREATER 1)
    message(FATAL_ERROR "${fn}: give one of PRIVATE, PUBLIC and INTERFACE for '${name}'")
  endif()
  if(type STREQUAL "INTERFACE_LIBRARY" AND NOT scope STREQUAL "INTERFACE")
    message(FATAL_ERROR "${fn}: '${target}' is an INTERFACE library; only INTERFACE "
                        "scope applies to it")
  endif()
  set(${out_scope} ${scope} PARENT_SCOPE)
  set(${out_type} ${type} PARENT_SCOPE)
endfunction()

# The program that writes the files: beside a host arraysrc given for cross
# builds, else the built or imported one.
function(_arraysrc_tool fn out_tool out_tool_file)
  if(ARRAYSRC_EXECUTABLE)
    cmake_path(GET ARRAYSRC_EXECUTABLE PARENT_PATH host_dir)
    cmake_path(GET ARRAYSRC_EXECUTABLE EXTENSION LAST_ONLY host_suffix)
    set(tool "${host_dir}/arraysrc-embed${host_suffix}")
    if(NOT EXISTS "${tool}")
      message(FATAL_ERROR "${fn}: ARRAYSRC_EXECUTABLE is '${ARRAYSRC_EXECUTABLE}', but "
                          "'${tool}' is not beside it; install a host arraysrc 1.4 or later")
    endif()
    set(tool_file "${tool}")
  elseif(TARGET arraysrc::arraysrc-embed)
    get_target_property(imported arraysrc::arraysrc-embed IMPORTED)
    if(CMAKE_CROSSCOMPILING AND NOT imported AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
      message(FATAL_ERROR "${fn}: cross-compiling, the arraysrc built here runs on the "
                          "target, not on this machine. Set ARRAYSRC_EXECUTABLE to a host "
                          "arraysrc, or install a host copy and use find_package(arraysrc).")
    endif()
    set(tool arraysrc::arraysrc-embed)
    set(tool_file "$<TARGET_FILE:arraysrc::arraysrc-embed>")
  else()
    message(FATAL_ERROR "${fn}: the arraysrc::arraysrc-embed executable is not defined; "
                        "use find_package(arraysrc) or add_subdirectory() on arraysrc first, "
                        "or set ARRAYSRC_EXECUTABLE")
  endif()
  set(${out_tool} "${tool}" PARENT_SCOPE)
  set(${out_tool_file} "${tool_file}" PARENT_SCOPE)
endfunction()

# One folder per target, as CMake's own generators keep theirs; each header
# once per target. Sets the folder, the header's full path and a number
# unique to this call within the target.
function(_arraysrc_generated_header fn target header out_dir out_path out_count)
  get_target_property(target_binary_dir ${target} BINARY_DIR)
  set(generated_dir "${target_binary_dir}/${target}_arraysrc/include")
  set(header_path "${generated_dir}/${header}")
  get_target_property(headers ${target} ARRAYSRC_EMBED_HEADERS)
  if(headers AND header_path IN_LIST headers)
    message(FATAL_ERROR "${fn}: '${header}' is already embedded into target '${target}'")
  endif()
  if(NOT headers)
    set(headers "")
  endif()
  list(APPEND headers "${header_path}")
  list(LENGTH headers count)
  set_property(TARGET ${target} PROPERTY ARRAYSRC_EMBED_HEADERS "${headers}")
  set(${out_dir} "${generated_dir}" PARENT_SCOPE)
  set(${out_path} "${header_path}" PARENT_SCOPE)
  set(${out_count} ${count} PARENT_SCOPE)
endfunction()

# The language a data source is compiled in: one the calling folder has, so
# that C-only and C++-only projects both build it. A language enabled only in
# a subfolder (as arraysrc's own C is, under add_subdirectory) has no rule
# here, whatever the global list of languages says.
function(_arraysrc_data_language fn out_language out_extension)
  if(DEFINED CMAKE_C_COMPILE_OBJECT)
    set(${out_language} C PARENT_SCOPE)
    set(${out_extension} c PARENT_SCOPE)
  elseif(DEFINED CMAKE_CXX_COMPILE_OBJECT)
    set(${out_language} CXX PARENT_SCOPE)
    set(${out_extension} cpp PARENT_SCOPE)
  else()
    message(FATAL_ERROR "${fn}: a data source needs C or CXX enabled in this folder "
                        "(project(... LANGUAGES C) or enable_language(CXX))")
  endif()
endfunction()

# The files a path stands for: one per configuration where it holds
# $<CONFIG> (a live bundle's outputs under a multi-config generator), since
# source file properties apply to paths as they are, else the path itself.
function(_arraysrc_each_config path out)
  set(paths "${path}")
  if(path MATCHES [[\$<CONFIG>]])
    set(paths)
    foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
      string(REPLACE "$<CONFIG>" "${config}" config_path "${path}")
      list(APPEND paths "${config_path}")
    endforeach()
  endif()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Adds the data source to `target`: generated, in `language`, recompiled when
# `bytes` (which depfiles never see through .incbin) changes, when given.
function(_arraysrc_add_data_source target data_source language bytes)
  target_sources(${target} PRIVATE "${data_source}")
  _arraysrc_each_config("${data_source}" sources)
  foreach(source IN LISTS sources)
    set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES
      GENERATED TRUE
      LANGUAGE ${language})
    if(bytes)
      string(REPLACE "${data_source}" "${source}" source_bytes "${bytes}")
      set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} PROPERTY OBJECT_DEPENDS "${source_bytes}")
    endif()
    # GCC's link-time optimisation drops a top-level asm definition that sits
    # in a static library.
    if(CMAKE_${language}_COMPILER_ID STREQUAL "GNU")
      set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -fno-lto)
    endif()
  endforeach()
endfunction()

# Adds each value after `var` to the tool's arguments in `var`: a text of one
# argument a line, which the tool reads with --options-file. Values travel
# in a file, not on the command line, so that none is split at a `;` or a
# blank, and a generator expression among them is evaluated per configuration.
function(_arraysrc_arguments fn var)
  set(text "${${var}}")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 2 ${last})
    if(ARGV${i} MATCHES "\n")
      message(FATAL_ERROR "${fn}: '${ARGV${i}}' holds a line break")
    endif()
    string(APPEND text "${ARGV${i}}\n")
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The same for each entry of the list in `list_var`, after `option` (when not "").
function(_arraysrc_list_arguments fn var option list_var)
  set(text "${${var}}")
  foreach(value IN LISTS ${list_var})
    if(option STREQUAL "")
      _arraysrc_arguments(${fn} text "${value}")
    else()
      _arraysrc_arguments(${fn} text "${option}" "${value}")
    endif()
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Refuses a path holding a `;`: CMake's dependencies split it into two files.
function(_arraysrc_no_list_separator fn what keyword path)
  if(path MATCHES ";")
    message(FATAL_ERROR "${fn}: ${keyword} '${path}' holds a ';', which CMake's dependencies "
                        "would split (${what})")
  endif()
endfunction()

# Where a rule's own files go: beside its include folder, one set per
# configuration under a multi-config generator, since generator expressions
# in them may evaluate differently in each.
function(_arraysrc_rule_file generated_dir count suffix out)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  set(path "${generated_dir}/../${count}${suffix}")
  if(multi_config AND NOT path MATCHES [[\$<CONFIG>]])
    set(path "${generated_dir}/../${count}.$<CONFIG>${suffix}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The rule that runs `tool` with the arguments in `arguments_var` (a text of
# _arraysrc_arguments) to make the files in `outputs_var`, in the folder
# `make_dir`, after the files in `depends_var`, and makes `target` wait for
# it; `depfile`, when given, names more dependencies. The arguments go to a
# file written when the build is generated, and only when its text changes:
# the rule depends on it, so it reruns when an argument changes, and only then.
function(_arraysrc_rule target count generated_dir comment outputs_var depends_var tool make_dir arguments_var depfile)
  set(made_by ${ARGN})
  list(GET ${outputs_var} 0 rule_output)
  set(rule_files OUTPUT ${${outputs_var}})
  set(stamped FALSE)
  if(CMAKE_GENERATOR MATCHES "Makefiles|WMake")
    # Make has no restat: a header left untouched would stay older than a
    # touched input, and the rule would run on every build. A stamp records
    # that it ran; the files are its byproducts.
    set(rule_output "${generated_dir}/../${count}.stamp")
    set(rule_files OUTPUT "${rule_output}" BYPRODUCTS ${${outputs_var}})
    set(stamped TRUE)
  endif()
  set(arguments "${${arguments_var}}")
  set(depfile_arguments)
  if(depfile)
    _arraysrc_arguments(arraysrc arguments --depfile "${depfile}" --depfile-target "${rule_output}")
    set(depfile_arguments DEPFILE "${depfile}")
  endif()
  _arraysrc_rule_file("${generated_dir}" ${count} ".options" options_file)
  file(GENERATE OUTPUT "${options_file}" CONTENT "${arguments}" TARGET ${target})
  set(command
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${make_dir}"
    COMMAND ${tool} --options-file "${options_file}")
  if(stamped)
    list(APPEND command COMMAND "${CMAKE_COMMAND}" -E touch "${rule_output}")
  endif()
  add_custom_command(
    ${rule_files}
    ${command}
    DEPENDS "${options_file}" ${${depends_var}}
    ${depfile_arguments}
    COMMENT "${comment}"
    VERBATIM)
  # The rule belongs to a target of the calling folder, so it works from any
  # folder, and <target> waits for it before it compiles.
  set(generator "${target}_arraysrc_${count}")
  add_custom_target(${generator} DEPENDS "${rule_output}")
  set_property(TARGET ${generator} PROPERTY FOLDER "arraysrc")
  add_dependencies(${target} ${generator})
  if(made_by)
    add_dependencies(${generator} ${made_by})
  endif()
endfunction()

# The layout options, checked, as arraysrc-embed's arguments in `out`:
# TEXT (a zero byte after the data), ALIGN <n> and SECTION <name>.
function(_arraysrc_layout fn name text align_given align section_given section out)
  _arraysrc_contract()
  set(arguments)
  if(text)
    list(APPEND arguments --text)
  endif()
  if(align_given)
    set(power 1)
    while(NOT align STREQUAL power AND power LESS _ARRAYSRC_largest_alignment)
      math(EXPR power "${power} * 2")
    endwhile()
    if(NOT align STREQUAL power)
      message(FATAL_ERROR "${fn}: ALIGN '${align}' for '${name}' ${_ARRAYSRC_alignment_rule}")
    endif()
    list(APPEND arguments --align "${align}")
  endif()
  if(section_given)
    if(NOT section MATCHES "^[${_ARRAYSRC_section_characters}]+$")
      message(FATAL_ERROR "${fn}: SECTION '${section}' for '${name}' ${_ARRAYSRC_section_rule}")
    endif()
    # Mach-O names a segment and a section of 16 characters at most.
    string(REGEX MATCH "^([^,]+),([^,]+)$" mach_o_name "${section}")
    string(LENGTH "${CMAKE_MATCH_1}" segment_length)
    string(LENGTH "${CMAKE_MATCH_2}" name_length)
    if(APPLE AND (NOT mach_o_name OR segment_length GREATER 16 OR name_length GREATER 16))
      message(FATAL_ERROR "${fn}: SECTION '${section}' for '${name}' is no Mach-O \"segment,section\" of 1 "
                          "to 16 characters each, as Apple targets need (__TEXT,name is read-only)")
    endif()
    list(APPEND arguments --section "${section}")
  endif()
  set(${out} ${arguments} PARENT_SCOPE)
endfunction()

# For MSVC-like toolchains (cl and clang-cl, which have no GNU assembler):
# the COFF machine arraysrc-embed writes objects for.
function(_arraysrc_coff_machine fn out)
  set(arch "")
  foreach(lang C CXX)
    if(CMAKE_${lang}_COMPILER_ARCHITECTURE_ID)
      set(arch "${CMAKE_${lang}_COMPILER_ARCHITECTURE_ID}")
      break()
    endif()
  endforeach()
  if(arch STREQUAL "")
    set(arch "${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  string(TOLOWER "${arch}" arch)
  if(arch MATCHES "^(x64|amd64|x86_64)$")
    set(${out} x64 PARENT_SCOPE)
  elseif(arch MATCHES "^(x86|i[3-6]86)$")
    set(${out} x86 PARENT_SCOPE)
  elseif(arch MATCHES "^(arm64|aarch64)$")
    set(${out} arm64 PARENT_SCOPE)
  else()
    message(FATAL_ERROR "${fn}: no COFF object for the architecture '${arch}'; x64, x86 and ARM64 are known")
  endif()
endfunction()

# How the bytes reach the program in the toolchain at hand, as `out_way`:
# COFF for MSVC-like toolchains (cl and clang-cl, which have no GNU
# assembler: an object that arraysrc-embed writes, with `out_machine` set);
# TEMPLATE where GCC or Clang make an object that says which target they
# compile for, and arraysrc-embed writes an ELF or Mach-O object for it (or,
# for a target it doesn't know, a data source that assembles the bytes);
# INCBIN where GCC or Clang assemble the copy for COFF (MinGW) or
# WebAssembly (WASI, Emscripten); ARRAY where
# the data source includes the array text. `language` is the data source's,
# or "" where none is compiled.
function(_arraysrc_data_way fn language out_way out_machine)
  if(MSVC)
    _arraysrc_coff_machine(${fn} machine)
    set(${out_machine} ${machine} PARENT_SCOPE)
    set(${out_way} COFF PARENT_SCOPE)
  elseif(CMAKE_${language}_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
    # No object is written for WebAssembly: Clang assembles the bytes there
    # in a data segment of their own, as for COFF.
    if(WIN32 OR CYGWIN OR CMAKE_SYSTEM_NAME MATCHES "^(Emscripten|WASI)$")
      set(${out_way} INCBIN PARENT_SCOPE)
    else()
      set(${out_way} TEMPLATE PARENT_SCOPE)
    endif()
  else()
    set(${out_way} ARRAY PARENT_SCOPE)
  endif()
endfunction()

# The object that the target's compiler makes from an empty source with
# `target`'s own options (a protection such as -mbranch-protection may be set
# for one target only) and without link-time optimisation, which would make
# it no object: arraysrc-embed copies what identifies the target from it.
# One per target, made by an object library; `out_object` names its object.
function(_arraysrc_template target language extension generated_dir out_library out_object)
  set(library "${target}_arraysrc_template")
  if(NOT TARGET ${library})
    set(source "${generated_dir}/../template.${extension}")
    file(CONFIGURE OUTPUT "${source}" CONTENT
      "/* Generated by arraysrc_embed: the object made of it says which target the compiler compiles for,
   and where it puts a constant table of addresses, where a bundle's table goes. */
typedef int arraysrc_template;
static const char *const arraysrc_template_table[] __attribute__((used)) = {\"\"};
")
    add_library(${library} OBJECT "${source}")
    set_source_files_properties("${source}" TARGET_DIRECTORY ${library} PROPERTIES LANGUAGE ${language})
    target_compile_options(${library} PRIVATE "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>" -fno-lto)
    set_target_properties(${library} PROPERTIES
      INTERPROCEDURAL_OPTIMIZATION OFF
      POSITION_INDEPENDENT_CODE "$<BOOL:$<TARGET_PROPERTY:${target},POSITION_INDEPENDENT_CODE>>"
      FOLDER arraysrc)
  endif()
  set(${out_library} ${library} PARENT_SCOPE)
  set(${out_object} "$<TARGET_OBJECTS:${library}>" PARENT_SCOPE)
endfunction()

# Adds an object file that `target` links as it is. An object library hands
# on only the objects it compiles, so its users link this one instead.
function(_arraysrc_add_object target object)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "OBJECT_LIBRARY")
    set_source_files_properties("${object}" TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES "${object}")
    return()
  endif()
  target_sources(${target} PRIVATE "${object}")
  _arraysrc_each_config("${object}" objects)
  set_source_files_properties(${objects} TARGET_DIRECTORY ${target} PROPERTIES
    GENERATED TRUE
    EXTERNAL_OBJECT TRUE)
endfunction()

# The checks both functions make of the call `what` ("embedding 'logo'"):
# of what cmake_parse_arguments(<prefix> ...) left in the caller, of the
# target and of the name, given the arguments after the positional ones in
# `options`. Sets `out_header` to the header's path, and `out_align_given`
# and `out_section_given` for options given with or without a value.
function(_arraysrc_common_checks fn what prefix target name options out_header out_align_given out_section_given)
  if(DEFINED ${prefix}_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${fn}: unexpected arguments for '${name}': ${${prefix}_UNPARSED_ARGUMENTS}")
  endif()
  # A list keyword may be given with no entries, as an empty variable gives it.
  set(missing_values ${${prefix}_KEYWORDS_MISSING_VALUES})
  list(REMOVE_ITEM missing_values GLOB EXCLUDE FILES MIME_TYPES COMPRESS)
  if(missing_values)
    message(FATAL_ERROR "${fn}: ${missing_values} given without a value (${what})")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${fn}: target '${target}' does not exist")
  endif()
  _arraysrc_check_name(${fn} "${name}")
  foreach(keyword HEADER ALIGN SECTION)
    set(given_${keyword} FALSE)
    if(DEFINED ${prefix}_${keyword} OR "${keyword}" IN_LIST options)
      set(given_${keyword} TRUE)
    endif()
  endforeach()
  _arraysrc_header_argument(${fn} "${name}" ${given_HEADER} "${${prefix}_HEADER}" header)
  set(${out_header} "${header}" PARENT_SCOPE)
  set(${out_align_given} ${given_ALIGN} PARENT_SCOPE)
  set(${out_section_given} ${given_SECTION} PARENT_SCOPE)
endfunction()

function(arraysrc_embed)
  # Named here rather than as parameters, so that too few arguments get a
  # message that says which are missing.
  if(ARGC LESS 3)
    set(missing "a target, an input file and an array name")
    if(ARGC EQUAL 1)
      set(missing "an input file and an array name")
    elseif(ARGC EQUAL 2)
      set(missing "an array name")
    endif()
    list(JOIN ARGV " " given)
    message(FATAL_ERROR "arraysrc_embed: ${missing} missing, in arraysrc_embed(${given}); "
                        "call it as arraysrc_embed(<target> <input-file> <name> ...)")
  endif()
  set(target "${ARGV0}")
  set(input "${ARGV1}")
  set(name "${ARGV2}")
  set(options "${ARGN}")
  list(REMOVE_AT options 0 1 2)
  cmake_parse_arguments(PARSE_ARGV 3 arg "PRIVATE;PUBLIC;INTERFACE;TEXT" "HEADER;OUTPUT_VARIABLE;MODE;ALIGN;SECTION" "")
  _arraysrc_common_checks(arraysrc_embed "embedding '${name}'" arg ${target} "${name}" "${options}"
                          header align_given section_given)

  set(mode AUTO)
  if(DEFINED arg_MODE)
    string(TOUPPER "${arg_MODE}" mode)
    if(NOT mode MATCHES "^(AUTO|ARRAY|OBJECT)$")
      message(FATAL_ERROR "arraysrc_embed: MODE '${arg_MODE}' for '${name}' is none of AUTO, ARRAY and OBJECT")
    endif()
  endif()

  _arraysrc_scope(arraysrc_embed ${target} "${name}" scope type ${arg_PRIVATE} ${arg_PUBLIC} ${arg_INTERFACE})

  # MODE ARRAY is the command line's exact text, which has no layout.
  if(mode STREQUAL "ARRAY")
    foreach(option TEXT ALIGN SECTION)
      string(TOLOWER ${option} given)
      if(arg_${option} OR ${given}_given)
        message(FATAL_ERROR "arraysrc_embed: ${option} does not apply to MODE ARRAY, which is the "
                            "command line's exact text (embedding '${name}')")
      endif()
    endforeach()
  endif()
  _arraysrc_layout(arraysrc_embed "${name}" ${arg_TEXT} ${align_given} "${arg_ALIGN}"
                   ${section_given} "${arg_SECTION}" layout_arguments)

  # The input: a plain source file must exist; what the build makes need not yet.
  if(input MATCHES "\\$<")
    set(input_path "${input}")
  else()
    _arraysrc_no_list_separator(arraysrc_embed "embedding '${name}'" input "${input}")
    cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE OUTPUT_VARIABLE input_path)
    get_source_file_property(generated "${input_path}" GENERATED)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${input_path}" in_build_tree)
    if(IS_DIRECTORY "${input_path}")
      message(FATAL_ERROR "arraysrc_embed: input '${input_path}' is a directory "
                          "(embedding it into target '${target}')")
    endif()
    if(NOT EXISTS "${input_path}" AND NOT generated AND NOT in_build_tree)
      message(FATAL_ERROR "arraysrc_embed: input file '${input_path}' does not exist "
                          "(embedding it into target '${target}')")
    endif()
  endif()

  if(mode STREQUAL "OBJECT" AND type STREQUAL "INTERFACE_LIBRARY")
    message(FATAL_ERROR "arraysrc_embed: MODE OBJECT adds a source to '${target}', which an "
                        "INTERFACE library can't hold")
  endif()

  _arraysrc_tool(arraysrc_embed tool tool_file)

  _arraysrc_generated_header(arraysrc_embed ${target} "${header}" generated_dir header_path count)
  get_target_property(target_binary_dir ${target} BINARY_DIR)
  cmake_path(GET header_path PARENT_PATH header_dir)
  cmake_path(RELATIVE_PATH header_path BASE_DIRECTORY "${CMAKE_BINARY_DIR}"
             OUTPUT_VARIABLE header_shown)

  # The header and the files beside it, every one named to the tool.
  _arraysrc_contract()
  set(outputs "${header_path}")
  set(arguments)
  set(bytes "${header_path}${_ARRAYSRC_bytes_suffix}")
  set(array "${header_path}${_ARRAYSRC_array_suffix}")
  set(way ARRAY)
  if(mode STREQUAL "OBJECT")
    # One assembler name per target and array, the same on every object
    # format and in every build folder, so that caches share what includes it.
    cmake_path(RELATIVE_PATH target_binary_dir BASE_DIRECTORY "${CMAKE_BINARY_DIR}" OUTPUT_VARIABLE target_folder)
    string(MD5 unique "${target_folder}/${target}")
    string(SUBSTRING "${unique}" 0 12 unique)
    set(symbol "arraysrc_${unique}_${name}")
    set(language "")
    set(extension obj)
    if(NOT MSVC)
      _arraysrc_data_language(arraysrc_embed language extension)
    endif()
    _arraysrc_data_way(arraysrc_embed "${language}" way machine)
    set(data_source "${header_path}${_ARRAYSRC_data_source_suffix}.${extension}")
    list(APPEND outputs "${data_source}")
    set(arguments "${symbol}" "${data_source}")
  endif()
  set(template "")
  set(template_library "")
  if(way STREQUAL "COFF")
    # No GNU assembler and no compiler needed: a COFF object of the bytes,
    # under the C name the header declares.
    list(APPEND layout_arguments --coff ${machine})
  elseif(way STREQUAL "TEMPLATE")
    # The bytes never reach a compiler: an object written for the target.
    _arraysrc_template(${target} ${language} ${extension} "${generated_dir}" template_library template)
    set(object "${data_source}${_ARRAYSRC_object_suffix}")
    list(APPEND outputs "${object}")
    list(APPEND layout_arguments --template "${template}" --object "${object}")
  elseif(NOT mode STREQUAL "ARRAY")
    list(APPEND outputs "${bytes}")
    list(APPEND layout_arguments --bytes "${bytes}")
    if(way STREQUAL "INCBIN")
      list(APPEND layout_arguments --incbin-only)
    else()
      list(APPEND outputs "${array}")
      list(APPEND layout_arguments --array-text "${array}")
    endif()
  endif()
  string(TOLOWER "${mode}" mode_argument)
  set(tool_arguments "")
  _arraysrc_arguments(arraysrc_embed tool_arguments ${mode_argument} "${input_path}" "${header_path}" "${name}")
  list(APPEND arguments ${layout_arguments})
  _arraysrc_list_arguments(arraysrc_embed tool_arguments "" arguments)
  # The tool's file as a dependency: a rebuilt or reinstalled tool re-runs it.
  set(depends "${input_path}" "${tool_file}" ${template})
  _arraysrc_rule(${target} ${count} "${generated_dir}" "Embedding ${input} as ${header_shown}"
                 outputs depends "${tool}" "${header_dir}" tool_arguments "" ${template_library})
  target_include_directories(${target} ${scope} "$<BUILD_INTERFACE:${generated_dir}>")
  if(mode STREQUAL "OBJECT" AND way STREQUAL "COFF")
    _arraysrc_add_object(${target} "${data_source}")
  elseif(way STREQUAL "TEMPLATE")
    _arraysrc_add_data_source(${target} "${data_source}" ${language} "")
    _arraysrc_add_object(${target} "${object}")
  elseif(mode STREQUAL "OBJECT")
    _arraysrc_add_data_source(${target} "${data_source}" ${language} "${bytes}")
  endif()
  if(arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${header_path}" PARENT_SCOPE)
  endif()
endfunction()

# arraysrc_bundle(<target> <name>
#     [DIRECTORY <dir> [GLOB <pattern>...] [EXCLUDE <pattern>...]]
#     [FILES <file>...] [BASE <dir>] [PREFIX <prefix>] [ALIGN <n>] [SECTION <name>]
#     [HIDDEN] [MIME_TYPES <extension> <type>...]
#     [COMPRESS gzip|br...] [COMPRESS_MIN_SAVING <percent>] [COMPRESS_ALL]
#     [STORE compressed|raw] [LIVE <condition>]
#     [HEADER <header-path>] [PRIVATE|PUBLIC|INTERFACE] [OUTPUT_VARIABLE <var>])
#
# Embeds many files into <target> at once: "<name>.h" (or HEADER) declares
# `<name>_files[]`, a table of `struct arraysrc_file { path, data, size, mime,
# etag, gzip_data, gzip_size, br_data, br_size }` sorted by path and ended by
# a NULL path, `<name>_count` (and `<name>_COUNT` for it) and
# `<name>_find(path)`; the header changes only with the name. `mime` comes
# from the extension, from a built-in table of the web's types that
# MIME_TYPES pairs add to or override; `etag` is a quoted hash of the bytes.
# COMPRESS stores gzip (zlib, level 9) and brotli (quality 11) copies of each
# file that they shrink by COMPRESS_MIN_SAVING percent (default 10), made
# once per content on every core (ARRAYSRC_JOBS sets how many); elsewhere
# gzip_data and br_data are NULL. Formats compressed already (images, fonts,
# archives, audio, video) are not tried unless COMPRESS_ALL is given.
# STORE compressed (implying COMPRESS gzip) keeps only the gzip copy of each
# file it shrinks enough: that file's `data` is NULL and `size` its size;
# `<name>_read(file, buffer, capacity)` copies or decodes any file's bytes
# (no library, no allocation). A live build stores nothing compressed.
# In C++17 an entry has `view()` (a std::string_view), in C++20 `bytes()` (a
# std::span<const std::byte>), and `<name>_all()` ranges over the files.
# One data source added to <target> defines them over one blob of every
# file's bytes, each aligned to 16 bytes (or ALIGN) and followed by a zero
# byte: under GCC and Clang an object written for the target, with MSVC a
# COFF object, with MinGW assembled with .incbin, else compiled from the
# array text.
#
# DIRECTORY is walked when the build runs, at any depth, leaving out names
# that begin with `.` unless HIDDEN is given or a GLOB spells them out
# (".well-known/**"); a GLOB that matches nothing says so in the build
# output. GLOB patterns (default: everything) and EXCLUDE
# patterns are matched against the path below it (`*` and `?` within one
# name, `**/` any folders, a trailing `**` everything below). Files added to
# or removed from a walked folder rerun the rule, without reconfiguring.
# FILES are named by their path relative to BASE (default: DIRECTORY when
# given, else the calling folder's source directory). PREFIX goes before
# every path. Relative folders and files are taken against the calling
# folder's source directory.
#
# LIVE <condition> (a boolean or a generator expression such as
# $<CONFIG:Debug>) makes the builds where it holds embed no bytes: the same
# header and functions read the files from DIRECTORY (its absolute path, or
# the environment variable ARRAYSRC_LIVE_<NAME>) when the program runs, with
# the same rules, so an edited, added or removed file needs no rebuild; FILES
# are read from where they are. `<name>_reload()` lists the folder again; no
# compressed copies are stored. Multi-config generators build both kinds.
function(arraysrc_bundle)
  if(ARGC LESS 2)
    list(JOIN ARGV " " given)
    message(FATAL_ERROR "arraysrc_bundle: a target and a bundle name are needed, in "
                        "arraysrc_bundle(${given}); call it as arraysrc_bundle(<target> <name> ...)")
  endif()
  set(target "${ARGV0}")
  set(name "${ARGV1}")
  set(options "${ARGN}")
  list(REMOVE_AT options 0 1)
  cmake_parse_arguments(PARSE_ARGV 2 arg "PRIVATE;PUBLIC;INTERFACE;HIDDEN;COMPRESS_ALL"
    "DIRECTORY;BASE;PREFIX;HEADER;OUTPUT_VARIABLE;ALIGN;SECTION;COMPRESS_MIN_SAVING;LIVE;STORE"
    "GLOB;EXCLUDE;FILES;MIME_TYPES;COMPRESS")
  _arraysrc_common_checks(arraysrc_bundle "bundle '${name}'" arg ${target} "${name}" "${options}"
                          header align_given section_given)
  _arraysrc_scope(arraysrc_bundle ${target} "${name}" scope type ${arg_PRIVATE} ${arg_PUBLIC} ${arg_INTERFACE})
  if(type STREQUAL "INTERFACE_LIBRARY")
    message(FATAL_ERROR "arraysrc_bundle: a bundle adds a source to '${target}', which an "
                        "INTERFACE library can't hold")
  endif()
  if(NOT DEFINED arg_DIRECTORY AND NOT "FILES" IN_LIST options)
    message(FATAL_ERROR "arraysrc_bundle: give DIRECTORY or FILES for '${name}'")
  endif()
  if(NOT DEFINED arg_DIRECTORY AND (DEFINED arg_GLOB OR DEFINED arg_EXCLUDE))
    message(FATAL_ERROR "arraysrc_bundle: GLOB and EXCLUDE for '${name}' need DIRECTORY")
  endif()

  set(arguments "")
  if(DEFINED arg_DIRECTORY)
    cmake_path(ABSOLUTE_PATH arg_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE OUTPUT_VARIABLE directory)
    if(NOT IS_DIRECTORY "${directory}")
      message(FATAL_ERROR "arraysrc_bundle: DIRECTORY '${directory}' does not exist "
                          "(bundle '${name}' of target '${target}')")
    endif()
    _arraysrc_no_list_separator(arraysrc_bundle "bundle '${name}'" DIRECTORY "${directory}")
    _arraysrc_arguments(arraysrc_bundle arguments --directory "${directory}")
    _arraysrc_list_arguments(arraysrc_bundle arguments --glob arg_GLOB)
    _arraysrc_list_arguments(arraysrc_bundle arguments --exclude arg_EXCLUDE)
    set(base "${directory}")
  else()
    set(base "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(DEFINED arg_BASE)
    cmake_path(ABSOLUTE_PATH arg_BASE BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
               NORMALIZE OUTPUT_VARIABLE base)
  endif()
  if(DEFINED arg_PREFIX)
    _arraysrc_arguments(arraysrc_bundle arguments --prefix "${arg_PREFIX}")
  endif()
  if(arg_HIDDEN)
    _arraysrc_arguments(arraysrc_bundle arguments --hidden)
  endif()
  foreach(codec IN LISTS arg_COMPRESS)
    if(NOT codec MATCHES "^(gzip|br)$")
      message(FATAL_ERROR "arraysrc_bundle: COMPRESS '${codec}' for '${name}' is none of gzip and br")
    endif()
    _arraysrc_arguments(arraysrc_bundle arguments --compress ${codec})
  endforeach()
  if(DEFINED arg_COMPRESS_MIN_SAVING)
    _arraysrc_arguments(arraysrc_bundle arguments --compress-min-saving "${arg_COMPRESS_MIN_SAVING}")
  endif()
  if(arg_COMPRESS_ALL)
    _arraysrc_arguments(arraysrc_bundle arguments --compress-all)
  endif()
  if(DEFINED arg_STORE AND NOT arg_STORE MATCHES "^(compressed|raw)$")
    message(FATAL_ERROR "arraysrc_bundle: STORE '${arg_STORE}' for '${name}' is none of compressed and raw")
  elseif(arg_STORE STREQUAL "compressed")
    _arraysrc_arguments(arraysrc_bundle arguments --store-compressed)
  endif()
  # Pairs of an extension and its type, over the tool's built-in table. A
  # type may hold a `;` ("text/markdown; charset=utf-8"), which only a
  # foreach over the list keeps whole.
  set(extension "")
  set(awaiting_type FALSE)
  foreach(entry IN LISTS arg_MIME_TYPES)
    if(awaiting_type)
      _arraysrc_arguments(arraysrc_bundle arguments --mime-type "${extension}=${entry}")
      set(awaiting_type FALSE)
    else()
      set(extension "${entry}")
      set(awaiting_type TRUE)
    endif()
  endforeach()
  if(awaiting_type)
    message(FATAL_ERROR "arraysrc_bundle: MIME_TYPES for '${name}' takes pairs of an extension and a type")
  endif()
  _arraysrc_layout(arraysrc_bundle "${name}" FALSE ${align_given} "${arg_ALIGN}"
                   ${section_given} "${arg_SECTION}" layout_arguments)
  _arraysrc_list_arguments(arraysrc_bundle arguments "" layout_arguments)

  # Listed files, named below BASE: a plain source file must exist, what the
  # build makes need not yet. A generator expression is evaluated when the
  # build is generated, and the tool checks where its file is.
  set(listed "")
  set(listed_paths)
  foreach(file IN LISTS arg_FILES)
    _arraysrc_no_list_separator(arraysrc_bundle "bundle '${name}'" FILES "${file}")
    if(file MATCHES "\\$<")
      set(file_path "${file}")
    else()
      cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
                 NORMALIZE OUTPUT_VARIABLE file_path)
      cmake_path(IS_PREFIX base "${file_path}" NORMALIZE inside)
      if(NOT inside OR file_path STREQUAL base)
        message(FATAL_ERROR "arraysrc_bundle: '${file_path}' is not inside BASE '${base}' "
                            "(bundle '${name}')")
      endif()
      get_source_file_property(generated "${file_path}" GENERATED)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${file_path}" in_build_tree)
      if(NOT EXISTS "${file_path}" AND NOT generated AND NOT in_build_tree)
        message(FATAL_ERROR "arraysrc_bundle: file '${file_path}' does not exist (bundle '${name}')")
      endif()
    endif()
    if(file_path MATCHES "\n")
      message(FATAL_ERROR "arraysrc_bundle: '${file_path}' has a line break in its name")
    endif()
    string(APPEND listed "${file_path}\n")
    list(APPEND listed_paths "${file_path}")
  endforeach()

  _arraysrc_tool(arraysrc_bundle tool tool_file)
  _arraysrc_generated_header(arraysrc_bundle ${target} "${header}" generated_dir header_path count)
  set(rule_dir "${generated_dir}/..")  # what configuring writes, the same for every configuration
  # A live bundle's condition may differ between the configurations of a
  # multi-config generator: each has outputs of its own.
  set(listed_depends ${listed_paths})
  if(DEFINED arg_LIVE)
    if(arg_LIVE STREQUAL "")
      message(FATAL_ERROR "arraysrc_bundle: LIVE for '${name}' needs a condition (ON, or $<CONFIG:Debug>)")
    endif()
    set(live "$<BOOL:${arg_LIVE}>")
    # Never an empty argument, which the tool would take for a missing one.
    _arraysrc_arguments(arraysrc_bundle arguments "$<IF:${live},--live,--no-live>")
    # A live build reads a source file where it is, and needs no rule to
    # rerun when it changes; what the build makes it still waits for. One
    # expression a file: one over the whole list would be split at its `;`.
    set(listed_depends)
    foreach(file_path IN LISTS listed_paths)
      get_source_file_property(generated "${file_path}" GENERATED)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${file_path}" in_build_tree)
      if(generated OR in_build_tree OR file_path MATCHES "\\$<")
        list(APPEND listed_depends "${file_path}")
      else()
        list(APPEND listed_depends "$<$<NOT:${live}>:${file_path}>")
      endif()
    endforeach()
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(multi_config)
      cmake_path(GET generated_dir PARENT_PATH target_dir)
      set(generated_dir "${target_dir}/$<CONFIG>/include")
      set(header_path "${generated_dir}/${header}")
    endif()
  endif()
  cmake_path(GET header_path PARENT_PATH header_dir)
  cmake_path(RELATIVE_PATH header_path BASE_DIRECTORY "${CMAKE_BINARY_DIR}"
             OUTPUT_VARIABLE header_shown)
  string(REPLACE "/$<CONFIG>/" "/" header_shown "${header_shown}")
  _arraysrc_data_language(arraysrc_bundle language extension)
  _arraysrc_contract()
  set(data_source "${header_path}${_ARRAYSRC_data_source_suffix}.${extension}")
  set(bytes "${data_source}${_ARRAYSRC_bytes_suffix}")
  set(outputs "${header_path}" "${data_source}")
  # The list is rewritten only when it changes, so that reconfiguring alone
  # reruns nothing; generator expressions among the files are evaluated.
  _arraysrc_rule_file("${generated_dir}" ${count} ".files" list_file)
  file(GENERATE OUTPUT "${list_file}" CONTENT "${listed}" TARGET ${target})
  _arraysrc_arguments(arraysrc_bundle arguments --files-from "${list_file}" --base "${base}" --bytes "${bytes}")
  if(arg_COMPRESS)
    # Copies made once per content, kept for the next build, and shared by
    # the configurations.
    file(MAKE_DIRECTORY "${rule_dir}")
    _arraysrc_arguments(arraysrc_bundle arguments --compress-cache "${rule_dir}/${count}.compressed")
  endif()
  # GCC and Clang link the blob as an object written for their target (or
  # assemble it); MSVC-like toolchains link it as a COFF object; only other
  # compilers need its array text.
  _arraysrc_data_way(arraysrc_bundle ${language} way machine)
  set(object "${data_source}${_ARRAYSRC_object_suffix}")
  set(template "")
  set(template_library "")
  if(NOT way STREQUAL "TEMPLATE")
    list(APPEND outputs "${bytes}")
  endif()
  if(way STREQUAL "COFF")
    _arraysrc_arguments(arraysrc_bundle arguments --coff ${machine} --object "${object}")
    list(APPEND outputs "${object}")
  elseif(way STREQUAL "TEMPLATE")
    _arraysrc_template(${target} ${language} ${extension} "${rule_dir}/include" template_library template)
    _arraysrc_arguments(arraysrc_bundle arguments --template "${template}" --object "${object}")
    list(APPEND outputs "${object}")
  elseif(way STREQUAL "INCBIN")
    _arraysrc_arguments(arraysrc_bundle arguments --incbin-only)
  else()
    set(array "${data_source}${_ARRAYSRC_array_suffix}")
    _arraysrc_arguments(arraysrc_bundle arguments --array-text "${array}")
    list(APPEND outputs "${array}")
  endif()
  set(tool_arguments "")
  _arraysrc_arguments(arraysrc_bundle tool_arguments bundle "${name}" "${header_path}" "${data_source}")
  string(APPEND tool_arguments "${arguments}")
  set(depends "${list_file}" ${listed_depends} "${tool_file}" ${template})
  _arraysrc_rule(${target} ${count} "${generated_dir}" "Bundling ${name} as ${header_shown}"
                 outputs depends "${tool}" "${header_dir}" tool_arguments "${generated_dir}/../${count}.d"
                 ${template_library})
  target_include_directories(${target} ${scope} "$<BUILD_INTERFACE:${generated_dir}>")
  if(way STREQUAL "TEMPLATE")
    _arraysrc_add_data_source(${target} "${data_source}" ${language} "")
  else()
    _arraysrc_add_data_source(${target} "${data_source}" ${language} "${bytes}")
  endif()
  if(way STREQUAL "COFF" OR way STREQUAL "TEMPLATE")
    _arraysrc_add_object(${target} "${object}")
  endif()
  if(arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${header_path}" PARENT_SCOPE)
  endif()
endfunction()
