/*
 * Builds a name-sorted tree of a staging folder by walking it recursively with error codes instead
 * of exceptions, adding each regular file's size to the caller's running total, and formats a byte
 * count as megabytes with two decimals.
 */
#include "archive/Cdstagingtree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

void FillDirectoryTree(StagingNode& parent, const std::string& folder, std::uint64_t& total) {
  std::error_code ec;
  // Accepts a folder that is a directory itself or a link that resolves to one; anything else adds
  // nothing.
  if (!fs::is_directory(fs::symlink_status(folder, ec)) && !fs::is_directory(folder, ec)) return;
  std::vector<StagingNode> entries;
  // The walk stops at the first error, and the entries gathered until then are still added.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    StagingNode node;
    node.name = it->path().filename().string();
    std::error_code typeEc;
    // symlink_status means a link to a directory is not descended into and a link to a file is not
    // counted, but it still appears as a plain node.
    const fs::file_status status = it->symlink_status(typeEc);
    if (fs::is_directory(status)) {
      node.folder = true;
      FillDirectoryTree(node, it->path().string(), total);
    } else if (fs::is_regular_file(status)) {
      std::error_code sizeEc;
      const std::uintmax_t size = it->file_size(sizeEc);
      if (!sizeEc) total += size;
    }
    entries.push_back(std::move(node));
  }
  // Names compare bytewise, so "B" sorts before "a".
  std::sort(entries.begin(), entries.end(),
            [](const StagingNode& a, const StagingNode& b) { return a.name < b.name; });
  for (StagingNode& e : entries) parent.children.push_back(std::move(e));
}

std::string FormatStagingSize(std::uint64_t bytes) {
  // Hundredths of a megabyte, rounded half up.
  const std::uint64_t hundredths = (bytes / 1048576) * 100 + ((bytes % 1048576) * 100 + 524288) / 1048576;
  std::string text = std::to_string(hundredths / 100) + ".";
  const std::uint64_t cents = hundredths % 100;
  // Pads one-digit hundredths, so 5 becomes "0.05", not "0.5".
  if (cents < 10) text += '0';
  text += std::to_string(cents);
  return text;
}
