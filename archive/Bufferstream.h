// BufferStreamClass: walks the files of an archive directory one document at
// a time. A file `Z*.ej` is loaded whole and decompressed into memory (a file
// that is no compressed stream is read as plain text), cut into documents at
// its form feeds, and each document is rendered into 40-column Windows-1250
// lines that go to up to three sinks: the row sink (the owner window's
// list), the line table and an output file. The searches look for documents
// by number, title, goods name and VAT rate and render every hit.
//
// Text layout after loading: every NUL of the decompressed text becomes 0x81
// (the start of a title line) and every form feed a NUL, so a document is a
// NUL-terminated piece of the text. The text before the first form feed is
// never rendered; a text without any form feed is one document.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Dynamicptrarray.h"
#include "device/Filedirtype.h"
#include "device/Ibuffer.h"
#include "journal/Documentlines.h"

class CharBufClass;
class SaveRowClass;
struct PrinterRDORepType;

// The flag bit of an archive record that holds the copy's closing printout
// (set by the closing-data load). Walks over the archive pass such records by.
inline constexpr int kClosingRecordFlag = 1;

// Removes the record at index (nothing outside the list).
void RemovePointerAt(DynamicPtrArrayClass<FileDirType>& list, int index);

class BufferStreamClass {
 public:
  // The VAT argument of FindDocument that filters nothing, and the one of
  // the exempt invoice rate "ZW".
  static constexpr int kNoVat = 246;
  static constexpr int kExemptVat = 254;
  // Marks of the device print text the searches use.
  static constexpr char kTitleMark = '\x81';
  static constexpr char kDocumentNumberMark = '\x03';
  static constexpr char kReceiptNumberMark = '\x06';
  static constexpr char kGoodsMark = '\x04';

  // directory ends with a separator; records is the archive record list in
  // number order (not owned; must outlive the reader).
  BufferStreamClass(std::string directory, PrinterRDORepType* job,
                    const DynamicPtrArrayClass<FileDirType>* records);
  ~BufferStreamClass();
  BufferStreamClass(const BufferStreamClass&) = delete;
  BufferStreamClass& operator=(const BufferStreamClass&) = delete;

  // The range of record indexes of a walk and the document bounds.
  int firstFile = 0;
  int lastFile = 0;
  int currentFile = 0;
  int documentStart = 0;
  int documentEnd = 0;
  // The decompressed text of the loaded file.
  iBuffer text;

  // Sinks, set by the owner (none owned).
  CharBufClass* lineTable = nullptr;
  // The output file's bytes, collected for one whole write at the end.
  std::string* outputFile = nullptr;
  SaveRowClass* rowSink = nullptr;
  // Told about every file of a walk that is missing or unreadable (Windows-1250
  // line); by default the line goes to the row sink.
  std::function<void(const std::string&)> onSkippedFile;
  // Walks pass by the records marked as the copy's closing printout unless
  // this is set.
  bool includeClosingRecords = false;

  // Loads the record at currentFile and advances currentFile. False, and the
  // text emptied, when the index is past lastFile or the file is missing,
  // empty or unreadable.
  bool LoadNextFile();
  // documentEnd := just past the first NUL at or after documentStart, or the
  // text length.
  void FindDocumentEnd();
  // Renders the document at documentStart; returns the sum of its lines'
  // lengths. Stopped() tells whether the walk has to end (the output limit).
  int RenderDocument();
  bool Stopped() const { return stopped_; }

  // Every document of record indexes [first, last] (clamped) to the sinks;
  // the number of documents rendered. Not stopped by the job's abort flag.
  int RenderRange(int first, int last);
  // The searches over record indexes [first, last] (clamped into the list;
  // a first above the last becomes the last); each returns the number of
  // documents rendered and stops after the document in hand when the job's
  // abort flag is set.
  int FindByNumber(int first, int last, char mark, std::int32_t number, const char* type);
  int FindDocument(int first, int last, char mark, std::string_view pattern, bool firstMatchOnly,
                   const char* type, int vat);

  // Matchers on a line of the loaded text (NUL-terminated). The pattern is in
  // Windows-1250 capitals; text letters are folded before they are compared.
  // MatchPattern: the pattern lies inside the line's first text field.
  static bool MatchPattern(const char* line, std::string_view pattern);
  // MatchPrefix: the pattern is the whole first field, trailing blanks apart.
  static bool MatchPrefix(const char* line, std::string_view pattern);
  // Bytes before the first control code 0x00..0x0D.
  static int LineLength(const char* line);
  // Blanks, an optional '-', decimal digits; no digits give 0.
  static std::int32_t ParseSigned(const char* text);
  // A text byte as the matchers compare it: device letters and ASCII letters
  // as Windows-1250 capitals.
  static unsigned char Fold(unsigned char c);

 private:
  // Resolves [first, last] to valid indexes; false for an empty list.
  bool ClampRange(int& first, int& last) const;
  // Walks every document of [first, last]; visit returns false to end the
  // walk. A visit that finds the document's end on its way may set
  // documentEnd (it is -1 when the visit begins); otherwise it is found
  // after the visit.
  template <class Visit>
  void Walk(int first, int last, bool abortable, Visit visit);
  // Sends the lines of the last RenderDocument to the sinks; the sum of
  // their lengths.
  int SendDocument();
  // Publishes the document's character count and whether the walk stops.
  void FinishDocument();
  bool InvoiceVatMatches(const char*& p, int vat) const;
  bool ReceiptVatMatches(const char* p, int vat) const;

  std::string directory_;
  PrinterRDORepType* job_;
  const DynamicPtrArrayClass<FileDirType>* records_;
  bool stopped_ = false;
  std::int64_t chars_ = 0;
  // The lines of the last document rendered (sent again for every further
  // match in it).
  journal::DocumentLines lines_;
};

// Windows-1250 text in capitals (letters of the Latin-2 range included), as
// the search patterns are compared.
std::string UpperCp1250(std::string_view text);
