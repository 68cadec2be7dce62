#!/usr/bin/env python3
"""Builds every CMake, C, C++ and Meson snippet of README.md and docs/*.md, so
that a documented example can't break silently. Each CMake snippet is a project of
its own, with the files it names made up; each C or C++ snippet is compiled
into the project of the CMake snippet before it in the same file, whose
headers it uses. Synopses (with <placeholders>) are listed, not built.

Usage: tests/docs_snippets.py REPO PREFIX WORK_DIR
"""
import os
import re
import shutil
import subprocess
import sys

repo, prefix, work = sys.argv[1:4]
FENCE = re.compile(r"^( *)```([a-z+]*)\n(.*?)^ *```", re.M | re.S)
PLACEHOLDER = re.compile(r"(?<![$#\w])<[a-z][A-Za-z -]*>")
CALL = re.compile(r"\b(arraysrc_embed|arraysrc_bundle|add_executable)\(([^)]*)\)")
# Functions a snippet calls as the reader's own code would: made up here.
MADE_UP = "static void send(const unsigned char *data, size_t size) { (void)data; (void)size; }\n"


def words(arguments):
    """A call's arguments as CMake splits them: blanks, and double quotes kept together."""
    return [w.strip('"') for w in re.findall(r'"[^"]*"|\S+', re.sub(r"#[^\n]*", "", arguments))]


def project_for(cmake_snippet):
    """The files a CMake snippet names, its headers, and the main file's source text."""
    files, headers, targets = {}, [], set()
    for function, arguments in CALL.findall(cmake_snippet):
        args = words(arguments)
        if function == "add_executable":
            targets.add(args[0])
            continue
        if function == "arraysrc_embed":
            files[args[1]] = b"bytes the docs embed\n"
            name = args[2]
        else:
            name = args[1]
            if "DIRECTORY" in args:
                folder = args[args.index("DIRECTORY") + 1]
                files[f"{folder}/index.html"] = b"<p>index</p>\n"
                files[f"{folder}/notes.md"] = b"# notes\n"
        header = args[args.index("HEADER") + 1] if "HEADER" in args else f"{name}.h"
        headers.append((header, name, function))
        targets.add(args[0])
    return files, headers, targets


def main_source(headers, fragments, language):
    lines = [f'#include "{h}"\n' for h, _, _ in headers]
    lines += ["#include <stddef.h>\n", MADE_UP]
    body = []
    for fragment in fragments:
        for line in fragment.splitlines():
            (lines if line.startswith("#include") else body).append(line + "\n")
    uses = [f"  (void)sizeof({name});\n" if function == "arraysrc_embed" else f"  (void){name}_find(\"\");\n"
            for _, name, function in headers]
    return "".join(lines) + "int main(void) {\n" + "".join(body) + "".join(uses) + "  return 0;\n}\n"


# What a toolchain file of the docs builds: an object and a bundle.
TOOLCHAIN_PROJECT = """add_executable(app main.c)
arraysrc_embed(app assets/model.bin model MODE OBJECT TEXT ALIGN 64)
arraysrc_bundle(app www DIRECTORY web)
"""


def build(number, source, cmake_snippet, fragments, options=(), run_programs=True):
    root = os.path.join(work, f"snippet{number}")
    os.makedirs(root, exist_ok=True)
    files, headers, targets = project_for(cmake_snippet)
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
        open(os.path.join(root, path), "wb").write(data)
    language = "CXX" if any(f[0] in ("cpp", "c++") for f in fragments) else "C"
    extension = "cpp" if language == "CXX" else "c"
    main = main_source(headers, [f[1] for f in fragments], language)
    preamble = [f"cmake_minimum_required(VERSION 3.20)\nproject(snippet LANGUAGES {language})\n"]
    if "find_package(arraysrc" not in cmake_snippet:
        preamble.append("find_package(arraysrc CONFIG REQUIRED)\n")
    made_targets = {m for m in re.findall(r"add_executable\((\S+)", cmake_snippet)}
    for target in sorted(targets - made_targets):
        preamble.append(f"add_executable({target} main.{extension})\n")
    text = "".join(preamble) + cmake_snippet.replace("main.c)", f"main.{extension})")
    open(os.path.join(root, "CMakeLists.txt"), "w").write(text)
    open(os.path.join(root, f"main.{extension}"), "w").write(main)
    for step in (["cmake", "-S", root, "-B", f"{root}/b", "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={prefix}",
                  "-DCMAKE_BUILD_TYPE=Debug", *options], ["cmake", "--build", f"{root}/b"]):
        result = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            return f"{source}: the snippet does not build:\n{text}\n{main}{result.stdout[-2500:]}"
    for target in sorted(targets) if run_programs else []:
        result = subprocess.run([f"{root}/b/{target}"], cwd=root)
        if result.returncode != 0:
            return f"{source}: {target} exited with {result.returncode}"
    return None


MESON_TARGET = re.compile(r"(\w+) = custom_target\((.*?)\)\n(?=\w|$)", re.S)


def meson_project(snippet):
    """The files a Meson snippet names, and for each custom target that makes
    a header, that header and a use of what it declares."""
    files, made = {"template.c": b"typedef int arraysrc_template;\n"}, {}
    for variable, call in MESON_TARGET.findall(snippet + "\n"):
        for source in re.findall(r"input : \[?'([^']+\.(?:png|txt|bin))'", call):
            files[source] = b"bytes the docs embed\n"
        for folder in re.findall(r"current_source_dir\(\) / '([^']+)'", call):
            files[f"{folder}/index.html"] = b"<p>index</p>\n"
        header = re.search(r"output : \[?'([^']+\.h)'", call)
        if header is None:
            continue  # the template
        arguments = re.findall(r"'([^']*)'", call[call.index("command"):])
        if "bundle" in arguments:
            made[variable] = (header.group(1), f"(void){arguments[arguments.index('bundle') + 1]}_find(\"\")")
        elif "@OUTPUT0@" in arguments:
            made[variable] = (header.group(1), f"(void){arguments[arguments.index('@OUTPUT0@') + 1]}[0]")
        else:
            made[variable] = (header.group(1), f"(void){arguments[-1]}[0]")
    return files, made


def main_using(uses):
    return "".join(f'#include "{h}"\n' for h, _ in uses) + "int main(void) {\n" + \
        "".join(f"  {use};\n" for _, use in uses) + "  return 0;\n}\n"


def build_meson(number, source, snippet):
    root = os.path.join(work, f"meson{number}")
    os.makedirs(root, exist_ok=True)
    files, made = meson_project(snippet)
    text = "project('snippet', 'c')\n"
    if "arraysrc_embed" in snippet and "arraysrc_embed = find_program" not in snippet:
        text += "arraysrc_embed = find_program('arraysrc-embed')\n"
    text += snippet
    if "executable(" not in snippet:
        text += f"executable('check', 'check.c', {', '.join(made)})\n"
    for name, main_file, used in re.findall(r"executable\('(\w+)', '([^']+)', ([^)]*)\)", text):
        files[main_file] = main_using([made[v.strip()] for v in used.split(",") if v.strip() in made]).encode()
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)) or root, exist_ok=True)
        open(os.path.join(root, path), "wb").write(data)
    open(os.path.join(root, "meson.build"), "w").write(text)
    # Named, the compiler runs as it is: Meson would put a ccache or sccache
    # it finds before one it chose, with the user's cache and server.
    environment = dict(os.environ, PATH=f"{prefix}/bin:{os.environ['PATH']}", CC=os.environ.get("CC", "cc"))
    for step in (["meson", "setup", f"{root}/b", root], ["meson", "compile", "-C", f"{root}/b"]):
        result = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=environment)
        if result.returncode != 0:
            return f"{source}: the Meson snippet does not build:\n{text}\n{result.stdout[-2500:]}"
    for program in re.findall(r"executable\('(\w+)'", text):
        if subprocess.run([f"{root}/b/{program}"]).returncode != 0:
            return f"{source}: {program} failed"
    return None


def main():
    os.makedirs(work, exist_ok=True)
    documents = ["README.md"] + sorted(f"docs/{d}" for d in os.listdir(f"{repo}/docs") if d.endswith(".md"))
    projects, synopses, toolchains, meson_snippets = [], [], [], []
    for document in documents:
        text = open(f"{repo}/{document}", encoding="utf-8").read()
        for match in FENCE.finditer(text):
            indent, language = match.group(1), match.group(2)
            code = "".join(line[len(indent):] + "\n" for line in match.group(3).splitlines())
            if language == "meson" and shutil.which("meson"):
                meson_snippets.append((f"{document}:{text.count(chr(10), 0, match.start()) + 1}", code))
            if language not in ("cmake", "c", "cpp", "c++"):
                continue
            where = f"{document}:{text.count(chr(10), 0, match.start()) + 1}"
            if PLACEHOLDER.search(code):
                synopses.append(where)
            elif language == "cmake" and "CMAKE_SYSTEM_NAME" in code:
                toolchains.append((where, code))
            elif language == "cmake":
                projects.append([where, code, []])
            elif projects and projects[-1][0].startswith(document + ":"):
                projects[-1][2].append((language, code))
            else:
                projects.append([where, "", [(language, code)]])
    problems = [p for p in (build(i, *project) for i, project in enumerate(projects)) if p]
    built = len(projects) + sum(len(p[2]) for p in projects)
    for i, (where, code) in enumerate(toolchains):
        compiler = re.search(r"set\(CMAKE_C_COMPILER (\S+)\)", code)
        sysroot = re.search(r"set\(CMAKE_SYSROOT (\S+)\)", code)
        if compiler is None or shutil.which(compiler.group(1)) is None or (
                sysroot and not os.path.isdir(os.path.join(sysroot.group(1), "include", "wasm32-wasi"))):
            print(f"docs snippets: the toolchain file at {where} has no compiler here; not built")
            continue
        toolchain = os.path.join(work, f"toolchain{i}.cmake")
        open(toolchain, "w").write(code)
        problem = build(f"-toolchain{i}", where, TOOLCHAIN_PROJECT, [], ["-DCMAKE_TOOLCHAIN_FILE=" + toolchain,
                        "-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=NEVER"], run_programs=False)
        built += 1
        if problem:
            problems.append(problem)
    for i, (where, code) in enumerate(meson_snippets):
        problem = build_meson(i, where, code)
        built += 1
        if problem:
            problems.append(problem)
    print(f"docs snippets: {built} built in {len(projects) + len(meson_snippets)} projects; synopses not built: {', '.join(synopses)}")
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


sys.exit(main())
