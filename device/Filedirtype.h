// FileDirType: one file of an archive directory or of the module's directory
// list. The archive code makes the records and fills them field by field.
#pragma once

#include <cstdint>
#include <string>

struct FileDirType {
  int number = 0;           // the file's number
  std::string fileName;     // the name as the file system spells it
  std::string nameToken;    // first token of the name
  std::string secondToken;  // second token of the name
  int year = 0;
  int month = 0;
  int day = 0;
  std::int64_t size = 0;  // bytes
  int flag = 0;           // marker of the archive code
};
