// The instance files that the arguments of `--instances PATH...` name, in the order they run.
//
//   FILE     a file (a symbolic link is followed) is one instance, whatever its name;
//   FOLDER   every instance file under the folder, at any depth (links followed), in the byte
//            order of their paths; an instance file is a regular file whose name ends in ".cnf"
//            or ".dimacs", either optionally followed by ".gz", ".xz", ".bz2" or ".zst" (what a
//            file holds is then told from its content); names beginning with "." are passed over,
//            files and folders alike;
//   @LIST    the paths that the file LIST holds, one a line, each a FILE or a FOLDER as above
//            (not a further list); a relative path is relative to the folder LIST is in, so a
//            list moves with its instances; blank lines and lines beginning with "#" are passed
//            over, and a line's final carriage return is dropped. "@-" reads the list from
//            standard input, its relative paths relative to the current folder.
//
// The arguments keep their order, and so do the lines of a list. A path of the result is the
// argument or line as written, a folder's files joined to it with "/" (a list's relative lines
// joined to the list's folder the same way).
//
// Refused, with one line naming the argument (or "LIST:LINE") and what is wrong: a path that
// names nothing, a broken symbolic link or a loop of links, a folder that cannot be read or
// that holds no instance file, a link that leads back to a folder it is in, a path in a folder
// that has an instance name but is no regular file, the same file reached twice (two paths, or
// two links to it), and a list that cannot be read or has a line longer than 4096 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kel::host {

// True for the names that a folder's walk takes as instance files.
bool is_instance_file_name(std::string_view name);

// The instance paths of `arguments`, or false with `error` set (one line, without the option's
// name).
bool expand_instances(const std::vector<std::string>& arguments, std::vector<std::string>& paths,
                      std::string& error);

} // namespace kel::host
