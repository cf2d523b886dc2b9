// What waits in the CD staging folder: a tree of its folders and files and
// their total size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StagingNode {
  std::string name;  // UTF-8, as the file system spells it
  bool folder = false;
  std::vector<StagingNode> children;  // in name order
};

// Adds the folder's entries under parent (in name order) and the sizes of
// its regular files, at every depth, to total. Symbolic links are shown but
// neither followed nor counted. A missing folder adds nothing.
void FillDirectoryTree(StagingNode& parent, const std::string& folder, std::uint64_t& total);

// The size in megabytes with two decimals and a point ("1.50"), whatever
// the locale.
std::string FormatStagingSize(std::uint64_t bytes);
