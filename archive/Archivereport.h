// The archive report engine: answers every question of the archive layout
// offline from an archive directory of `Z*.ej` files: listings of a file or
// a range of files, documents, receipts and invoices by number, documents by
// title, receipts and invoices by goods name (whole or a fragment) and VAT
// rate, and the closing-data load of the archive window.
//
// The job's file numbers are archive file numbers: they are looked up in the
// record list by number, so gaps, duplicates and a missing opening file
// Z0000 still select the right files. "The whole archive" is every file
// numbered from 1 on (file 0 opens the copy), or the one file there is.
#pragma once

#include <string>
#include <string_view>

#include "device/Dynamicptrarray.h"
#include "device/Filedirtype.h"

struct PrinterRDORepType;

// The archive window's record list: the archive files of the loaded
// directory in number order.
DynamicPtrArrayClass<FileDirType>& ArchiveFileList();

// Fills list (emptied first) with the `Z*.ej` files of directory in number
// order, files of one number in name order; returns their count.
int LoadArchiveRecords(const std::string& directory, DynamicPtrArrayClass<FileDirType>& list);

// The record's date as YYYY-MM-DD.
std::string FormatFileDate(const FileDirType& record);

// Record indexes [first, last] of the files numbered firstNumber..lastNumber
// (a first number above the last becomes the last; numbers before the first
// file or past the last one select that file). False when no file is in the
// range.
bool RecordRangeOfNumbers(const DynamicPtrArrayClass<FileDirType>& list, int firstNumber,
                          int lastNumber, int& first, int& last);
// Record indexes of the whole archive; false for an empty list.
bool WholeArchiveRange(const DynamicPtrArrayClass<FileDirType>& list, int& first, int& last);

// User text made fit for a file name: path separators, drive colons,
// wildcards, quotes and control bytes become '_'.
std::string FileNameSafe(std::string_view text);

// One engine run for the job over the given record list (the archive
// window's by default). clearList empties the owner window's list first.
void RunArchiveJob(PrinterRDORepType* job, bool clearList,
                   DynamicPtrArrayClass<FileDirType>& records);
void RunArchiveJob(PrinterRDORepType* job, bool clearList);
// The worker the main window starts for an archive operation.
void RunArchiveJobThreaded(PrinterRDORepType* job);
