// quorl dot, run as a child process: DOT text on standard output or in a
// file, Graphviz run on the same text (a stand-in on PATH), the node count
// and the refusal of large pictures, and outputs that would overwrite an
// input.
#include "cliTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace cli_test;
using DotCommand = CliTest;

TEST_F(DotCommand, DotWritesTextOrRunsGraphvizWithTheSameText) {
  ChildResult all = run({"dot", data("small.aag")});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.out.rfind("digraph", 0), 0u);
  for (const char *root : {"label=\"and\"", "label=\"or\"", "label=\"one\""})
    EXPECT_NE(all.out.find(root), std::string::npos) << root;

  ChildResult one = run({"dot", data("small.aag"), "--output", "or"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_NE(one.out.find("label=\"or\""), std::string::npos);
  EXPECT_EQ(one.out.find("label=\"and\""), std::string::npos);

  ChildResult file = run({"dot", data("small.aag"), "-o", dir_ + "/out.dot"});
  ASSERT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.out, "wrote " + dir_ + "/out.dot (6 nodes)\n");
  EXPECT_EQ(readText(dir_ + "/out.dot"), all.out);

  // A stand-in for Graphviz on PATH records its arguments and its input,
  // and writes the picture where -o says.
  fs::create_directory(dir_ + "/bin");
  const std::string fake = write("bin/dot", "#!/bin/sh\necho \"$@\" > \"" + dir_ +
                                                "/args\"\ncat > \"" + dir_ +
                                                "/stdin\"\necho picture > \"$3\"\n");
  fs::permissions(fake, fs::perms::owner_all);
  const std::string path = dir_ + "/bin:/usr/bin:/bin";
  ChildResult drawn = run({"dot", data("small.aag"), "-o", dir_ + "/pic.png"}, path);
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_EQ(drawn.out, "wrote " + dir_ + "/pic.png (6 nodes)\n");
  // Graphviz writes a temporary file beside the target, renamed at the end.
  EXPECT_TRUE(std::regex_match(readText(dir_ + "/args"),
                               std::regex("-Tpng -o " + dir_ + "/\\.pic\\.png\\.quorl-\\w{6}\n")))
      << readText(dir_ + "/args");
  EXPECT_EQ(readText(dir_ + "/stdin"), all.out);
  EXPECT_EQ(readText(dir_ + "/pic.png"), "picture\n");

  // A failing Graphviz leaves the old file as it was, and no temporary file.
  write("pic.svg", "old picture\n");
  write("bin/dot", "#!/bin/sh\ncat > /dev/null\necho half > \"$3\"\necho 'bad input' >&2\nexit 3\n");
  ChildResult failed = run({"dot", data("small.aag"), "-o", dir_ + "/pic.svg"}, path);
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err,
            "bad input\nquorl: Graphviz's dot failed to write " + dir_ + "/pic.svg (exit status 3)\n");
  EXPECT_EQ(readText(dir_ + "/pic.svg"), "old picture\n");
  for (const auto &e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".quorl-"), std::string::npos) << e.path();

  // -o - is standard output.
  ChildResult dash = run({"dot", data("small.aag"), "-o", "-"});
  EXPECT_EQ(dash.exitCode, 0) << dash.err;
  EXPECT_EQ(dash.out, all.out);
  EXPECT_FALSE(fs::exists("-"));
}

// Pictures through Graphviz (SVG, PNG, PDF) above 10,000 nodes are refused
// without --force; DOT text of any size is written, to standard output or a
// file, which is fast.
TEST_F(DotCommand, DotSaysHowManyNodesAndRefusesLargePicturesWithoutForce) {
  // x1 y1 + ... + x14 y14 with every x above every y: 2^15 - 1 nodes.
  const std::string big = write("big.bench", pairsCircuit(14));
  // A stand-in for Graphviz that must not be started.
  fs::create_directory(dir_ + "/bin");
  fs::permissions(write("bin/dot", "#!/bin/sh\ntouch \"" + dir_ + "/started\"\n"),
                  fs::perms::owner_all);
  const std::string path = dir_ + "/bin:/usr/bin:/bin";
  Results r = runAll({
      {"svg", {"dot", big, "-o", dir_ + "/big.svg"}, path},
      {"pdf", {"dot", big, "-o", dir_ + "/big.pdf"}, path},
      {"file", {"dot", big, "-o", dir_ + "/big.dot"}},
      {"text", {"dot", big}},
      {"small", {"dot", data("small.aag")}},
  });
  for (const char *refused : {"svg", "pdf"}) {
    EXPECT_EQ(r.at(refused).exitCode, 2) << refused;
    EXPECT_EQ(r.at(refused).out, "") << refused;
    EXPECT_EQ(r.at(refused).err,
              "quorl: dot: the picture would have 32767 nodes, more than 10000 for Graphviz to "
              "draw (use --force to draw it anyway, or write DOT text with -o FILE.dot)\n")
        << refused;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/started"));
  EXPECT_FALSE(fs::exists(dir_ + "/big.svg"));
  const ChildResult &file = r.at("file"), &text = r.at("text"), &small = r.at("small");
  EXPECT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.out, "wrote " + dir_ + "/big.dot (32767 nodes)\n");
  const std::string drawn = readText(dir_ + "/big.dot");
  EXPECT_EQ(drawn.rfind("digraph quorl {\n  // 32767 nodes\n", 0), 0u);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, drawn);
  EXPECT_EQ(small.out.rfind("digraph quorl {\n  // 6 nodes\n", 0), 0u) << small.out;
}

TEST_F(DotCommand, AnOutputIsNeverAnInput) {
  const std::string in = write("x.bench", readText(data("gates.bench")));
  const std::string link = dir_ + "/link.bench";
  fs::create_symlink(in, link);
  const struct {
    const char *name;
    std::string input, output;
  } cases[] = {
      {"the input itself", in, in},
      {"a link to the input", in, link},
      {"the input through a link", link, dir_ + "/./x.bench"},
  };
  std::vector<NamedRun> runs;
  for (const auto &c : cases) runs.push_back({c.name, {"dot", c.input, "-o", c.output}});
  const Results r = runAll(runs);
  for (const auto &c : cases) {
    const ChildResult &got = r.at(c.name);
    EXPECT_EQ(got.exitCode, 2) << c.name;
    EXPECT_EQ(got.out, "") << c.name;
    EXPECT_EQ(got.err, "quorl: dot: -o " + c.output + " would overwrite the input " + c.input +
                           "\n")
        << c.name;
  }
  EXPECT_EQ(readText(in), readText(data("gates.bench")));
  EXPECT_TRUE(fs::is_symlink(link));
}

} // namespace
