"""arraysrc_embed and arraysrc_bundle: cc_libraries whose headers declare files' bytes.

arraysrc_embed: one file as a C array.

    load("@arraysrc//bazel:defs.bzl", "arraysrc_embed")

    arraysrc_embed(
        name = "logo",
        src = "logo.png",
        array_name = "logo",           # #include "logo.h": logo[], logo_SIZE
        header = "gen/logo_data.h",    # optional: another path for the header
        mode = "auto",                 # optional: "auto", "array" or "object"
    )

The header and the files beside it are made by an action that reads only
`src` and writes only them, with @arraysrc//:arraysrc-embed built from this
repository's sources for the machine that runs the action (the execution
configuration): fit for sandboxes, remote execution and the cache. The
action needs no shell, and in the "auto" and "array" modes no generated text
holds an absolute path.

Modes: "auto" (#embed where the compiler has it, else the tool's array text
beside the header), "array" (the tool's text alone) and "object" (one
definition, assembled with .incbin under GCC and Clang, in a data source the
library compiles; the header declares it).

arraysrc_bundle: many files, as a table sorted by path with a lookup.

    load("@arraysrc//bazel:defs.bzl", "arraysrc_bundle")

    arraysrc_bundle(
        name = "www",                    # #include "www.h": www_files[], www_find()
        srcs = glob(["web/**"]),
        strip_prefix = "web/",           # optional: "web/index.html" is "index.html"
        prefix = "static/",              # optional: ... and then "static/index.html"
    )
"""

load(":contract.bzl", "CONTRACT")

# What arraysrc-embed and these rules agree on, from the program's own file.
_KEYWORDS = CONTRACT["keywords"].split(" ")
_LARGEST_ALIGNMENT = int(CONTRACT["largest_alignment"])

_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
_DIGITS = "0123456789"

def _check_array_name(array_name):
    if not array_name or array_name[0] not in _LETTERS or [c for c in array_name.elems() if c not in _LETTERS + _DIGITS]:
        fail("arraysrc_embed: '%s' is no C identifier; use letters, digits and underscores, not starting with a digit" % array_name)
    if array_name and array_name in _KEYWORDS:
        fail("arraysrc_embed: '%s' is a C or C++ keyword" % array_name)

def _check_header(header):
    if not header:
        fail("arraysrc_embed: header is empty")
    if header.startswith("/") or header.startswith("\\") or (len(header) > 1 and header[1] == ":"):
        fail("arraysrc_embed: header '%s' must be a relative path" % header)
    depth = 0
    parts = header.replace("\\", "/").split("/")
    for part in parts:
        if part == "..":
            depth -= 1
            if depth < 0:
                fail("arraysrc_embed: header '%s' leaves the package" % header)
        elif part not in ("", "."):
            depth += 1
    if depth == 0 or parts[-1] in ("", ".", ".."):
        fail("arraysrc_embed: header '%s' does not name a file inside the package" % header)

def _arraysrc_files_impl(ctx):
    header_path = ctx.attr.folder + "/" + ctx.attr.header
    header = ctx.actions.declare_file(header_path)
    headers = [header]
    sources = []
    mode = ctx.attr.mode
    arguments = [mode, ctx.file.src.path, header.path, ctx.attr.array_name]
    if mode == "object":
        data_source = ctx.actions.declare_file(header_path + CONTRACT["data_source_suffix"] + ".c")
        sources.append(data_source)
        # One assembler name per library and array.
        symbol = "arraysrc_%d_%s" % (hash(str(ctx.label)) % 4294967296, ctx.attr.array_name)
        arguments += [symbol, data_source.path]
    if mode != "array":
        # Every side file named to the tool, beside the header.
        for option, suffix in [("--bytes", "bytes_suffix"), ("--array-text", "array_suffix")]:
            side_file = ctx.actions.declare_file(header_path + CONTRACT[suffix])
            headers.append(side_file)
            arguments += [option, side_file.path]
    arguments += ctx.attr.layout
    ctx.actions.run(
        executable = ctx.executable._tool,
        arguments = arguments,
        inputs = [ctx.file.src],
        outputs = headers + sources,
        mnemonic = "ArraysrcEmbed",
        progress_message = "Embedding %s as %s" % (ctx.file.src.short_path, header.short_path),
    )
    return [
        DefaultInfo(files = depset(headers + sources)),
        OutputGroupInfo(headers = depset(headers), sources = depset(sources)),
    ]

_arraysrc_files = rule(
    implementation = _arraysrc_files_impl,
    attrs = {
        "src": attr.label(allow_single_file = True, mandatory = True),
        "array_name": attr.string(mandatory = True),
        "folder": attr.string(mandatory = True),
        "header": attr.string(mandatory = True),
        "mode": attr.string(default = "auto", values = ["auto", "array", "object"]),
        "layout": attr.string_list(),
        "_tool": attr.label(
            default = Label("//:arraysrc-embed"),
            executable = True,
            cfg = "exec",
        ),
    },
)


def _layout_arguments(rule, name, text = False, align = None, section = None):
    """The checked layout options, as arraysrc-embed's arguments."""
    arguments = []
    if text:
        arguments.append("--text")
    if align != None:
        if align not in [1 << i for i in range(13) if 1 << i <= _LARGEST_ALIGNMENT]:
            fail("%s: align %s for '%s' %s" % (rule, align, name, CONTRACT["alignment_rule"]))
        arguments += ["--align", str(align)]
    if section != None:
        if not section or [c for c in section.elems() if c not in CONTRACT["section_characters"]]:
            fail("%s: section '%s' for '%s' %s" % (rule, section, name, CONTRACT["section_rule"]))
        arguments += ["--section", section]
    return arguments

def arraysrc_embed(name, src, array_name, header = None, mode = "auto", text = False, align = None,
                   section = None, visibility = None, **kwargs):
    """Makes `name`, a cc_library providing a header that declares `src`'s bytes.

    Args:
      name: the cc_library's name.
      src: the file to embed (a label: a source file or another rule's output).
      array_name: the array's name, a C identifier; the size macro is
        `array_name + "_SIZE"`.
      header: the header's path inside the package, which may contain folders;
        `array_name + ".h"` when not given.
      mode: "auto" (the default), "array" or "object".
      text: one zero byte follows the data ("auto" and "object").
      align: the array's alignment, a power of two up to 4096 ("auto" and "object").
      section: the read-only section to place the array in ("auto" and "object").
      visibility: the cc_library's visibility.
      **kwargs: passed on to the cc_library (tags, testonly, ...).
    """
    _check_array_name(array_name)
    if header == None:
        header = array_name + ".h"
    _check_header(header)
    if mode not in ("auto", "array", "object"):
        fail("arraysrc_embed: mode '%s' for '%s' is none of \"auto\", \"array\" and \"object\"" % (mode, array_name))
    if '"' in header or "\\" in header:
        fail("arraysrc_embed: header '%s' may not contain quotes or backslashes" % header)
    if mode == "array" and (text or align != None or section != None):
        fail("arraysrc_embed: text, align and section do not apply to mode \"array\", which is the " +
             "command line's exact text (embedding '%s')" % array_name)
    layout = _layout_arguments("arraysrc_embed", array_name, text, align, section)
    # A folder of its own, as the include path must not open the whole package.
    folder = name + "_arraysrc"
    hidden = dict(visibility = ["//visibility:private"], tags = kwargs.get("tags"), testonly = kwargs.get("testonly"))
    _arraysrc_files(
        name = name + "_files",
        src = src,
        array_name = array_name,
        folder = folder,
        header = header,
        mode = mode,
        layout = layout,
        **hidden
    )
    native.filegroup(name = name + "_headers", srcs = [":" + name + "_files"], output_group = "headers", **hidden)
    sources = []
    copts = []
    if mode == "object":
        native.filegroup(name = name + "_sources", srcs = [":" + name + "_files"], output_group = "sources", **hidden)
        sources = [":" + name + "_sources"]
        # GCC's link-time optimisation would drop the assembled definition.
        copts = select({
            "@bazel_tools//src/conditions:windows": [],
            "//conditions:default": ["-fno-lto"],
        })
    native.cc_library(
        name = name,
        srcs = sources,
        hdrs = [":" + name + "_headers"],
        copts = copts,
        # Includable as `header`, wherever the package is.
        includes = [folder],
        visibility = visibility,
        **kwargs
    )

def _bundle_path(ctx, f):
    """The path of `f` inside the package, with strip_prefix taken off and prefix put on."""
    path = f.path
    if f.root.path:
        path = path[len(f.root.path) + 1:]
    for part in [ctx.label.workspace_root, ctx.label.package]:
        if part:
            if not path.startswith(part + "/"):
                fail("arraysrc_bundle: '%s' is not inside the package '%s'" % (f.short_path, ctx.label.package))
            path = path[len(part) + 1:]
    strip = ctx.attr.strip_prefix
    if strip:
        if not strip.endswith("/"):
            strip += "/"
        if not path.startswith(strip):
            fail("arraysrc_bundle: '%s' does not begin with strip_prefix '%s'" % (path, ctx.attr.strip_prefix))
        path = path[len(strip):]
    if "\t" in path or "\n" in path:
        fail("arraysrc_bundle: '%s' has a tab or a line break in its name" % path)
    return ctx.attr.prefix + path

def _arraysrc_bundle_files_impl(ctx):
    folder = ctx.attr.folder
    header_path = folder + "/" + ctx.attr.bundle_name + ".h"
    header = ctx.actions.declare_file(header_path)
    data_source = ctx.actions.declare_file(header_path + CONTRACT["data_source_suffix"] + ".c")
    # Every side file named to the tool, beside the data source.
    side_options = []
    side_files = []
    for option, suffix in [("--bytes", "bytes_suffix"), ("--array-text", "array_suffix")]:
        side_file = ctx.actions.declare_file(data_source.basename + CONTRACT[suffix], sibling = data_source)
        side_files.append(side_file)
        side_options += [option, side_file.path]
    # Each file named explicitly, by execution-root paths only: no absolute
    # path reaches any generated text.
    listed = ctx.actions.declare_file(folder + "/" + ctx.attr.bundle_name + ".files")
    ctx.actions.write(listed, "".join(["%s\t%s\n" % (_bundle_path(ctx, f), f.path) for f in ctx.files.srcs]))
    # A live bundle reads no file: it records where each one is in the
    # workspace, found outside the sandbox, and no edit reruns it.
    live = ctx.attr.live
    ctx.actions.run(
        executable = ctx.executable._tool,
        arguments = ["bundle", ctx.attr.bundle_name, header.path, data_source.path, "--files-from", listed.path] +
                    side_options + ctx.attr.layout + (["--live"] if live else []),
        inputs = ([] if live else ctx.files.srcs) + [listed],
        outputs = [header, data_source] + side_files,
        mnemonic = "ArraysrcBundle",
        progress_message = "Bundling %d files as %s" % (len(ctx.files.srcs), header.short_path),
        execution_requirements = {"local": "1", "no-cache": "1", "no-remote": "1"} if live else {},
    )
    return [
        DefaultInfo(files = depset([header, data_source] + side_files)),
        OutputGroupInfo(headers = depset([header] + side_files), sources = depset([data_source])),
    ]

_arraysrc_bundle_files = rule(
    implementation = _arraysrc_bundle_files_impl,
    attrs = {
        "srcs": attr.label_list(allow_files = True),
        "bundle_name": attr.string(mandatory = True),
        "folder": attr.string(mandatory = True),
        "strip_prefix": attr.string(default = ""),
        "prefix": attr.string(default = ""),
        "layout": attr.string_list(),
        "live": attr.bool(default = False),
        "_tool": attr.label(
            default = Label("//:arraysrc-embed"),
            executable = True,
            cfg = "exec",
        ),
    },
)

def arraysrc_bundle(name, srcs, strip_prefix = "", prefix = "", align = None, section = None, mime_types = {},
                    compress = [], compress_min_saving = None, compress_all = False, store_compressed = False,
                    live = False, visibility = None,
                    **kwargs):
    """Makes `name`, a cc_library providing `<name>.h`: a table of `srcs` sorted by path, and a lookup.

    Args:
      name: the cc_library's name, and the bundle's name in C (`<name>_files`,
        `<name>_COUNT`, `<name>_find`): a C identifier.
      srcs: the files (source files or other rules' outputs); each is named
        by its path inside the package.
      strip_prefix: taken off the front of every path ("assets/").
      prefix: put before every path ("www/").
      align: every file's alignment, a power of two up to 4096 (16 when not given).
      section: the read-only section to place the files' bytes in.
      mime_types: extensions and the types their files' `mime` gets, over
        the tool's built-in table ({"glsl": "text/plain"}).
      compress: "gzip", "br" or both: each file's copy compressed so is
        stored where it saves enough (`gzip_data`, `br_data`); needs the tool
        built with --define=arraysrc_compressors=system.
      compress_min_saving: the percentage of a file's size a copy must save
        to be stored (10 when not given).
      compress_all: also try formats compressed already (images, fonts,
        archives, audio and video), which are left out otherwise.
      store_compressed: keep only the gzip copy of each file it shrinks
        enough (implies compress "gzip"): its data is NULL, and
        <name>_read(file, buffer, capacity) decodes it with no library. A
        live bundle stores nothing compressed.
      live: embed no bytes: the program reads each source file from where it
        is in the workspace when it runs, so an edit needs no rebuild (a
        select(), such as on compilation_mode "dbg", chooses per build).
      visibility: the cc_library's visibility.
      **kwargs: passed on to the cc_library (tags, testonly, ...).
    """
    _check_array_name(name)
    folder = name + "_arraysrc"
    hidden = dict(visibility = ["//visibility:private"], tags = kwargs.get("tags"), testonly = kwargs.get("testonly"))
    _arraysrc_bundle_files(
        name = name + "_files",
        srcs = srcs,
        bundle_name = name,
        folder = folder,
        strip_prefix = strip_prefix,
        prefix = prefix,
        live = live,
        layout = _layout_arguments("arraysrc_bundle", name, False, align, section) +
                 [argument for extension, mime in mime_types.items() for argument in
                  ["--mime-type", extension + "=" + mime]] +
                 [argument for codec in compress for argument in ["--compress", codec]] +
                 (["--compress-min-saving", str(compress_min_saving)] if compress_min_saving != None else []) +
                 (["--compress-all"] if compress_all else []) +
                 (["--store-compressed"] if store_compressed else []),
        **hidden
    )
    native.filegroup(name = name + "_headers", srcs = [":" + name + "_files"], output_group = "headers", **hidden)
    native.filegroup(name = name + "_sources", srcs = [":" + name + "_files"], output_group = "sources", **hidden)
    native.cc_library(
        name = name,
        srcs = [":" + name + "_sources"],
        hdrs = [":" + name + "_headers"],
        # GCC's link-time optimisation would drop the assembled definition.
        copts = select({
            "@bazel_tools//src/conditions:windows": [],
            "//conditions:default": ["-fno-lto"],
        }),
        includes = [folder],
        visibility = visibility,
        **kwargs
    )
