# Writes bazel/contract.bzl from src/embed/contract.def, so that the Bazel
# rules check names and layout options as arraysrc-embed does and name its
# outputs as it would. A test checks that the file in the tree is what this writes.
#   cmake -DOUTPUT=bazel/contract.bzl -P cmake/bazel_contract.cmake
#   cmake -DCHECK=bazel/contract.bzl -P cmake/bazel_contract.cmake
include(${CMAKE_CURRENT_LIST_DIR}/arraysrc_embed.cmake)
_arraysrc_contract()
string(REPLACE ";" " " _ARRAYSRC_keywords "${_ARRAYSRC_keywords}")
set(text "\"\"\"What arraysrc-embed and its rules agree on. Generated from src/embed/contract.def; do not edit.\"\"\"\n\nCONTRACT = {\n")
foreach(name keywords largest_alignment alignment_rule section_characters section_rule
             bytes_suffix array_suffix data_source_suffix object_suffix)
  string(APPEND text "    \"${name}\": \"${_ARRAYSRC_${name}}\",\n")
endforeach()
string(APPEND text "}\n")
if(DEFINED CHECK)
  file(READ "${CHECK}" current)
  if(NOT current STREQUAL text)
    message(FATAL_ERROR "${CHECK} is not what src/embed/contract.def gives; "
                        "run cmake -DOUTPUT=${CHECK} -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
else()
  file(WRITE "${OUTPUT}" "${text}")
endif()
