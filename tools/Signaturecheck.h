// The signature of one day's data from an archive file: the file decoded,
// its last document (the day's daily report) cut off, the day's data put in
// the byte form the device signs, and its SHA-1 digest, beside the signature
// printed on the report. The work files are those of every signature road.
#pragma once

#include <string>

#include "jobs/Copytoolfields.h"
#include "jobs/Workfiles.h"

struct DaySignatureType {
  // Empty on success; otherwise what the user is told (Windows-1250), and
  // nothing else is set.
  std::string failure;
  std::string printed;  // printed under "SHA1 DANYCH DOBOWYCH"
  std::string digest;   // 40 upper-case hexadecimal digits
  std::string reportNumber;
  // The file held no document at all (nothing computed, no message).
  bool empty = false;
};


// Computes the day's signature of archive file `path`, leaving the signed
// data in the daily-data work file (the caller saves it and removes the
// work files).
DaySignatureType ArchiveDaySignature(const std::string& path, const WorkFilesType& files);

// Removes the three work files of the signature roads.
void RemoveSignatureWorkFiles(const WorkFilesType& files);

// Copies the signed data to `target` unless a file of that name exists;
// false when nothing was written.
bool SaveDailyDataCopy(const WorkFilesType& files, const std::string& target);
