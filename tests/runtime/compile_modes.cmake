# Compiles the runtime's templates, filled for the sample bundle, as C and
# C++ in every standard the generated files promise, warnings as errors:
#   cmake -DCOMPILER=gcc -DLANGUAGE=c|c++ -DSAMPLES=<folder> -DTESTS=<folder> -P compile_modes.cmake
# The table and its lookup from C89 and C++98; the live reader from C99 and
# C++11. A compiler that doesn't know a standard yet (C23 as c2x) is given
# the name it knows.
if(LANGUAGE STREQUAL "c")
  set(lookup_standards c89 c99 c11 c17 c2x)
  set(live_standards c99 c11 c17 c2x)
else()
  set(lookup_standards c++98 c++11 c++14 c++17 c++20 c++2b)
  set(live_standards c++11 c++14 c++17 c++20 c++2b)
endif()
set(failed "")
foreach(check lookup live)
  foreach(standard IN LISTS ${check}_standards)
    execute_process(
      COMMAND ${COMPILER} -x ${LANGUAGE} -std=${standard} -Wall -Wextra -Werror -pedantic-errors -fsyntax-only
              -I${SAMPLES} ${TESTS}/${check}_test.c
      RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE errors)
    if(NOT status EQUAL 0)
      message("${COMPILER} -std=${standard} ${check}_test.c:\n${errors}")
      list(APPEND failed "${check} -std=${standard}")
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "${COMPILER} failed: ${failed}")
endif()
message(STATUS "${COMPILER}: the runtime compiles in every standard")
