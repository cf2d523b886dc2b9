// What the electronic-copy reports and the tool windows' jobs read from the
// windows, copied into the job record when the job is dispatched (a worker
// never reads a window), and what those jobs leave for the windows.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "journal/Convertcodepagesk.h"

// Set by the signature window before it starts the daily-data job: check the
// typed signature, or save the signed daily data. The dispatcher copies them
// into the job.
extern std::atomic<std::uint8_t> SignatureVerifyRequested;
extern std::atomic<std::uint8_t> SignatureSaveRequested;
// The file of the copy whose daily data the signature window checks (0: the
// main window's first file).
extern std::atomic<std::int32_t> SignatureFile;
// The typed signature matched the computed one (the last daily-data job).
extern std::atomic<std::uint8_t> SignatureMatched;

// What the signature roads tell the user (Windows-1250), under the signature
// window's caption, when a day gives no digest or its data are not saved.
inline constexpr char kSignatureWindowCaption[] = "Weryfikacja sygnatury danych dobowych";
inline constexpr char kSignatureNoDailyReport[] =
    "Ostatni dokument pliku nie jest podpisanym raportem dobowym.";
inline constexpr char kSignatureNotDecoded[] = "Nie mo\xBFna odczyta\xE6 pliku archiwum.";
inline constexpr char kSignatureWorkFile[] = "B\xB3\xB9" "d zapisu lub odczytu pliku roboczego.";
inline constexpr char kSignatureFileExists[] =
    "Plik o tej nazwie ju\xBF istnieje. Dane dobowe nie zosta\xB3y zapisane.";

struct CopyToolFieldsType {
  // --- copied at dispatch (Windows-1250 texts) ---
  std::string copyState;        // the main window's "EFiskalny"
  std::string firstNumberText;  // "Zapis1RD"
  std::string lastNumberText;   // "Zapis2RD"
  // The files of the copy listed in the electronic-copy window.
  std::int32_t copyFileCount = 0;
  bool signatureVerify = false;
  bool signatureSave = false;
  std::string typedSignature;  // the signature window's "Edit6"
  // The counter window's parameters in use, "Edit28" to "Edit32", as typed.
  std::array<std::string, 5> paperParameters;

  // --- left by the job (cleared when it starts) ---
  std::string printedSignature;   // printed under the day's daily report
  std::string computedSignature;  // SHA-1 of the day's data, upper case
  bool signatureMatched = false;
  std::string savedDailyData;  // UTF-8 path of the daily data saved
  journal::PaperCounts paperCounts;
  double paperKm = 0;

  void ClearResults() {
    printedSignature.clear();
    computedSignature.clear();
    signatureMatched = false;
    savedDailyData.clear();
    paperCounts = {};
    paperKm = 0;
  }
};
