"""The compiler options of the CMake build, for the tool's C++ sources."""

ARRAYSRC_COPTS = select({
    "@bazel_tools//src/conditions:windows": ["/std:c++20", "/W4"],
    "//conditions:default": ["-std=c++20", "-Wall", "-Wextra", "-Wpedantic", "-fno-exceptions"],
})
