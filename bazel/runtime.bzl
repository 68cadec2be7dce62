"""How arraysrc-embed carries the C that bundles hold (src/runtime/): arraysrc,
built for the machine that runs the build, turns each template into an array
that the tool is compiled with."""

def _runtime_arrays_impl(ctx):
    arrays = []
    for template in ctx.files.srcs:
        stem = template.basename[:-len(".in")].replace(".", "_")
        array = ctx.actions.declare_file("runtime/" + stem + ".h")
        ctx.actions.run(
            executable = ctx.executable._arraysrc,
            arguments = [template.path, array.path, "arraysrc_runtime_" + stem],
            inputs = [template],
            outputs = [array],
            mnemonic = "ArraysrcRuntime",
            progress_message = "arraysrc %s" % template.short_path,
        )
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
