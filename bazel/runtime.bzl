"""How arraysrc-embed carries the C that bundles hold (src/runtime/): arraysrc,
built for the machine that runs the build, turns each template into an array
that the tool is compiled with."""

def _runtime_arrays_impl(ctx):
    arrays = []
    for template in ctx.files.srcs:
        stem = template.basename[:-len(".in")].replace(".", "_")
        array = ctx.actions.declare_file("runtime/" + stem + ".h")
        arguments = [template.path, array.path, "arraysrc_runtime_" + stem]
        common = dict(
            inputs = [template],
            outputs = [array],
            mnemonic = "ArraysrcRuntime",
            progress_message = "arraysrc %s" % template.short_path,
        )
        if ctx.configuration.host_path_separator == ":":
            # arraysrc reports every file it converts on standard output,
            # which Bazel would print: a POSIX shell drops it.
            ctx.actions.run_shell(
                command = 'tool="$1"; shift; "$tool" "$@" >/dev/null',
                arguments = [ctx.executable._arraysrc.path] + arguments,
                tools = [ctx.executable._arraysrc],
                **common
            )
        else:
            ctx.actions.run(executable = ctx.executable._arraysrc, arguments = arguments, **common)
        arrays.append(array)
    return [DefaultInfo(files = depset(arrays))]

runtime_arrays = rule(
    implementation = _runtime_arrays_impl,
    doc = "Each template as runtime/<file>_<ext>.h, the array arraysrc_runtime_<file>_<ext>.",
    attrs = {
        "srcs": attr.label_list(
            allow_files = [".in"],
            doc = "The runtime's templates.",
        ),
        "_arraysrc": attr.label(
            default = "//:arraysrc",
            executable = True,
            cfg = "exec",
            doc = "The converter, built for the machine that runs the action.",
        ),
    },
)
