// Journal text laid out as the 40-column lines it prints as: the one
// rendering that the archive's walks and the electronic copy's reports share,
// so that a daily report reads the same whichever road brought it.
//
// A document walk takes journal text with two bytes changed (see
// kDocumentBytes): mode mark 0 becomes the title mark 0x81 and a form feed
// the NUL that ends a document. A document's lines: a separator byte is a
// dash line of its own, blank runs are spelled out, device letters become
// their Windows-1250 letters, the lines of a column layout (0x09..0x0B) place
// their fields in 40 columns, and a title line or a line of the centred mode
// (mode mark 2 on, marks 1, 3 and 6 off) that begins with a blank is centred.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

inline constexpr int kPrintWidth = 40;
inline constexpr unsigned char kTitleMark = 0x81;

// Journal text as a document walk takes it.
inline constexpr std::array<unsigned char, 256> kDocumentBytes = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
  t[0x00] = kTitleMark;
  t[0x0C] = 0x00;
  return t;
}();

// The blanks a blank run of count byte n stands for (none below 0x21).
inline int RunBlanks(unsigned char n) { return n > 0x20 ? n - 0x20 : 0; }

// A printed line of fields (separated by the byte separator) placed in 40
// columns and appended to out: with a third field, the first, a blank and the
// second at the left and the third at the right; with two, one at each edge;
// a single field is centred. Fields after the third are dropped.
void PlaceColumnFields(std::string_view collected, char separator, std::string& out);

// The lines of one rendered document, kept for sending (and sending again).
class DocumentLines {
 public:
  // Renders the document that begins at `start` of data[0, length): up to
  // its NUL or the end. data[length] must be readable (a NUL-terminated
  // text). Text after the document's last line end is no line.
  void Render(const char* data, int start, int length);

  std::size_t Count() const { return ends_.size(); }
  // Calls visit(line) for every line in order.
  template <class Visit>
  void ForEach(Visit visit) const {
    std::size_t from = 0;
    for (const std::size_t end : ends_) {
      visit(out_.View(from, end));
      from = end;
    }
  }

 private:
  // The lines one after another: grows in place and keeps a few spare bytes
  // past its end, so short fills are whole fixed-size stores.
  class Buffer {
   public:
    static constexpr std::size_t kSpare = 32;
    std::size_t Size() const { return size_; }
    char* Data() { return bytes_.data(); }
    // Never a null pointer, even before the first byte.
    std::string_view View(std::size_t from, std::size_t to) const {
      return {bytes_.empty() ? "" : bytes_.data() + from, to - from};
    }
    void Clear() { size_ = 0; }
    void Truncate(std::size_t n) { size_ = std::min(size_, n); }
    // n bytes at the end for the caller to write; kSpare more may be
    // written past them.
    char* Extend(std::size_t n) {
      if (size_ + n + kSpare > bytes_.size())
        bytes_.resize(std::max(bytes_.size() * 2, size_ + n + kSpare));
      char* at = bytes_.data() + size_;
      size_ += n;
      return at;
    }
    void Append(std::string_view s);
    void AppendBlanks(std::size_t n);
    // The text bytes of data from `from` on (below length), device letters
    // as their Windows-1250 letters; the index of the first byte after them.
    int AppendText(const char* data, int from, int length);

   private:
    std::vector<char> bytes_;
    std::size_t size_ = 0;
  };

  Buffer out_;
  std::vector<std::size_t> ends_;
  std::string columns_;
};

// Every document of a journal text, from its first form feed on (a text
// without a form feed is one document), as lines each ended by CR LF.
std::string RenderJournalText(std::string_view journalForm);

// The journal form of text as the module prints it (its letters already
// Windows-1250): marks sent as ESC and the mark, separators as ESC 0x07 and
// a line of box or dash bytes, the fiscal logo as ESC 'X' among blanks,
// double-width lines between SO and DC4, blank runs spelled out, lines ended
// by CR, LF or both. Runs of blanks become blank runs again (so that a
// column layout finds its fields), an LF that follows a line end and goes on
// with text is the column-layout byte it was printed for (in an answer whose
// lines end with CR alone, every LF is), and 0xFF and the answer's end byte
// 0x1A are dropped.
std::string JournalFormOfPrintedText(std::string_view printed);

}  // namespace journal
