/*
 * Checks one archive day's signature: the archive file is read, DLZ-decompressed, written as a
 * work file and passed to journal::BuildSignedStream, which returns a digest and fills the
 * journal's printed-signature and report-number texts. The result carries a failure code, an empty
 * flag, or the digest with both texts. RemoveSignatureWorkFiles clears the three work files before
 * each check. SaveDailyDataCopy copies the resulting daily data file to a new path and never
 * overwrites one.
 */
#include "tools/Signaturecheck.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "archive/Archivefile.h"
#include "device/Dlz_decomp.h"
#include "device/Ibuffer.h"
#include "journal/Convertcodepagesk.h"
#include "platform/WorkDir.h"

namespace {

bool ReadWhole(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reading to the end sets eof and fail, so only bad counts as an error.
  return !in.bad();
}

}  // namespace

DaySignatureType ArchiveDaySignature(const std::string& path, const WorkFilesType& files) {
  DaySignatureType result;
  iBuffer packed;
  iBuffer text;
  if (!ReadArchiveFile(path, packed)) {
    result.failure = kSignatureNotDecoded;
    return result;
  }
  DLZ_DecompClass decoder(&packed, &text);
  if (decoder.Decompress() != dlz::kOk) {
    result.failure = kSignatureNotDecoded;
    return result;
  }
  const std::string decoded = text.ToString();
  // A decoded day without a 0x0C byte is reported as empty, not as a failure.
  if (decoded.find('\x0C') == std::string::npos) {
    result.empty = true;
    return result;
  }
  const auto decode = files.Path(WorkFilesType::kCopyDecode);
  const auto stream = files.Path(WorkFilesType::kDailyData);
  const auto report = files.Path(WorkFilesType::kDailyReport);
  RemoveSignatureWorkFiles(files);
  if (!platform::ReplaceFile(decode, decoded)) {
    result.failure = kSignatureWorkFile;
    return result;
  }
  // No stale signature of an earlier day can stand for this one.
  journal::PrintedSignatureText[0] = '\0';
  std::string digest = journal::BuildSignedStream(decode.string(), stream.string(), report.string());
  // Any digest length other than 40 is treated as a work-file failure.
  if (digest.size() != 40) {
    result.failure = kSignatureWorkFile;
    return result;
  }
  if (journal::PrintedSignatureText[0] == '\0') {
    result.failure = kSignatureNoDailyReport;
    return result;
  }
  // Upper-cased so the returned digest is always in upper case.
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  result.digest = digest;
  result.printed = journal::PrintedSignatureText;
  result.reportNumber = journal::DailyReportNumberText;
  return result;
}

void RemoveSignatureWorkFiles(const WorkFilesType& files) {
  std::error_code ec;
  // Errors are ignored, so files that are already missing do not matter.
  for (const char* name :
       {WorkFilesType::kCopyDecode, WorkFilesType::kDailyData, WorkFilesType::kDailyReport})
    std::filesystem::remove(files.Path(name), ec);
}

bool SaveDailyDataCopy(const WorkFilesType& files, const std::string& target) {
  std::error_code ec;
  // Refuses an empty target or one that already exists.
  if (target.empty() || std::filesystem::exists(target, ec)) return false;
  std::string bytes;
  if (!ReadWhole(files.Path(WorkFilesType::kDailyData), bytes)) return false;
  return platform::ReplaceFile(target, bytes);
}
