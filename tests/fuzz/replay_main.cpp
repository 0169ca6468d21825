// Replays the corpus of one fuzz target as an ordinary test, without
// libFuzzer: every file of the target's corpus folder (seeds and the
// reproducers of bugs found) is one test case that hands the file's bytes to
// LLVMFuzzerTestOneInput. A broken property aborts, so the case fails on its
// own when CTest runs it.
//
// Given file names on the command line, the program runs just those files and
// skips GoogleTest, which is handy for replaying a crash file from a fuzzing
// run under a debugger or valgrind.
#include "fuzzCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int runOne(const std::string &path) {
  std::vector<uint8_t> bytes = readFile(path);
  return LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(QUORL_FUZZ_CORPUS_DIR, ec))
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, InputEndsCleanly) {
  std::string path = std::string(QUORL_FUZZ_CORPUS_DIR) + "/" + GetParam();
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
  EXPECT_EQ(runOne(path), 0);
}

std::string caseName(const ::testing::TestParamInfo<std::string> &info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Replay, Corpus, ::testing::ValuesIn(corpusFiles()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--gtest", 0) != 0) files.push_back(argv[i]);
  if (!files.empty()) {
    for (const std::string &f : files) {
      fprintf(stderr, "running %s\n", f.c_str());
      runOne(f);
    }
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
