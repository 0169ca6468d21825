// outputs.cpp - output files.
#include "outputs.h"

#include "signals.h"
#include "status.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorl_cli {

void refuseOverwritingInput(const std::string &out, const std::vector<std::string> &inputs,
                            const char *option) {
  struct stat o;
  if (stat(out.c_str(), &o) != 0)
    return; // a new file
  for (const std::string &in : inputs) {
    struct stat i;
    if (stat(in.c_str(), &i) == 0 && i.st_dev == o.st_dev && i.st_ino == o.st_ino)
      throw ToolError(std::string(option) + " " + out + " would overwrite the input " + in);
  }
}

ReplacingFile::ReplacingFile(const std::string &target) : target_(target), dest_(target) {
  // Through a symbolic link, the file it leads to is replaced.
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved))
      dest_ = resolved;
  }
  const size_t slash = dest_.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : dest_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? dest_ : dest_.substr(slash + 1);
  // Lies in the destination's directory, so the later rename stays within one file system. mkstemp
  // fills in the X's in place.
  std::string pattern = dir + "." + base + ".quorl-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0)
    throw ToolError("cannot write " + target + ": " + std::strerror(errno));
  close(fd);
  temp_ = pattern;
  noteTemporaryFile(temp_.c_str());
}

ReplacingFile::~ReplacingFile() {
  if (!done_) {
    unlink(temp_.c_str());
    noteTemporaryFile(nullptr);
  }
}

void ReplacingFile::commit() {
  struct stat st;
  mode_t mode;
  if (stat(dest_.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // mkstemp files are private to their owner, so the mode is set before the rename.
  if (chmod(temp_.c_str(), mode) != 0 || rename(temp_.c_str(), dest_.c_str()) != 0)
    throw ToolError("cannot write " + target_ + ": " + std::strerror(errno));
  done_ = true;
  noteTemporaryFile(nullptr);
}

} // namespace quorl_cli
