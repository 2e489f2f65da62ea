// The instance sets of --instances: folders walked in byte order, lists relative to themselves,
// the committed set as a benchmarker would name it, and every path that must be refused.
#include "host/instance_set.h"
#include "tests/host/bench_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kel::host {
namespace {

// Callers compare the whole vector, so the order and the number of the paths are checked along
// with the names. A refusal is recorded with its text, and the comparison in the caller then runs
// on what was collected so far.
std::vector<std::string> expanded(const std::vector<std::string>& arguments) {
  std::vector<std::string> paths;
  std::string error;
  EXPECT_TRUE(expand_instances(arguments, paths, error)) << error;
  return paths;
}

// The counterpart of expanded: it demands a refusal and returns its message. What is left in paths
// after a refusal is not looked at.
std::string refusal(const std::vector<std::string>& arguments) {
  std::vector<std::string> paths;
  std::string error;
  EXPECT_FALSE(expand_instances(arguments, paths, error));
  return error;
}

TEST(InstanceSet, InstanceFileNames) {
  for (const char* name : {"a.cnf", "a.dimacs", "a.cnf.gz", "a.cnf.xz", "a.cnf.bz2", "a.cnf.zst",
                           "a.dimacs.zst", "x.y.cnf"})
    EXPECT_TRUE(is_instance_file_name(name)) << name;
  // At most one compression suffix may follow .cnf or .dimacs, so "a.cnf.gz.gz" fails, and so does
  // "a.gz", which has neither name under its suffix. Case matters too: "a.CNF" is no instance
  // name.
  for (const char* name :
       {"a.csv", "a.cnf.txt", "a.cnf.gz.gz", "a.gz", "README.md", "cnf", "a.cnf.lzma", "a.CNF"})
    EXPECT_FALSE(is_instance_file_name(name)) << name;
}

TEST(InstanceSet, AFolderIsWalkedInTheByteOrderOfWholePaths) {
  test::TempFolder root;
  const std::string& r = root.path();
  for (const char* name : {"b.cnf", "a.cnf.xz", "x/a.cnf", "x-y.cnf", "x/deeper/c.dimacs.gz",
                           "notes.txt", ".hidden.cnf", ".git/objects/a.cnf", "y/README"})
    root.file(name, "p cnf 0 0\n");
  // "x-y.cnf" comes before "x/a.cnf" ('-' is below '/'), though the folder "x" sorts first by
  // name alone; names beginning with "." and names that are no instance's are passed over.
  EXPECT_EQ(expanded({r}), (std::vector<std::string>{r + "/a.cnf.xz", r + "/b.cnf", r + "/x-y.cnf",
                                                     r + "/x/a.cnf", r + "/x/deeper/c.dimacs.gz"}));
  // The slash at the end of the argument is not doubled in the resulting paths.
  EXPECT_EQ(expanded({r + "/x/"}),
            (std::vector<std::string>{r + "/x/a.cnf", r + "/x/deeper/c.dimacs.gz"}));
  // A file named on its own is taken whatever its name; the arguments keep their order.
  EXPECT_EQ(expanded({r + "/notes.txt", r + "/x", r + "/b.cnf"}),
            (std::vector<std::string>{r + "/notes.txt", r + "/x/a.cnf", r + "/x/deeper/c.dimacs.gz",
                                      r + "/b.cnf"}));
}

TEST(InstanceSet, LinksAreFollowed) {
  test::TempFolder root;
  const std::string& r = root.path();
  root.file("store/one.cnf", "p cnf 0 0\n");
  root.file("store/two.cnf", "p cnf 0 0\n");
  root.folder("set");
  // A link's target is resolved from the folder that holds the link, so "../store" written in set/
  // leads to the store folder beside it.
  ASSERT_EQ(symlink("../store/one.cnf", (r + "/set/linked.cnf").c_str()), 0);
  ASSERT_EQ(symlink("../store", (r + "/set/folder").c_str()), 0);
  // Through the folder link, store/one.cnf is reached a second time as set/folder/one.cnf. That
  // path sorts before set/linked.cnf ('f' is below 'l'), so linked.cnf is the later of the two and
  // the one refused.
  EXPECT_EQ(refusal({r + "/set"}), r + "/set/linked.cnf: the same file as " + r +
                                       "/set/folder/one.cnf" + ", which is named before");
  ASSERT_EQ(unlink((r + "/set/folder").c_str()), 0);
  // With a single way left to the file, it is accepted and keeps the link's own path, not that of
  // its target.
  EXPECT_EQ(expanded({r + "/set"}), (std::vector<std::string>{r + "/set/linked.cnf"}));
}

TEST(InstanceSet, ListsAreRelativeToTheirFolder) {
  test::TempFolder root;
  const std::string& r = root.path();
  root.file("sets/a.cnf", "p cnf 0 0\n");
  root.file("sets/more/b.cnf.gz", "p cnf 0 0\n");
  root.file("elsewhere/c.cnf", "p cnf 0 0\n");
  // The list mixes a comment, an empty line, a CRLF ending, a line of spaces, an absolute path and
  // a folder, and its last line has no line feed.
  root.file("sets/list.txt", "# a comment\n\na.cnf\r\n  \n" + r + "/elsewhere/c.cnf\nmore");
  // Entries keep the order of the list, and the folder "more" is replaced in its place by the one
  // instance inside it.
  EXPECT_EQ(expanded({"@" + r + "/sets/list.txt"}),
            (std::vector<std::string>{r + "/sets/a.cnf", r + "/elsewhere/c.cnf",
                                      r + "/sets/more/b.cnf.gz"}));
}

TEST(InstanceSet, TheCommittedSet) {
  const std::string set = test::fixture_set();
  // 'm' is below 's', so the file in more/ comes first. The set's list.txt lies in the same folder
  // and is passed over for its name.
  EXPECT_EQ(expanded({set}),
            (std::vector<std::string>{set + "/more/unsat-pigeons.cnf", set + "/sat-bzip2.cnf.bz2",
                                      set + "/sat-gzip.cnf.gz", set + "/sat-plain.cnf",
                                      set + "/sat-xz.cnf.xz", set + "/sat-zstd.cnf.zst"}));
  // Here the list decides the order: the pigeons instance comes last, though the walk above puts
  // it first.
  EXPECT_EQ(expanded({"@" + set + "/list.txt"}),
            (std::vector<std::string>{set + "/sat-gzip.cnf.gz", set + "/sat-xz.cnf.xz",
                                      set + "/more/unsat-pigeons.cnf"}));
}

TEST(InstanceSet, RefusedPaths) {
  test::TempFolder root;
  const std::string& r = root.path();
  root.file("a.cnf", "p cnf 0 0\n");
  root.folder("empty");
  root.file("texts/notes.txt", "");
  root.folder("loop/inner");
  // "up" leads from loop/inner back to loop, so a walk that followed it would enter the same
  // folders again without end.
  ASSERT_EQ(symlink("..", (r + "/loop/inner/up").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (r + "/broken.cnf").c_str()), 0);
  // The two links point at each other. Creating the first is possible because symlink does not
  // need its target to exist.
  ASSERT_EQ(symlink("ping", (r + "/pong").c_str()), 0);
  ASSERT_EQ(symlink("pong", (r + "/ping").c_str()), 0);
  root.folder("fifo");
  // The pipe has an instance's name, so only its file type can rule it out. A plain open for
  // reading would wait until some process opened it for writing.
  ASSERT_EQ(mkfifo((r + "/fifo/pipe.cnf").c_str(), 0600), 0);
  root.file("lists/missing.txt", "# two lines\n" + r + "/a.cnf\nnone.cnf\n");
  root.file("lists/long.txt", "a.cnf\n" + std::string(5000, 'x') + "\n");

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string error;
  };
  // A fault of the list itself is reported with its "@", a fault of an entry with the list's path
  // and line but without it. For a file named twice, the message gives the later spelling first,
  // then the earlier one.
  const Case cases[] = {
      {"nothing there", {r + "/none.cnf"}, r + "/none.cnf: no such file or folder"},
      {"a broken link", {r + "/broken.cnf"}, r + "/broken.cnf: a broken symbolic link"},
      {"a loop of links", {r + "/ping"}, r + "/ping: a loop of symbolic links"},
      {"a link back to a folder it is in",
       {r + "/loop"},
       r + "/loop/inner/up: a link back to a folder it is in (a loop)"},
      {"a folder without instances",
       {r + "/empty"},
       r + "/empty: no instance file (*.cnf or *.dimacs, compressed or not) in this folder"},
      {"a folder of other files",
       {r + "/texts"},
       r + "/texts: no instance file (*.cnf or *.dimacs, compressed or not) in this folder"},
      {"an instance name on a pipe", {r + "/fifo"}, r + "/fifo/pipe.cnf: not a regular file"},
      {"one file twice",
       {r + "/a.cnf", r + "/./a.cnf"},
       r + "/./a.cnf: the same file as " + r + "/a.cnf, which is named before"},
      {"a list naming nothing",
       {"@" + r + "/lists/missing.txt"},
       r + "/lists/missing.txt:3: none.cnf: no such file or folder"},
      {"a list that is not there",
       {"@" + r + "/lists/none.txt"},
       "@" + r + "/lists/none.txt: cannot open: No such file or directory"},
      {"a list with a line too long",
       {"@" + r + "/lists/long.txt"},
       "@" + r + "/lists/long.txt:2: a line longer than 4096 bytes"},
      {"a lone @", {"@"}, "'@' names no list file"},
      {"an empty argument", {""}, "an empty path"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.arguments), c.error) << c.what;
}

} // namespace
} // namespace kel::host
