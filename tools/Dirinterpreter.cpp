/*
 * Cuts a reply into lines at each LF, dropping a CR that stands right before it.
 */
#include "tools/Dirinterpreter.h"

std::vector<std::string> SplitDirectoryReply(std::string_view reply) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const auto lf = reply.find('\n', start);
    if (lf == std::string_view::npos) break;
    std::size_t end = lf;
    if (end > start && reply[end - 1] == '\r') --end;
    lines.emplace_back(reply.substr(start, end - start));
    start = lf + 1;
  }
  // The text after the last LF is a line too, so an empty reply gives one empty line.
  lines.emplace_back(reply.substr(start));
  return lines;
}
