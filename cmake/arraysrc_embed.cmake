# arraysrc_embed(<target> <input-file> <name> [HEADER <header-path>])
#
# Adds a build rule that converts <input-file> into a header declaring its
# bytes as `static const unsigned char <name>[]` with `<name>_SIZE`, and lets
# <target> include it. The header is <name>.h, or <header-path> (which may
# contain folders), inside a generated-headers folder of the current binary
# directory that is put on <target>'s include path. The rule runs at build
# time, and again only when the input file or the tool changes.
#
# A relative <input-file> is taken against CMAKE_CURRENT_SOURCE_DIR.
function(arraysrc_embed target input name)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "HEADER" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "arraysrc_embed: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "arraysrc_embed: target '${target}' does not exist")
  endif()
  if(NOT TARGET arraysrc::arraysrc)
    message(FATAL_ERROR "arraysrc_embed: the arraysrc::arraysrc executable is not defined; "
                        "use find_package(arraysrc) or add_subdirectory() on arraysrc first")
  endif()
  if(name STREQUAL "")
    message(FATAL_ERROR "arraysrc_embed: the array name for '${input}' is empty")
  endif()

  cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
             NORMALIZE OUTPUT_VARIABLE input_path)
  if(NOT EXISTS "${input_path}" OR IS_DIRECTORY "${input_path}")
    message(FATAL_ERROR "arraysrc_embed: input file '${input_path}' does not exist "
                        "(embedding it into target '${target}')")
  endif()

  set(generated_dir "${CMAKE_CURRENT_BINARY_DIR}/arraysrc_generated")
  if(arg_HEADER)
    set(header_path "${generated_dir}/${arg_HEADER}")
  else()
    set(header_path "${generated_dir}/${name}.h")
  endif()
  cmake_path(NORMAL_PATH header_path)
  cmake_path(GET header_path PARENT_PATH header_dir)
  cmake_path(RELATIVE_PATH header_path BASE_DIRECTORY "${CMAKE_BINARY_DIR}"
             OUTPUT_VARIABLE header_shown)

  add_custom_command(
    OUTPUT "${header_path}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${header_dir}"
    COMMAND arraysrc::arraysrc "${input_path}" "${header_path}" "${name}"
    # The tool's file as a dependency: a rebuilt or reinstalled tool re-runs it.
    DEPENDS "${input_path}" "$<TARGET_FILE:arraysrc::arraysrc>"
    COMMENT "Embedding ${input} as ${header_shown}"
    VERBATIM)
  target_sources(${target} PRIVATE "${header_path}")
  target_include_directories(${target} PRIVATE "${generated_dir}")
endfunction()
