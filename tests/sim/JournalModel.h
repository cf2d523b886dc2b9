// A simulated electronic-journal module: identification, directory listing,
// status text, compressed journal blocks, the ENQ keep-alive, CAN, and the
// job commands of the electronic-copy reading jobs: the whole copy, one file,
// the files of a range of daily reports, the searches by document number,
// goods name, VAT rate and title over the whole copy or a range of files,
// and the closing data.
//
// Everything the module sends goes out through a queue that the harness
// thread drains between requests, so a CAN from the program stops a transfer
// in progress, and pauses inside a transfer do not block the line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/PtyHarness.h"

namespace sim {

// One journal file held by the module.
struct JournalFile {
  int number = 0;           // the four digits after 'Z' in its name
  char kind = 'D';          // 'D' daily data, 'C' the file written when the copy was closed
  std::string date;         // "YYYY-MM-DD"
  std::int64_t first = 0;   // the first number column (a daily-report number)
  std::int64_t second = 0;  // the second number column
  std::string text;         // the journal text (7-bit device print text)
  // The printed form a reading job gets for this file; empty: the text.
  std::string printed;
  // The compressed block as the module sends it, 0xFF end included. Empty: the
  // text is compressed on request.
  std::string block;
};

// A job command as parsed by the module: ESC, two prefix numbers, optional
// ';'-separated fields, one letter and, for the text-carrying letters, the
// text up to CR.
struct JobCommand {
  int prefixA = 0;
  int prefixB = 0;
  std::vector<std::string> fields;  // the fields after the prefixes, as sent
  char letter = 0;
  std::string text;            // N, V, T and the title after ";F": the text before CR
  bool crAfterLetter = false;  // a CR followed a letter that carries no text
  std::string raw;             // every byte of the command, ESC included
};

struct JournalConfig {
  // 2 answers the identification with "EJ2 ...", 3 with "EJ3 ...", 0 does not
  // answer it at all.
  int generation = 3;
  // The identification line; empty: "EJ<generation> V1.05" and CR.
  std::string identification;
  std::string uniqueNumber = "ABC1234567890";
  std::string serialNumber = "EJ00012345";
  std::string version = "EJ3 V1.05";
  std::string lastRecord = "2026-11-30 18:45";
  std::vector<JournalFile> files;
  // The record the module answers a request for the closing data of its
  // closing file ('C') with. Empty: the file's text.
  std::string closingRecord;
  // The flash figures of the listing's summary lines.
  std::uint32_t flashCapacity = 1048576;
  std::uint32_t invalidBlocks = 0;
  std::uint32_t usableCapacity = 1040384;
  std::uint32_t freeSpace = 1000000;

  // Replaces the whole status reply (its 0x1A included) when set.
  std::optional<std::string> statusReply;
  // Replaces the whole listing (its 0x1A included) when set.
  std::optional<std::string> directoryReply;

  // The byte that answers ENQ; answerEnq false: ENQ goes unanswered.
  char enqAnswer = 0x06;
  bool answerEnq = true;
  // Replies are cut into pieces of this many bytes with pauseMs clock
  // milliseconds before each piece after the first (0: one piece).
  int pieceBytes = 0;
  int pauseMs = 0;
  // When not negative, only the blocks of files numbered from this on are
  // cut into pieces; every other reply comes in one.
  int piecesFromBlock = -1;
  // When not negative, the first reply to the block of this file stops after
  // stallAfter bytes and sends the rest stallMs clock milliseconds later;
  // later replies to it come whole. A reply asked for while the rest waits
  // goes out right behind it, in the same write, as one stream on the line.
  int stallBlock = -1;
  int stallAfter = 0;
  int stallMs = 0;
  // After this many bytes of a reply (0: before the first) the module stops
  // and sends the rest only when reminded with ENQ (-1: never stops).
  int holdAt = -1;
  // Called on the harness thread when the module holds back the rest of a
  // reply, before the first byte of that reply goes out (a test may slow
  // the clock there for the reminder exchange that follows).
  std::function<void()> onHold;
  // Blocks are sent without their 0xFF end (a transfer cut off).
  bool dropBlockEnd = false;
  // A noisy line: after every noiseEvery bytes of a block reply (0: a clean
  // line) a burst of noiseBytes pseudo-random bytes is mixed in. The noise
  // never holds 0xFF, so a block still ends where the module ends it.
  int noiseEvery = 0;
  int noiseBytes = 3;
  std::uint32_t noiseSeed = 1;
  // The module stays silent until this many clock milliseconds after a
  // request before it starts answering.
  int answerDelayMs = 0;
  // How long the module waits after an 'F' for a CR or a title before it
  // takes the request for a block request (clock milliseconds). The program
  // writes a request in one piece, so the rest, when there is one, comes at
  // once.
  int afterFGraceMs = 40;

  // Replaces the module's answer to a job command; nullopt keeps the
  // built-in answer (for a command the module does not know, a lone 0x1A).
  std::function<std::optional<std::string>(const JobCommand&)> jobAnswer;
};

// A module holding a few days of journal (for trying the program by hand).
JournalConfig SampleJournal();

class JournalModel : public DeviceModel {
 public:
  explicit JournalModel(JournalConfig config = {});

  void OnReceive(std::string_view bytes, Line& line) override;
  void OnIdle(Line& line) override;

  // The module's texts, as it sends them.
  std::string IdentificationReply() const;
  std::string StatusReply() const;
  std::string DirectoryReply() const;
  // The block of file n (0xFF end included); an unknown number gives a lone
  // 0xFF.
  std::string BlockReply(int number) const;
  // The printed form of file n as the module holds it (text, 0x1A).
  std::string FileTextReply(int number) const;
  // Printed text as the module sends it to a reading job: every line ended
  // by CR LF (a further LF after a line end stays alone), Polish letters in the code page of the
  // command's second prefix number (0 Mazovia, 1 and 2 CP852, any other Windows-1250).
  static std::string PrintedAnswer(std::string_view printed, int codePage);
  // The closing data of file n for the copy window: the closing line
  // ("DATA I CZAS ZAMKNIĘCIA:" and the date and time as "YY-MM-DD hh:mm "),
  // the closing signature, each ended by CR LF, then 0xFF. A file that is no
  // closing file gives the 0xFF alone.
  std::string ClosingDataReply(int number, int codePage) const;

  // What the module has understood so far, one entry per request: "ident",
  // "status", "directory", "block <n>", "enq", "can", "job <raw>".
  std::vector<std::string> Requests() const;
  std::vector<JobCommand> JobCommands() const;
  // True when a transfer is queued or in progress.
  bool Busy() const;
  // Makes the line noisy (a burst of `bytes` after every `every` bytes of a
  // block) or clean (every 0) from the next reply on.
  void SetNoise(int every, int bytes = 3);

  // The directory entry line of one file, as listed.
  static std::string EntryLine(const JournalFile& file, const std::string& uniqueNumber);

 private:
  enum class State { kIdle, kEsc, kFrame, kFrameEsc, kJob, kJobText, kAfterF };

  void Feed(char c);
  void FinishJob();
  // Whether a reply other than a block is cut into pieces.
  bool AllInPieces() const { return config_.piecesFromBlock < 0; }
  void Answer(std::string reply, bool inPieces);
  void Queue(std::string reply, bool inPieces);
  void Note(std::string request);
  void Pump(Line& line);
  // The reply with the line's noise mixed in.
  std::string AddNoise(const std::string& reply);
  const JournalFile* FindFile(int number) const;
  std::string JobReply(const JobCommand& command) const;
  // The documents of the files a search looks through that match it, as
  // printed.
  std::string SearchReply(const JobCommand& command) const;

  JournalConfig config_;
  mutable std::mutex mutex_;
  State state_ = State::kIdle;
  std::string job_;  // the job command collected so far (after ESC)
  JobCommand command_;
  // Pieces waiting to be sent, each with the clock time before which it may
  // not go out.
  struct Piece {
    std::string bytes;
    std::int64_t notBefore = 0;
    bool takesNext = false;  // a reply queued while it waits joins it
  };
  std::deque<Piece> queue_;
  std::string held_;  // the rest of a reply held until the next ENQ
  std::vector<std::string> requests_;
  std::vector<JobCommand> jobs_;
  std::int64_t afterFSince_ = 0;
  bool stalled_ = false;  // the stalling block reply has gone out
  std::uint32_t noise_ = 0;  // the noise generator's state
};

}  // namespace sim
