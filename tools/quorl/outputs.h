// outputs.h - writing output files: never over an input, and never half.
#ifndef QUORL_TOOLS_QUORL_OUTPUTS_H
#define QUORL_TOOLS_QUORL_OUTPUTS_H

#include <string>
#include <vector>

namespace quorl_cli {

// Throws ToolError "OPTION OUT would overwrite the input IN" (OPTION such
// as "dot: -o" or "--witness") when out is the same file (device and inode,
// through symbolic links) as one of the inputs.
void refuseOverwritingInput(const std::string &out, const std::vector<std::string> &inputs,
                            const char *option);

// A temporary file beside a target (in the folder of the file a symbolic
// link leads to), which commit() renames over the target; a file that is
// not committed is removed, so a failure leaves the old target untouched.
class ReplacingFile {
public:
  explicit ReplacingFile(const std::string &target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;

  // The temporary file's path, to write to (it exists, empty).
  const std::string &path() const { return temp_; }
  // Gives it the target's permissions (or the usual ones for a new file)
  // and renames it over the target. Throws ToolError.
  void commit();

private:
  std::string target_, dest_, temp_;
  bool done_ = false;
};

} // namespace quorl_cli

#endif
