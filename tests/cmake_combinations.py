#!/usr/bin/env python3
"""Seeded combinations of arraysrc_bundle's and arraysrc_embed's keywords and
the shapes of their values, built under Ninja, Ninja Multi-Config (Debug and
Release) and Unix Makefiles, in a C project and a C++-only one. Each case is
a program that prints what it embeds; what it should print is worked out
here from what docs/cmake.md promises, not from the tool's code.

Usage: tests/cmake_combinations.py PREFIX WORK_DIR
  PREFIX: an installed arraysrc; WORK_DIR: an empty scratch folder.
  ARRAYSRC_TEST_SEED sets the seed, ARRAYSRC_COMBINATIONS the number of cases.
"""
import gzip
import os
import random
import shutil
import subprocess
import sys
import zlib

prefix, work = sys.argv[1], sys.argv[2]
seed = int(os.environ.get("ARRAYSRC_TEST_SEED", "20261209"))
case_count = int(os.environ.get("ARRAYSRC_COMBINATIONS", "9"))
rng = random.Random(seed)
print(f"cmake combinations: {case_count} cases from ARRAYSRC_TEST_SEED={seed}", flush=True)
have_brotli = shutil.which("brotli") is not None

TREE = "tree dir é"
EXTRA = "extra"
SECTION = "arraysrc_combo"


def text(n, word):
    return (word * (n // len(word) + 1))[:n].encode()


def noise(n):
    return bytes(rng.randrange(256) for _ in range(n))


# What the projects hold: compressible text, and bytes that don't shrink.
TREE_FILES = {
    "index.html": text(24000, "<p>hello, world</p>\n"),
    "app.js": text(9000, "console.log(1);\n"),
    "img/logo.png": noise(3000),
    "docs/readme.md": text(16000, "# Read me\n"),
    "docs/notes é.txt": text(20000, "notes é\n"),
    "data/blob.bin": noise(777),
    "data/empty.bin": b"",
    "data/half.js": noise(5200) + text(2800, "half text\n"),  # saves about a third, between the thresholds
    "semi;colon.txt": text(8000, "semi;colon\n"),
    "shader.GLSL": text(12000, "void main() {}\n"),
    ".hidden/secret.txt": text(9000, "secret\n"),
    ".env": b"KEY=1\n",
}
EXTRA_FILES = {
    "extra/notes.md": text(18000, "more notes\n"),
    "extra/sp ace é.css": text(15000, "body { margin: 0 }\n"),
    "extra/raw.dat": noise(1500),
}
MADE = "made.txt"  # made by a rule of the project, in the build folder
MADE_BYTES = text(10000, "made by a rule\n")
EMBED_INPUTS = {"in put é.bin": noise(5000), "empty.bin": b"", "small.txt": b"abc"}

BASE_TYPES = {
    "html": "text/html; charset=utf-8", "css": "text/css; charset=utf-8", "js": "text/javascript; charset=utf-8",
    "md": "text/markdown; charset=utf-8", "txt": "text/plain; charset=utf-8", "png": "image/png",
}
MIME_CHOICES = [("md", "text/markdown; charset=utf-8; variant=x"), ("glsl", "text/plain"),
                ("txt", "text/plain; x=1"), ("bin", "application/x-thing;a=b"), ("DAT", "application/x-raw")]
GLOBS = ["**", "**/*.md", "*.html", "img/**", "docs/**", ".hidden/**", "**/*.txt", "semi;*"]
EXCLUDES = ["**/*.png", "data/**", "*.js", "docs/notes é.txt"]
GENERATORS = [("Ninja", ["Debug"]), ("Ninja Multi-Config", ["Debug", "Release"]), ("Unix Makefiles", ["Release"])]


def glob_matches(pattern, path):
    """`*` and `?` within one name, `**/` zero or more folders, a trailing `**` everything."""
    if pattern == "":
        return path == ""
    if pattern == "**":
        return True
    if pattern.startswith("**/"):
        rest = pattern[3:]
        return glob_matches(rest, path) or any(
            glob_matches(rest, path[i + 1:]) for i, c in enumerate(path) if c == "/")
    if pattern[0] == "*":
        for i in range(len(path) + 1):
            if glob_matches(pattern[1:], path[i:]):
                return True
            if i < len(path) and path[i] == "/":
                break
        return False
    if path == "" or (path[0] == "/" if pattern[0] == "?" else pattern[0] != path[0]):
        return False
    return glob_matches(pattern[1:], path[1:])


def spelt_out(pattern, path):
    """A glob takes in a dot name it spells out, not one its wildcards reach."""
    dotted = [part for part in path.split("/") if part.startswith(".")]
    names = pattern.split("/")
    return all(part in names for part in dotted)


def brotli_size(data):
    return len(subprocess.run(["brotli", "-q", "11", "-c"], input=data, stdout=subprocess.PIPE, check=True).stdout)


def fnv1a(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def mime_of(path, overrides):
    name = path.rsplit("/", 1)[-1]
    dot = name.rfind(".")
    extension = "" if dot <= 0 else name[dot + 1:].lower()
    for ext, kind in reversed(overrides):
        if ext.lower() == extension:
            return kind
    return BASE_TYPES.get(extension, "application/octet-stream")


def cmake_value(value, form):
    """`value` as one CMake argument, quoted, bracketed or escaped."""
    if form == "bracket":
        return f"[=[{value}]=]"
    if form == "escaped" and not any(c in value for c in ' "()#\\$'):
        return value.replace(";", "\\;")
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def some(choices, most=3):
    return rng.sample(choices, rng.randint(0, min(most, len(choices))))


def new_bundle(index):
    c = {"index": index, "name": f"b{index}"}
    c["source"] = rng.choice(["directory", "files", "both"])
    c["globs"] = some(GLOBS) if c["source"] != "files" and rng.random() < 0.7 else None
    c["excludes"] = some(EXCLUDES) if c["source"] != "files" and rng.random() < 0.5 else None
    files = []
    if c["source"] != "directory":
        pool = list(EXTRA_FILES) + ["made", "genex", "genex-debug"]
        files = some(pool)
    c["files"] = files
    c["prefix"] = rng.choice([None, "www/", "pré fix/"])
    c["hidden"] = rng.random() < 0.3
    c["mime"] = some(MIME_CHOICES)
    c["mime_forms"] = [rng.choice(["quoted", "bracket", "escaped"]) for _ in c["mime"]]
    c["compress"] = some(["gzip", "br"] if have_brotli else ["gzip"], 2) if rng.random() < 0.6 else None
    c["store"] = rng.random() < 0.3
    c["min_saving"] = rng.choice([None, 0, 50, 90])
    c["align"] = rng.choice([None, 1, 64, 4096])
    c["section"] = rng.random() < 0.3
    c["live"] = rng.choice([None, "ON", "OFF", "$<CONFIG:Debug>"])
    c["header"] = rng.choice([None, "hdr dir/bundle é.h"])
    return c


def new_embed(index, k):
    e = {"name": f"e{index}_{k}"}
    e["input"] = rng.choice(list(EMBED_INPUTS) + ["made", "genex"])
    e["mode"] = rng.choice([None, "AUTO", "ARRAY", "OBJECT"])
    layout = e["mode"] != "ARRAY"
    e["text"] = layout and rng.random() < 0.4
    e["align"] = rng.choice([None, 1, 256]) if layout else None
    e["section"] = layout and rng.random() < 0.3
    e["header"] = rng.choice([None, f"emb dir/{e['name']} é.h"])
    return e


def bundle_call(c, project):
    lines = [f"arraysrc_bundle(case{c['index']} {c['name']}"]
    if c["source"] != "files":
        lines.append(f'  DIRECTORY "{TREE}"')
        if c["globs"] is not None:
            lines.append("  GLOB " + " ".join(cmake_value(g, "bracket" if ";" in g else "quoted") for g in c["globs"]))
        if c["excludes"] is not None:
            lines.append("  EXCLUDE " + " ".join(cmake_value(x, "quoted") for x in c["excludes"]))
    if c["source"] != "directory":
        entries = []
        for f in c["files"]:
            if f == "made":
                entries.append('"${CMAKE_BINARY_DIR}/' + MADE + '"')
            elif f == "genex":
                entries.append(f'"$<1:{project}/{EXTRA}/genex é.txt>"')
            elif f == "genex-debug":
                entries.append(f'"$<$<CONFIG:Debug>:{project}/{EXTRA}/debug only.txt>"')
            else:
                entries.append(cmake_value(f, "quoted"))
        lines.append("  FILES " + " ".join(entries))
        if c["source"] == "both":
            lines.append("  BASE .")
    if c["prefix"] is not None:
        lines.append(f'  PREFIX "{c["prefix"]}"')
    if c["hidden"]:
        lines.append("  HIDDEN")
    if c["mime"]:
        lines.append("  MIME_TYPES " + " ".join(
            f"{ext} {cmake_value(kind, form)}" for (ext, kind), form in zip(c["mime"], c["mime_forms"])))
    if c["compress"] is not None:
        lines.append("  COMPRESS " + " ".join(c["compress"]))
    if c["min_saving"] is not None:
        lines.append(f"  COMPRESS_MIN_SAVING {c['min_saving']}")
    if c["store"]:
        lines.append("  STORE compressed")
    if c["align"] is not None:
        lines.append(f"  ALIGN {c['align']}")
    if c["section"]:
        lines.append(f"  SECTION {SECTION}")
    if c["live"] is not None:
        lines.append(f"  LIVE {c['live']}")
    if c["header"] is not None:
        lines.append(f'  HEADER "{c["header"]}"')
    return "\n".join(lines) + ")\n"


def embed_call(index, e, project):
    source = e["input"]
    if source == "made":
        source = "${CMAKE_BINARY_DIR}/" + MADE
    elif source == "genex":
        source = f"$<IF:$<CONFIG:Debug>,{project}/in put é.bin,{project}/small.txt>"
    call = f'arraysrc_embed(case{index} "{source}" {e["name"]}'
    for keyword in ("mode", "align", "header"):
        if e[keyword] is not None:
            call += f' {keyword.upper()} "{e[keyword]}"'
    if e["text"]:
        call += " TEXT"
    if e["section"]:
        call += f" SECTION {SECTION}"
    return call + ")\n"


def program(c, embeds):
    """A program that prints what it embeds, and writes the compressed copies to argv[1]."""
    header = c["header"] or f"{c['name']}.h"
    n = c["name"]
    out = [f'#include "{header}"\n']
    out += [f'#include "{e["header"] or e["name"] + ".h"}"\n' for e in embeds]
    # Stored compressed, a file's bytes come through <name>_read.
    read = (f'{n}_read(f, buffer, sizeof buffer) == ARRAYSRC_READ_OK ? buffer : (const unsigned char *)""'
            if c.get("store") else "f->data")
    out.append("static const unsigned char *bytes_of(const struct arraysrc_file *f) {\n"
               "  static unsigned char buffer[1 << 20];\n"
               f"  (void)buffer;\n  return {read};\n}}\n")
    out.append(r'''#include <stdio.h>
#include <string.h>
#include <stdint.h>
extern const char __start_arraysrc_combo[] __attribute__((weak));
extern const char __stop_arraysrc_combo[] __attribute__((weak));
static unsigned long long fnv(const unsigned char *p, size_t n) {
  unsigned long long h = 0xcbf29ce484222325ULL;
  size_t i;
  for (i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}
static int in_section(const void *p) {
  return __start_arraysrc_combo != 0 && (const char *)p >= __start_arraysrc_combo && (const char *)p < __stop_arraysrc_combo;
}
static void save(const char *folder, size_t i, const char *kind, const unsigned char *p, size_t n) {
  char name[4096];
  FILE *f;
  sprintf(name, "%s/%lu.%s", folder, (unsigned long)i, kind);
  f = fopen(name, "wb");
  if (f == NULL || fwrite(p, 1, n, f) != n || fclose(f) != 0) printf("can't write %s\n", name);
}
int main(int argc, char **argv) {
  const struct arraysrc_file *f;
  size_t i = 0;
  (void)argc;
''')
    out.append(f'''  printf("count %lu\\n", (unsigned long){n}_count);
  for (f = {n}_files; f->path != NULL; ++f, ++i) {{
    printf("%s|%lu|%016llx|%s|%s|%lu|%d|%d|%d|%d|%d|%d\\n", f->path, (unsigned long)f->size,
           fnv(bytes_of(f), f->size), f->mime, f->etag, (unsigned long)((uintptr_t)f->data % {c["align"] or 16}),
           f->data == NULL || f->data[f->size] == 0, {n}_find(f->path) == f,
           in_section(f->data != NULL ? f->data : f->gzip_data), f->gzip_data != NULL, f->br_data != NULL,
           f->data == NULL);
    if (f->gzip_data != NULL) save(argv[1], i, "gz", f->gzip_data, f->gzip_size);
    if (f->br_data != NULL) save(argv[1], i, "br", f->br_data, f->br_size);
  }}
  printf("absent %d %d %d\\n", {n}_find("") == NULL, {n}_find("../{TREE}/index.html") == NULL,
         {n}_find("no such file") == NULL);
''')
    for e in embeds:
        m = e["name"]
        out.append(f'''  printf("{m} %lu %lu %016llx %d %lu %d\\n", (unsigned long){m}_SIZE, (unsigned long)sizeof({m}),
         fnv({m}, {m}_SIZE), {"(int)" + m + "[" + m + "_SIZE]" if e["text"] else "-1"},
         (unsigned long)((uintptr_t){m} % {e["align"] or 1}), in_section({m}));
''')
    out.append("  return 0;\n}\n")
    return "".join(out)


def expected_bundle(c, project, build, config):
    live = c["live"] in ("ON",) or (c["live"] == "$<CONFIG:Debug>" and config == "Debug")
    entries = []
    if c["source"] != "files":
        globs = c["globs"] or ["**"]
        for rel, data in TREE_FILES.items():
            hidden = any(part.startswith(".") for part in rel.split("/"))
            chosen = [g for g in globs if glob_matches(g, rel)]
            if hidden and not c["hidden"]:
                chosen = [g for g in chosen if c["globs"] and spelt_out(g, rel)]
            if chosen and not any(glob_matches(x, rel) for x in (c["excludes"] or [])):
                entries.append((rel, data))
    for f in c["files"] if c["source"] != "directory" else []:
        if f == "made":
            path, data = os.path.relpath(os.path.join(build, MADE), project), MADE_BYTES
        elif f == "genex":
            path, data = f"{EXTRA}/genex é.txt", b"from a generator expression\n"
        elif f == "genex-debug":
            if config != "Debug":
                continue
            path, data = f"{EXTRA}/debug only.txt", b"debug only\n"
        else:
            path, data = f, EXTRA_FILES[f]
        entries.append((path, data))
    lines = []
    result = [((c["prefix"] or "") + path, data) for path, data in entries]
    result.sort(key=lambda e: e[0].encode())
    lines.append(f"count {len(result)}")
    minimum = 10 if c["min_saving"] is None else c["min_saving"]
    copies = []
    for path, data in result:
        saves = lambda size: len(data) > 0 and (len(data) - size) * 100 >= minimum * len(data)
        gz = not live and ("gzip" in (c["compress"] or []) or c.get("store")) and \
            saves(len(gzip.compress(data, 9, mtime=0)))
        br = not live and "br" in (c["compress"] or []) and saves(brotli_size(data))
        in_section = 1 if c["section"] and not live else 0
        lines.append(f"{path}|{len(data)}|{fnv1a(data):016x}|{mime_of(path, c['mime'])}|\"{fnv1a(data):016x}\"|"
                     f"0|1|1|{in_section}|{int(gz)}|{int(br)}|{int(gz and c.get('store', False))}")
        copies.append((data, gz, br))
    lines.append("absent 1 1 1")
    return lines, copies


def expected_embed(e, project, config):
    data = MADE_BYTES if e["input"] == "made" else (
        (EMBED_INPUTS["in put é.bin"] if config == "Debug" else EMBED_INPUTS["small.txt"])
        if e["input"] == "genex" else EMBED_INPUTS[e["input"]])
    size = len(data)
    allocated = size + 1 if e["text"] else max(size, 1)
    return f"{e['name']} {size} {allocated} {fnv1a(data):016x} {0 if e['text'] else -1} 0 {int(e['section'])}"


def write_project(root, language, cases):
    os.makedirs(root)
    for rel, data in TREE_FILES.items():
        path = os.path.join(root, TREE, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").write(data)
    for rel, data in {**EXTRA_FILES, **EMBED_INPUTS, "made-source.txt": MADE_BYTES,
                      f"{EXTRA}/genex é.txt": b"from a generator expression\n",
                      f"{EXTRA}/debug only.txt": b"debug only\n"}.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").write(data)
    extension = "c" if language == "C" else "cpp"
    cmake = [f"cmake_minimum_required(VERSION 3.20)\nproject(combinations LANGUAGES {language})\n",
             "find_package(arraysrc CONFIG REQUIRED)\n",
             f"add_custom_command(OUTPUT ${{CMAKE_BINARY_DIR}}/{MADE} COMMAND ${{CMAKE_COMMAND}} -E copy "
             f"${{CMAKE_CURRENT_SOURCE_DIR}}/made-source.txt ${{CMAKE_BINARY_DIR}}/{MADE} "
             f"DEPENDS made-source.txt VERBATIM)\n"]
    for c, embeds in cases:
        i = c["index"]
        open(os.path.join(root, f"case{i}.{extension}"), "w").write(program(c, embeds))
        cmake.append(f"add_executable(case{i} case{i}.{extension})\n")
        cmake.append(bundle_call(c, root))
        cmake += [embed_call(i, e, root) for e in embeds]
    open(os.path.join(root, "CMakeLists.txt"), "w").write("".join(cmake))


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)


def check_program(executable, c, embeds, root, build, config, problems, label):
    copies_dir = executable + ".copies"
    os.makedirs(copies_dir, exist_ok=True)
    result = run([executable, copies_dir])
    got = result.stdout.splitlines()
    want, copies = expected_bundle(c, root, build, config)
    want += [expected_embed(e, root, config) for e in embeds]
    if result.returncode != 0 or got != want:
        diff = [f"  want {w!r}\n  got  {g!r}" for w, g in zip(want + [""] * len(got), got + [""] * len(want)) if w != g]
        problems.append(f"{label}: case{c['index']} {c.get('title', '')} printed other lines than docs/cmake.md promises:\n"
                        + "\n".join(diff[:6]))
        return
    for i, (data, gz, br) in enumerate(copies):
        if gz and gzip.decompress(open(f"{copies_dir}/{i}.gz", "rb").read()) != data:
            problems.append(f"{label}: case{c['index']} file {i}: the gzip copy is not the file")
        if br:
            unpacked = subprocess.run(["brotli", "-d", "-c", f"{copies_dir}/{i}.br"], stdout=subprocess.PIPE)
            if unpacked.stdout != data:
                problems.append(f"{label}: case{c['index']} file {i}: the brotli copy is not the file")


def named_cases():
    """Calls that once broke the build, whatever the seed."""
    live_with_files = new_bundle(0)
    live_with_files.update(source="both", files=["extra/notes.md", "extra/sp ace é.css"], live="$<CONFIG:Debug>",
                           title="LIVE with two FILES entries")
    docs_mime = new_bundle(1)
    docs_mime.update(mime=[("md", "text/markdown; charset=utf-8"), ("glsl", "text/plain")],
                     mime_forms=["quoted", "escaped"], title="the docs' MIME_TYPES md \"text/markdown; charset=utf-8\"")
    globs = new_bundle(2)
    globs.update(source="directory", files=[], globs=["*.js", "docs/**", ".hidden/**"], excludes=["**/*.png", "*.html"],
                 hidden=False, title="GLOB and EXCLUDE with '*' in the top folder, '**' below and a dot folder")
    return [(live_with_files, []), (docs_mime, []), (globs, [])]


def configure_alone(root, language, case, generator, configure, problems):
    """Configures one case in a project of its own: the failure names its call."""
    alone = root + f"-case{case[0]['index']}"
    write_project(alone, language, [case])
    result = run(configure[:2] + [alone, "-B", os.path.join(alone, "b")] + configure[5:])
    if result.returncode != 0:
        problems.append(f"{language} under {generator}: case{case[0]['index']} {case[0].get('title', '')} "
                        f"does not configure:\n{bundle_call(case[0], alone)}{result.stdout[-2500:]}")


def main():
    cases = named_cases()
    for i in range(len(cases), len(cases) + case_count):
        c = new_bundle(i)
        cases.append((c, [new_embed(i, k) for k in range(rng.randint(0, 2))]))
    projects = {"C": [x for x in cases if x[0]["index"] % 2 == 0], "CXX": [x for x in cases if x[0]["index"] % 2]}
    problems = []
    built = 0
    for language, project_cases in projects.items():
        if not project_cases:
            continue
        for generator, configs in GENERATORS:
            root = os.path.join(work, f"{language}-{generator.replace(' ', '-')}")
            write_project(root, language, project_cases)
            build = os.path.join(root, "b")
            configure = ["cmake", "-S", root, "-B", build, "-G", generator, f"-DCMAKE_PREFIX_PATH={prefix}"]
            if len(configs) == 1:
                configure.append(f"-DCMAKE_BUILD_TYPE={configs[0]}")
            result = run(configure)
            if result.returncode != 0:
                for case in project_cases:
                    configure_alone(root, language, case, generator, configure, problems)
                continue
            for config in configs:
                label = f"{language} under {generator} ({config})"
                result = run(["cmake", "--build", build, "--config", config])
                failed = set()
                if result.returncode != 0:
                    # Each target alone, so that a failure names its call.
                    for c, _ in project_cases:
                        alone = run(["cmake", "--build", build, "--config", config, "--target", f"case{c['index']}"])
                        if alone.returncode != 0:
                            failed.add(c["index"])
                            problems.append(f"{label}: case{c['index']} {c.get('title', '')} does not build:\n"
                                            f"{bundle_call(c, root)}"
                                            f"{alone.stdout[-2500:]}")
                for c, embeds in project_cases:
                    if c["index"] in failed:
                        continue
                    folder = os.path.join(build, config) if len(configs) > 1 else build
                    check_program(os.path.join(folder, f"case{c['index']}"), c, embeds, root, build, config,
                                  problems, label)
                    built += 1
                again = run(["cmake", "--build", build, "--config", config])
                if generator.startswith("Ninja") and "no work to do" not in again.stdout:
                    problems.append(f"{label}: a second build did work:\n{again.stdout[-2000:]}")
    print(f"cmake combinations: {built} programs checked", flush=True)
    for problem in problems:
        print("FAIL: " + problem, flush=True)
    if problems:
        print(f"cmake combinations: {len(problems)} problems (ARRAYSRC_TEST_SEED={seed})")
    return 1 if problems else 0


sys.exit(main())
