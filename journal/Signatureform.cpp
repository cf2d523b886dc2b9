// The daily-data signature form: the printer form of a daily report as the
// device signs it.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "device/Controlbytes.h"
#include "device/Polish.h"
#include "device/Sha1.h"
#include "journal/Convertcodepagesk.h"
#include "journal/Journaltext.h"
#include "journal/Periodreportclass.h"

namespace journal {
namespace {

using ctrl::kDc4;
using ctrl::kEsc;
using ctrl::kSo;

// Mode mark 2 stands this far before the "SHA1" of the signature line; the
// signed bytes end 2 before it; the signature digits begin 21 after it.
constexpr std::size_t kMark2ToSha1 = 109;
constexpr std::size_t kCutBeforeSha1 = 2;
constexpr std::size_t kSha1ToDigits = 21;

// Journal form [0, end) to printer form. Look-ahead (the blank-run count, the
// " NIP" after a wide mark, a mode mark 1 after a line end) reads on into the
// rest of the text.
std::string Convert(std::string_view doc, std::size_t end, bool alternate) {
  std::string out;
  out.reserve(end * 2);
  bool header = true;
  bool wide = false;
  bool mark2 = false;
  for (std::size_t i = 0; i < end; ++i) {
    const auto b = static_cast<unsigned char>(doc[i]);
    switch (b) {
      case 0x00:
      case 0x01:
      case 0x02:
      case 0x03:
        out += kEsc;
        out += static_cast<char>(b);
        if (b == 0x01) header = false;
        if (b == 0x02) mark2 = true;
        break;
      case 0x07:
        out += kEsc;
        out += '\x07';
        out.append(40, alternate ? '-' : '\xC4');
        out += '\n';
        break;
      case 0x08: {
        if (i + 1 >= doc.size()) break;
        const auto n = static_cast<unsigned char>(doc[++i]);
        if (mark2 && n == ',') {
          out.append(alternate ? 11 : 10, ' ');
          out += kEsc;
          out += 'X';
          out.append(alternate ? 1 : 2, ' ');
        } else if (n > 32) {
          out.append(n - 32u, ' ');
        }
        break;
      }
      case 0x0A:
        if (header) {
          if (doc.substr(i + 1, 4) == " NIP") out += kDc4;
          out += kSo;
          wide = true;
        } else {
          out += '\n';
        }
        break;
      case 0x0C:
        out += kEsc;
        out += '\x0C';
        header = true;
        mark2 = false;  // the logo belongs to the document that set the mark
        break;
      case 0x0D:
        if (!header) {
          out += '\n';
        } else if (!wide) {
          out += alternate ? '\n' : '\r';
        } else {
          out += kDc4;
          const bool mark1Next = i + 1 < doc.size() && doc[i + 1] == '\x01';
          out += alternate || mark1Next ? '\n' : '\r';
          wide = false;
        }
        break;
      case 0xFF:
        break;
      default:
        if (b >= 0x0E && b <= 0x1F) {
          out += static_cast<char>(polish::kLetterTable[b - 0x0E][polish::kMazovia]);
        } else {
          out += static_cast<char>(b);
        }
        break;
    }
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::string data;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return data;
  char chunk[1 << 14];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.append(chunk, n);
  std::fclose(f);
  return data;
}

}  // namespace

std::string ConvertCodePage_SK::ToPrinterForm(const std::string& journalForm, int alternate) {
  return Convert(journalForm, journalForm.size(), alternate == 1);
}

namespace {

// What the signature form takes from a daily report (journal form, its
// title somewhere in it), as the raw bytes the report holds.
struct SignatureForm {
  std::string printed;  // the (up to) 40 bytes after "SHA1 DANYCH DOBOWYCH"
  bool numberFound = false;
  std::string number;   // the (up to) four number characters
  bool cut = false;          // the signature line stands where it belongs
  std::size_t cutAt = 0;     // where, in the report given
  std::string signedForm;    // the printer form up to the cut, filler left out
};

SignatureForm FormOf(std::string_view v, int alternate) {
  SignatureForm form;
  // The daily report begins at its title: mode mark 0, a two-byte blank run,
  // "RAPORT FISKALNY DOBOWY".
  std::size_t title = std::string_view::npos;
  for (std::size_t at = v.find(kDailyReportTitle); at != std::string_view::npos;
       at = v.find(kDailyReportTitle, at + 1)) {
    if (at >= 3 && v[at - 3] == '\x00') {
      title = at - 3;
      break;
    }
  }
  if (title == std::string_view::npos) return form;

  std::size_t cut = std::string_view::npos;
  for (std::size_t at = v.find('\x02', title); at != std::string_view::npos;
       at = v.find('\x02', at + 1)) {
    if (v.substr(at + kMark2ToSha1 < v.size() ? at + kMark2ToSha1 : v.size(), 4) == "SHA1") {
      cut = at + kMark2ToSha1 - kCutBeforeSha1;
      form.printed = v.substr(std::min(v.size(), at + kMark2ToSha1 + kSha1ToDigits), 40);
      break;
    }
  }
  const std::size_t numberEnd = cut == std::string_view::npos ? v.size() : cut;
  const std::size_t number = FindReportNumber(v, title, numberEnd);
  if (number != std::string_view::npos) {
    form.numberFound = true;
    form.number = v.substr(number, 4);
  }
  if (cut == std::string_view::npos) return form;
  form.cut = true;
  form.cutAt = cut;
  std::string out = Convert(v, cut, alternate == 1);
  if (!out.empty() && out.front() == '\r') out.erase(0, 1);
  out.erase(std::remove(out.begin(), out.end(), '\xFF'), out.end());
  form.signedForm = std::move(out);
  return form;
}

// Raw bytes as a C string reads them: up to the first NUL.
std::string AsCString(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

// Sets the process-wide results as the signature form leaves them: the
// printed signature always, the report number only where one was found.
void KeepResults(const SignatureForm& form) {
  std::memset(PrintedSignatureText, 0, sizeof PrintedSignatureText);
  if (!form.printed.empty())
    std::memcpy(PrintedSignatureText, form.printed.data(), form.printed.size());
  if (form.numberFound) {
    std::memset(DailyReportNumberText, 0, sizeof DailyReportNumberText);
    std::memcpy(DailyReportNumberText, form.number.data(), form.number.size());
  }
}

std::string WithoutFiller(std::string_view bytes) {
  std::string out(bytes);
  out.erase(std::remove(out.begin(), out.end(), '\xFF'), out.end());
  return out;
}

// A day cut as every signature road cuts it: before its last form feed the
// day's data, from it the daily report; without a form feed, both the whole
// text.
struct DayParts {
  std::string head;
  std::string report;
  SignatureForm form;
};

DayParts CutDay(std::string_view day) {
  DayParts parts;
  const std::size_t feed = day.rfind('\x0C');
  if (feed == std::string_view::npos) {
    parts.head = WithoutFiller(day);
    parts.report = parts.head;
  } else {
    parts.head = WithoutFiller(day.substr(0, feed));
    parts.report = WithoutFiller(day.substr(feed));
  }
  const int kind = PeriodReport().ClassifyDailyReportAltOf(parts.report);
  parts.form = FormOf(parts.report, kind == 4 ? 1 : 0);
  return parts;
}

bool WriteWhole(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace

const char* ConvertCodePage_SK::ConvertForSignature(const std::string& document,
                                                    const std::string& stream,
                                                    int alternate) const {
  const std::string doc = ReadAll(document);
  const SignatureForm form = FormOf(doc, alternate);
  KeepResults(form);
  if (!form.cut) return DailyReportNumberText;
  std::FILE* f = std::fopen(stream.c_str(), "ab");
  if (f != nullptr) {
    WriteWithoutFiller(f, form.signedForm);
    std::fclose(f);
  }
  return DailyReportNumberText;
}

bool DaySignature::Matches() const {
  if (printed.size() != digest.size()) return false;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    if (printed[i] != std::toupper(static_cast<unsigned char>(digest[i]))) return false;
  }
  return true;
}

DaySignature SignDay(std::string_view day) {
  DayParts parts = CutDay(day);
  DaySignature result;
  result.stream = parts.head + parts.form.signedForm;
  result.digest = Sha1HexOfBytes(result.stream);
  result.printed = AsCString(parts.form.printed);
  if (parts.form.numberFound) result.reportNumber = AsCString(parts.form.number);
  if (parts.form.cut && day.find('\xFF') == std::string_view::npos) {
    const std::size_t feed = day.rfind('\x0C');
    result.cut = (feed == std::string_view::npos ? 0 : feed) + parts.form.cutAt;
  }
  return result;
}

std::string BuildSignedStream(const std::string& day, const std::string& stream,
                              const std::string& report) {
  const DayParts parts = CutDay(ReadAll(day));
  KeepResults(parts.form);
  const std::string signedStream = parts.head + parts.form.signedForm;
  // The report file is what the other roads read the report from; the
  // digest does not depend on it.
  WriteWhole(report, parts.report);
  if (!WriteWhole(stream, signedStream)) return "-";
  return Sha1HexOfBytes(signedStream);
}

}  // namespace journal
