// Which paths a bundle's patterns take, and the depfile that tells Make and
// Ninja what it read.
#include "embed/bundle_files.h"
#include "embed/mime_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "tool_runner.h"

namespace arraysrc::embed {
namespace {

TEST(BundleFiles, GlobsMatchWithinOneNameAndDoubleStarsAcrossFolders) {
  struct glob_case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const glob_case cases[] = {
      {"*.png", "logo.png", true},          {"*.png", "img/logo.png", false},
      {"**/*.png", "logo.png", true},       {"**/*.png", "img/deep/logo.png", true},
      {"img/**", "img/a/b.txt", true},      {"img/**", "imgs/a", false},
      {"**", "anything/at/all", true},      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},           {"a?b", "a/b", false},
      {"*", "a/b", false},                  {"*", "", true},
      {"", "", true},                       {"", "a", false},
      {"img/*/x", "img/a/x", true},         {"img/*/x", "img/a/b/x", false},
      {"**/deep/**", "deep/x", true},       {"**/deep/**", "a/deeper/x", false},
      {"a*b*c", "aXbYc", true},             {"a*b*c", "aXbY", false},
      {"caf\xc3\xa9*", "caf\xc3\xa9 \xe2\x82\xac.txt", true},
  };
  for (const glob_case& c : cases) {
    // All cases run in one test, so the streamed pattern and path name the row that failed.
    EXPECT_EQ(glob_matches(c.pattern, c.path), c.matches) << c.pattern << " against " << c.path;
  }
}

TEST(BundleFiles, DepfilesEscapeAsGccDoesAndLeaveOutWhatNinjaCantRead) {
  // The prerequisite, and its empty rule: a deleted file reruns the rule under Make.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"plain/file.txt", " \\\n  plain/file.txt\nplain/file.txt:"},
      {"with space", " \\\n  with\\ space\nwith\\ space:"},
      {"hash#tag", " \\\n  hash\\#tag\nhash\\#tag:"},
      {"cost$5", " \\\n  cost$$5\ncost$$5:"},
      {"back\\slash", ""},     // CMake would read a slash
      {"what?.txt", ""},       // Ninja ends the path at '?'
      {"a \"quoted\" name", ""},
      {"caf\xc3\xa9", " \\\n  caf\xc3\xa9\ncaf\xc3\xa9:"},
  };
  for (const auto& [path, expected] : cases) {
    // The depfile names the second field, the file read from disk, not the bundle path "p".
    const std::vector<bundle_file> files{bundle_file{"p", path}};
    // The target is escaped by the same rules, so "out dir" gets its blank escaped.
    EXPECT_EQ(depfile_text("out dir/www.h", files, {}), std::string("out\\ dir/www.h:") + expected + "\n") << path;
  }
  // The third argument lists folders; they become prerequisites with their own empty rules, in the
  // order given.
  EXPECT_EQ(depfile_text("t", {}, {"web", "web/img"}), "t: \\\n  web \\\n  web/img\nweb:\nweb/img:\n");
  // A backslash right before an escaped blank is escaped too, as GCC writes it.
  EXPECT_EQ(depfile_text("C:\\a\\ b", {}, {}), "C:\\a\\\\\\ b:\n");
}

// The comparison is by raw byte, so "B" comes before "a", the prefix "a" comes before "a/b", and
// the escaped name comes after every ASCII one. On a repeated path, sort_files returns false and
// stores that path in its second argument.
TEST(BundleFiles, SortingIsBytewiseAndTwoFilesMayNotShareAPath) {
  std::vector<bundle_file> files{{"b", "1"}, {"\xc3\xa9", "2"}, {"B", "3"}, {"a/b", "4"}, {"a", "5"}};
  std::string duplicate;
  ASSERT_TRUE(sort_files(files, duplicate));
  std::vector<std::string> order;
  for (const bundle_file& file : files) order.push_back(file.path);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "a/b", "b", "\xc3\xa9"}));
  // Same path "a" with a different second field: the path alone makes it a duplicate.
  files.push_back({"a", "6"});
  EXPECT_FALSE(sort_files(files, duplicate));
  EXPECT_EQ(duplicate, "a");
}

// An entry with an empty name gets its path relative to base, normalised, so "web/./img/../a.js"
// becomes "a.js". A given name is used as it stands, wherever its source lies. Either way the
// prefix "www/" goes in front.
TEST(BundleFiles, ListedFilesAreNamedBelowTheBaseUnlessNamedGiven) {
  bundle_selection selection;
  selection.base = "web";
  selection.prefix = "www/";
  selection.listed = {{"", "web/index.html"}, {"named.css", "elsewhere/x.css"}, {"", "web/./img/../a.js"}};
  std::vector<bundle_file> files;
  std::string problem;
  ASSERT_TRUE(add_listed_files(selection, files, problem)) << problem;
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, "www/index.html");
  EXPECT_EQ(files[1].path, "www/named.css");
  EXPECT_EQ(files[2].path, "www/a.js");
  // The base itself, a sibling folder, and a path that ".." takes out of the base are all refused.
  // problem holds the source exactly as listed.
  for (const char* outside : {"other/x", "web", "web/../x"}) {
    selection.listed = {{"", outside}};
    EXPECT_FALSE(add_listed_files(selection, files, problem)) << outside;
    EXPECT_EQ(problem, outside);
  }
}

using BundleWalk = testing::scratch_test;

// Names beginning with '.' come in when asked for, or when a glob spells
// them out; a glob that takes nothing is reported, never silently empty.
TEST_F(BundleWalk, DotNamesComeInWhenHiddenOrSpeltOutByAGlob) {
  // The tree has dot-named folders and files both at the top and inside an ordinary folder.
  for (const char* file : {".well-known/security.txt", ".well-known/acme/token", ".git/config", ".htaccess",
                           "img/x.png", "img/.swp"}) {
    // write_file doesn't make folders, so each parent is created first.
    std::filesystem::create_directories((dir / file).parent_path());
    testing::write_file(path(file), "x");
  }
  struct walk_case {
    bool hidden;
    std::vector<std::string> globs;
    std::vector<std::string> excludes;
    std::string taken;  // the paths, one line each
    std::vector<std::string> unmatched;
    bool into_git = false;  // the walk goes into .git (its folders rerun the rule)
  };
  const walk_case cases[] = {
      {false, {}, {}, "img/x.png\n", {}},
      {true, {}, {".git/**"}, ".htaccess\n.well-known/acme/token\n.well-known/security.txt\nimg/.swp\nimg/x.png\n", {},
       true},
      {false, {".well-known/**", "**"}, {}, ".well-known/acme/token\n.well-known/security.txt\nimg/x.png\n", {}},
      {false, {"**/.htaccess", "*.txt"}, {}, ".htaccess\n", {"*.txt"}},
      {false, {".well-known/*"}, {}, ".well-known/security.txt\n", {}},
      {false, {"**/.*"}, {".htaccess"}, "img/.swp\n", {}, true},
      {false, {".nothing/**"}, {}, "", {".nothing/**"}},
  };
  for (const walk_case& c : cases) {
    bundle_selection selection;
    selection.directory = dir.string();
    selection.hidden = c.hidden;
    selection.globs = c.globs;
    selection.excludes = c.excludes;
    std::vector<bundle_file> files;
    std::vector<std::string> folders;
    std::vector<std::string> unmatched;
    std::string problem;
    ASSERT_TRUE(walk_directory(selection, {}, files, folders, unmatched, problem)) << problem;
    // Sorting fixes the order, whatever order the file system lists entries in.
    ASSERT_TRUE(sort_files(files, problem));
    std::string taken;
    for (const bundle_file& file : files) taken += file.path + "\n";
    EXPECT_EQ(taken, c.taken) << c.globs.size();
    EXPECT_EQ(unmatched, c.unmatched);
    bool into_git = false;
    // Any reported folder whose path contains ".git" counts as the walk having gone into it.
    for (const std::string& folder : folders) into_git = into_git || folder.find(".git") != std::string::npos;
    EXPECT_EQ(into_git, c.into_git) << c.globs.size();
  }
}

// Case doesn't matter ("style.CSS"), and only the last extension counts ("app.js.map" is JSON).
// Text types carry "; charset=utf-8". Overrides beat the built-in table, and of "BIN" and "bin"
// the later one wins. A leading dot alone, no dot, or a dot only in a folder name gives
// application/octet-stream.
TEST(MimeTypes, TheWebsTypesComeFromTheExtensionAndOverridesWin) {
  const std::vector<mime_override> overrides{{"md", "text/x-readme"}, {"BIN", "application/x-first"},
                                             {"bin", "application/x-last"}};
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html; charset=utf-8"},       {"a/b/style.CSS", "text/css; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},     {"mod.mjs", "text/javascript; charset=utf-8"},
      {"data.json", "application/json; charset=utf-8"}, {"app.js.map", "application/json; charset=utf-8"},
      {"logo.svg", "image/svg+xml; charset=utf-8"},     {"p.png", "image/png"},
      {"p.jpg", "image/jpeg"},                          {"p.jpeg", "image/jpeg"},
      {"p.gif", "image/gif"},                           {"p.webp", "image/webp"},
      {"p.avif", "image/avif"},                         {"favicon.ico", "image/vnd.microsoft.icon"},
      {"f.woff", "font/woff"},                          {"f.woff2", "font/woff2"},
      {"f.ttf", "font/ttf"},                            {"f.otf", "font/otf"},
      {"m.wasm", "application/wasm"},                   {"r.txt", "text/plain; charset=utf-8"},
      {"feed.xml", "application/xml; charset=utf-8"},   {"d.pdf", "application/pdf"},
      {"s.mp3", "audio/mpeg"},                          {"v.mp4", "video/mp4"},
      {"v.webm", "video/webm"},                         {"s.ogg", "audio/ogg"},
      {"README.md", "text/x-readme"},                   {"blob.bin", "application/x-last"},
      {".htaccess", "application/octet-stream"},        {"Makefile", "application/octet-stream"},
      {"dir.d/file", "application/octet-stream"},       {"x.unknown", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type(path, overrides), type) << path;
  mime_override entry;
  // Refused: no '=', an empty extension, an empty type, a quote in the type, a '/' in the
  // extension, and a tab in the type.
  for (const char* bad : {"md", "=text/plain", "md=", "md=text/\"x\"", "a/b=text/plain", "md=text\tplain"}) {
    EXPECT_FALSE(parse_mime_override(bad, entry)) << bad;
  }
  // A leading '.' on the extension is dropped, and the type keeps its blank and ';'.
  ASSERT_TRUE(parse_mime_override(".glsl=text/plain; charset=utf-8", entry));
  EXPECT_EQ(entry.extension, "glsl");
  EXPECT_EQ(entry.type, "text/plain; charset=utf-8");
}

}  // namespace
}  // namespace arraysrc::embed
