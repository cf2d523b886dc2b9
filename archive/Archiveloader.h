// Loading an archive directory for the archive window: the record list of
// its `Z*.ej` files, their sizes and dates, the closing-data load of the
// archive engine, and the list lines the window shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/Dynamicptrarray.h"
#include "device/Filedirtype.h"

struct PrinterRDORepType;

// "%10ld" of the size.
std::string FormatFileSize(std::int64_t size);
// "Z0007" of "Z0007.ABC1234567890_2015-03-12.ej".
std::string FileToken(const FileDirType& record);
// A list line: file token, three blanks, unique token, size (a blank before
// a size of ten or more digits).
std::string ArchiveListLine(const FileDirType& record);
// After a text conversion: file token, a blank, unique token, size, text size.
std::string ArchiveTextListLine(const FileDirType& record, std::int64_t textSize);

// What a load found.
struct ArchiveDirectoryView {
  std::string uniqueNumber;
  std::uint64_t totalSize = 0;
  int count = 0;
  std::string firstDate;  // the second file's date (the first opens the copy)
  std::string lastDate;
  int lastNumber = 0;
  // The closing-data load ran and ended with result 0.
  bool closingLoaded = false;
  // The rates A..G of the analyser's first daily record after the load.
  bool ratesKnown = false;
  std::array<std::int64_t, 7> rates{};
  // "FAKTURY", "Dravon" or empty.
  std::string softwareText;
  std::vector<std::string> lines;
};

// Reloads list from the job's archive directory: only names of the archive
// form "Z<4 digits>.<unique>_<YYYY-MM-DD>.ej" count, in number order. With
// files, runs the closing-data load (operation 50) on the calling thread,
// which must hold the job record. step is called after every fifth file.
ArchiveDirectoryView LoadArchiveDirectoryView(PrinterRDORepType& job,
                                              DynamicPtrArrayClass<FileDirType>& list,
                                              const std::function<void()>& step = {});
