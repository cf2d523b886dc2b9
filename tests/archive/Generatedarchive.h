// Archives of generated journal on disk, written as the archiving run writes
// them (one file "Z0007.<unique>_<date>.ej" per module file, the block as
// the module sends it), and what the generator says each document is.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/JournalFixture.h"
#include "tests/sim/JournalModel.h"

namespace archivetest {

// The lines of a text whose lines end with CR LF.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

inline std::string ArchiveFileName(int number, const std::string& unique, const std::string& date) {
  char name[96];
  std::snprintf(name, sizeof name, "Z%04d.%s_%s.ej", number, unique.c_str(), date.c_str());
  return name;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes every file of the journal into dir; returns the file names in order.
inline std::vector<std::string> WriteArchive(const fixtures::GeneratedJournal& journal,
                                             const std::filesystem::path& dir) {
  const sim::JournalConfig config = fixtures::ToJournalConfig(journal);
  const sim::JournalModel model(config);
  std::vector<std::string> names;
  for (const auto& f : config.files) {
    names.push_back(ArchiveFileName(f.number, config.uniqueNumber, f.date));
    WriteBytes(dir / names.back(), model.BlockReply(f.number));
  }
  return names;
}

// One document of a generated day, journal form, from its form feed on.
struct Document {
  std::string text;
  std::string title;  // the title line (after mode mark 0)
  int printout = -1;  // the number on the header's date line
};

inline std::vector<Document> Documents(const fixtures::GeneratedDay& day) {
  std::vector<Document> out;
  std::size_t at = day.journal.find('\x0C');
  while (at != std::string::npos) {
    const std::size_t next = day.journal.find('\x0C', at + 1);
    Document d;
    d.text = day.journal.substr(at, next == std::string::npos ? std::string::npos : next - at);
    const std::size_t mark0 = d.text.find('\0');
    if (mark0 != std::string::npos) d.title = d.text.substr(mark0 + 1, d.text.find('\r', mark0) - mark0 - 1);
    // Mode mark 1, the date (10 bytes), a blank run (2 bytes), the number.
    const std::size_t mark1 = d.text.find('\x01');
    if (mark1 != std::string::npos && mark1 + 13 < d.text.size() && d.text[mark1 + 11] == '\x08')
      d.printout = std::atoi(d.text.c_str() + mark1 + 13);
    out.push_back(std::move(d));
    at = next;
  }
  return out;
}

// The lines of a document that start with the goods mark 0x04.
inline std::vector<std::string> GoodsLines(const Document& d) {
  std::vector<std::string> lines;
  for (std::size_t at = d.text.find('\x04'); at != std::string::npos;
       at = d.text.find('\x04', at + 1))
    lines.push_back(d.text.substr(at + 1, d.text.find('\r', at) - at - 1));
  return lines;
}

// The first field of a goods line: up to the first blank run, trailing
// blanks dropped; device letters as Windows-1250.
inline std::string FirstField(const std::string& line) {
  std::string field = line.substr(0, line.find('\x08'));
  while (!field.empty() && field.back() == ' ') field.pop_back();
  return fixtures::FromDeviceLetters(field);
}

// The header numbers of the documents in rendered text: lines of a date, blanks
// and a number.
inline std::vector<int> RenderedPrintouts(const std::string& text) {
  std::vector<int> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    if (line.size() < 12 || line.size() > 40 || line[4] != '-' || line[7] != '-' || line[10] != ' ')
      continue;
    const std::size_t digits = line.find_last_of(' ') + 1;
    if (digits >= line.size() || line.find_first_not_of(' ', 10) != digits) continue;
    if (line.find_first_not_of("0123456789", digits) != std::string::npos) continue;
    out.push_back(std::atoi(line.c_str() + digits));
  }
  return out;
}

}  // namespace archivetest
