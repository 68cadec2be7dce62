# arraysrc_embed(<target> <input-file> <name> [HEADER <header-path>]
#                [MODE AUTO|ARRAY|OBJECT] [PRIVATE|PUBLIC|INTERFACE]
#                [OUTPUT_VARIABLE <var>])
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
# OUTPUT_VARIABLE sets <var> to the header's full path.
#
# The tool is the cache variable ARRAYSRC_EXECUTABLE when set (a host copy,
# for cross builds), else the arraysrc::arraysrc executable.

set(ARRAYSRC_EXECUTABLE "" CACHE FILEPATH
  "A host arraysrc for arraysrc_embed to run in place of the built or imported one (cross builds)")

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
    message(FATAL_ERROR "arraysrc_embed: ${missing} missing, in arraysrc_embed(${ARGV}); "
                        "call it as arraysrc_embed(<target> <input-file> <name> ...)")
  endif()
  set(target "${ARGV0}")
  set(input "${ARGV1}")
  set(name "${ARGV2}")
  set(options "${ARGN}")
  list(REMOVE_AT options 0 1 2)
  cmake_parse_arguments(PARSE_ARGV 3 arg "PRIVATE;PUBLIC;INTERFACE" "HEADER;OUTPUT_VARIABLE;MODE" "")
  if(DEFINED arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "arraysrc_embed: unexpected arguments for '${name}': ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(DEFINED arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "arraysrc_embed: ${arg_KEYWORDS_MISSING_VALUES} given without a value "
                        "(embedding '${name}')")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "arraysrc_embed: target '${target}' does not exist")
  endif()

  # The array name must declare an array in C and in C++: an identifier, and
  # no keyword of either language.
  set(keywords
    alignas alignof and and_eq asm atomic_cancel atomic_commit atomic_noexcept auto bitand
    bitor bool break case catch char char8_t char16_t char32_t class co_await co_return
    co_yield compl concept const consteval constexpr constinit const_cast continue decltype
    default delete do double dynamic_cast else enum explicit export extern false float for
    friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
    operator or or_eq private protected public reflexpr register reinterpret_cast requires
    restrict return short signed sizeof static static_assert static_cast struct switch
    synchronized template this thread_local throw true try typedef typeid typename typeof
    typeof_unqual union unsigned using virtual void volatile wchar_t while xor xor_eq
    _Alignas _Alignof _Atomic _BitInt _Bool _Complex _Decimal128 _Decimal32 _Decimal64
    _Generic _Imaginary _Noreturn _Static_assert _Thread_local)
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "arraysrc_embed: '${name}' is no C identifier; use letters, digits "
                        "and underscores, not starting with a digit")
  endif()
  if(name IN_LIST keywords)
    message(FATAL_ERROR "arraysrc_embed: '${name}' is a C or C++ keyword")
  endif()

  # Where the header goes: a relative path that stays inside the target's folder.
  set(header "${name}.h")
  if(DEFINED arg_HEADER OR "HEADER" IN_LIST options)
    set(header "${arg_HEADER}")
    if(header STREQUAL "")
      message(FATAL_ERROR "arraysrc_embed: HEADER for '${name}' is empty")
    endif()
    if(IS_ABSOLUTE "${header}")
      message(FATAL_ERROR "arraysrc_embed: HEADER '${header}' must be a relative path")
    endif()
    cmake_path(NORMAL_PATH header)
    if(header STREQUAL "." OR header STREQUAL "./" OR header MATCHES "^\\.\\.(/|$)" OR header MATCHES "/$")
      message(FATAL_ERROR "arraysrc_embed: HEADER '${arg_HEADER}' does not name a file inside "
                          "the generated folder")
    endif()
  endif()

  if(header MATCHES "[\"\\]")
    message(FATAL_ERROR "arraysrc_embed: HEADER '${header}' may not contain quotes or backslashes")
  endif()

  set(mode AUTO)
  if(DEFINED arg_MODE)
    string(TOUPPER "${arg_MODE}" mode)
    if(NOT mode MATCHES "^(AUTO|ARRAY|OBJECT)$")
      message(FATAL_ERROR "arraysrc_embed: MODE '${arg_MODE}' for '${name}' is none of AUTO, ARRAY and OBJECT")
    endif()
  endif()

  set(scope PRIVATE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  set(scopes_given 0)
  foreach(s PRIVATE PUBLIC INTERFACE)
    if(arg_${s})
      set(scope ${s})
      math(EXPR scopes_given "${scopes_given} + 1")
    endif()
  endforeach()
  if(scopes_given GREATER 1)
    message(FATAL_ERROR "arraysrc_embed: give one of PRIVATE, PUBLIC and INTERFACE for '${name}'")
  endif()
  if(type STREQUAL "INTERFACE_LIBRARY" AND NOT scope STREQUAL "INTERFACE")
    message(FATAL_ERROR "arraysrc_embed: '${target}' is an INTERFACE library; only INTERFACE "
                        "scope applies to it")
  endif()

  # The input: a plain source file must exist; what the build makes need not yet.
  if(input MATCHES "\\$<")
    set(input_path "${input}")
  else()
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

  # The program that writes the files: beside a host arraysrc given for cross
  # builds, else the built or imported one.
  if(ARRAYSRC_EXECUTABLE)
    cmake_path(GET ARRAYSRC_EXECUTABLE PARENT_PATH host_dir)
    cmake_path(GET ARRAYSRC_EXECUTABLE EXTENSION LAST_ONLY host_suffix)
    set(tool "${host_dir}/arraysrc-embed${host_suffix}")
    if(NOT EXISTS "${tool}")
      message(FATAL_ERROR "arraysrc_embed: ARRAYSRC_EXECUTABLE is '${ARRAYSRC_EXECUTABLE}', but "
                          "'${tool}' is not beside it; install a host arraysrc 1.1 or later")
    endif()
    set(tool_file "${tool}")
  elseif(TARGET arraysrc::arraysrc-embed)
    get_target_property(imported arraysrc::arraysrc-embed IMPORTED)
    if(CMAKE_CROSSCOMPILING AND NOT imported AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
      message(FATAL_ERROR "arraysrc_embed: cross-compiling, the arraysrc built here runs on the "
                          "target, not on this machine. Set ARRAYSRC_EXECUTABLE to a host "
                          "arraysrc, or install a host copy and use find_package(arraysrc).")
    endif()
    set(tool arraysrc::arraysrc-embed)
    set(tool_file "$<TARGET_FILE:arraysrc::arraysrc-embed>")
  else()
    message(FATAL_ERROR "arraysrc_embed: the arraysrc::arraysrc-embed executable is not defined; "
                        "use find_package(arraysrc) or add_subdirectory() on arraysrc first, "
                        "or set ARRAYSRC_EXECUTABLE")
  endif()

  # One folder per target, as CMake's own generators keep theirs.
  get_target_property(target_binary_dir ${target} BINARY_DIR)
  set(generated_dir "${target_binary_dir}/${target}_arraysrc/include")
  set(header_path "${generated_dir}/${header}")
  get_target_property(headers ${target} ARRAYSRC_EMBED_HEADERS)
  if(headers AND header_path IN_LIST headers)
    message(FATAL_ERROR "arraysrc_embed: '${header}' is already embedded into target '${target}'")
  endif()
  if(NOT headers)
    set(headers "")
  endif()
  list(APPEND headers "${header_path}")
  list(LENGTH headers count)
  set_property(TARGET ${target} PROPERTY ARRAYSRC_EMBED_HEADERS "${headers}")
  cmake_path(GET header_path PARENT_PATH header_dir)
  cmake_path(RELATIVE_PATH header_path BASE_DIRECTORY "${CMAKE_BINARY_DIR}"
             OUTPUT_VARIABLE header_shown)

  # The files beside the header, named after it.
  set(outputs "${header_path}")
  set(arguments)
  if(NOT mode STREQUAL "ARRAY")
    list(APPEND outputs "${header_path}.arraysrc-bytes.inc" "${header_path}.arraysrc-array.inc")
  endif()
  if(mode STREQUAL "OBJECT")
    # One assembler name per target and array, the same on every object format.
    string(MD5 unique "${target_binary_dir}/${target}")
    string(SUBSTRING "${unique}" 0 12 unique)
    set(symbol "arraysrc_${unique}_${name}")
    # A language the project has, so C-only and C++-only projects both build it.
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    if("C" IN_LIST languages)
      set(language C)
      set(data_source "${header_path}.arraysrc-data.c")
    elseif("CXX" IN_LIST languages)
      set(language CXX)
      set(data_source "${header_path}.arraysrc-data.cpp")
    else()
      message(FATAL_ERROR "arraysrc_embed: MODE OBJECT needs the C or CXX language enabled")
    endif()
    list(APPEND outputs "${data_source}")
    set(arguments "${symbol}" "${data_source}")
  endif()
  string(TOLOWER "${mode}" mode_argument)
  set(command
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${header_dir}"
    COMMAND ${tool} ${mode_argument} "${input_path}" "${header_path}" "${name}" ${arguments})
  set(rule_output "${header_path}")
  set(rule_files OUTPUT ${outputs})
  if(CMAKE_GENERATOR MATCHES "Makefiles|WMake")
    # Make has no restat: a header left untouched would stay older than a
    # touched input, and the rule would run on every build. A stamp records
    # that it ran; the files are its byproducts.
    set(rule_output "${generated_dir}/../${count}.stamp")
    set(rule_files OUTPUT "${rule_output}" BYPRODUCTS ${outputs})
    list(APPEND command COMMAND "${CMAKE_COMMAND}" -E touch "${rule_output}")
  endif()
  add_custom_command(
    ${rule_files}
    ${command}
    # The tool's file as a dependency: a rebuilt or reinstalled tool re-runs it.
    DEPENDS "${input_path}" "${tool_file}"
    COMMENT "Embedding ${input} as ${header_shown}"
    VERBATIM)
  # The rule belongs to a target of the calling folder, so it works from any
  # folder, and <target> waits for it before it compiles.
  set(generator "${target}_arraysrc_${count}")
  add_custom_target(${generator} DEPENDS "${rule_output}")
  set_property(TARGET ${generator} PROPERTY FOLDER "arraysrc")
  add_dependencies(${target} ${generator})
  target_include_directories(${target} ${scope} "$<BUILD_INTERFACE:${generated_dir}>")
  if(mode STREQUAL "OBJECT")
    target_sources(${target} PRIVATE "${data_source}")
    # Depfiles and caches never see .incbin's file: the copy is named here.
    set_source_files_properties("${data_source}" TARGET_DIRECTORY ${target} PROPERTIES
      GENERATED TRUE
      LANGUAGE ${language}
      OBJECT_DEPENDS "${header_path}.arraysrc-bytes.inc")
    # GCC's link-time optimisation drops a top-level asm definition that sits
    # in a static library.
    if(CMAKE_${language}_COMPILER_ID STREQUAL "GNU")
      set_property(SOURCE "${data_source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -fno-lto)
    endif()
  endif()
  if(arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${header_path}" PARENT_SCOPE)
  endif()
endfunction()
