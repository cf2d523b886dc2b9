// The staging folder's tree and size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archive/Cdstagingtree.h"
#include "tests/support/Tempworkdir.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are created first, and each file holds exactly `size` bytes, so the totals below
// can be checked to the byte.
void Write(const fs::path& p, std::size_t size) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}

// Renders each child's name followed by a blank, with a folder's children in parentheses after its
// name; entries appear in whatever order FillDirectoryTree stored them.
std::string Shape(const StagingNode& node) {
  std::string out;
  for (const StagingNode& c : node.children) {
    out += c.name;
    if (c.folder) out += "(" + Shape(c) + ")";
    out += " ";
  }
  return out;
}

TEST(StagingTreeTest, RegularFilesAtEveryDepthAreCountedAndLinksNotFollowed) {
  testsupport::TempWorkDir work;
  const fs::path cd = work.Path() / "cd";
  fs::create_directories(cd);
  StagingNode empty;
  std::uint64_t total = 0;
  // An empty staging folder gives a root with no children and a total of 0, shown as "0.00".
  FillDirectoryTree(empty, cd.string(), total);
  EXPECT_TRUE(empty.children.empty());
  EXPECT_EQ(FormatStagingSize(total), "0.00");

  Write(cd / "b.txt", 1048576);
  Write(cd / "ABC" / "sub" / "a.ej", 524288);
  Write(work.Path() / "elsewhere" / "big", 4 * 1048576);
  fs::create_directory_symlink(work.Path() / "elsewhere", cd / "ABC" / "link");
  fs::create_symlink(work.Path() / "elsewhere" / "big", cd / "big-link");
  fs::create_directory_symlink(cd, cd / "ABC" / "loop");
  StagingNode root;
  FillDirectoryTree(root, cd.string(), total);
  // 1048576 + 524288 = 1572864 bytes: the 4 MiB file reached only through links is not added, and
  // the loop link is not followed.
  EXPECT_EQ(total, 1048576u + 524288u);
  EXPECT_EQ(FormatStagingSize(total), "1.50");
  // The three links are listed as plain entries, without parentheses, so none of them is treated
  // as a folder.
  EXPECT_EQ(Shape(root), "ABC(link loop sub(a.ej ) ) b.txt big-link ");
  StagingNode missing;
  std::uint64_t none = 0;
  FillDirectoryTree(missing, (cd / "nothing").string(), none);
  EXPECT_EQ(none, 0u);
  // 3145 bytes is about 0.003 MiB and shows as 0.00, while 5243 bytes is just past 0.005 MiB and
  // rounds up to 0.01.
  EXPECT_EQ(FormatStagingSize(1048576 * 3 / 1000), "0.00");
  EXPECT_EQ(FormatStagingSize(1048576 * 5 / 1000 + 1), "0.01");
}

}  // namespace
