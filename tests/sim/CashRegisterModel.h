// A simulated cash register. It answers the framed numbered commands
// N (status), I (information), O (rates), L (clock), ^ (identity) and
// P (set mode) with a data record and a status record that echo the request's
// sequence number, sends its period report ('a') and journal buffer ('b') as
// plain text, and answers the unframed document check (ESC 'P' 'c' ...).
//
// Faults can be queued: each request the register answers takes the next
// queued fault (none when the queue is empty).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/sim/PtyHarness.h"

namespace sim {

class CashRegisterModel : public DeviceModel {
 public:
  enum class Fault {
    kNone,
    kBadChecksum,     // the first record of the reply carries wrong checksum digits
    kStaleRecord,     // the whole reply of the previous number goes first
    kStaleStatus,     // a lone status record of the previous number goes first
    kStaleThenPause,  // the previous number's reply, a pause, then this reply
    kStatusOnly,      // only a status record with the error code (see SetErrorCode)
    kShortRecord,     // the data record is cut to its first few hex characters
    kSilence,         // no answer at all
    kSplitReply,      // the reply is sent in two halves with a pause between
    kStrayEndMarker,  // an ESC '\' precedes the reply
    kMissingStatus,   // the data record comes without its status record
    kLateReply,       // the whole reply comes after a pause (see SetSplitPause)
    kGarbage,         // noise without any frame instead of the reply
  };

  CashRegisterModel();

  void OnReceive(std::string_view bytes, Line& line) override;
  void OnIdle(Line& line) override;

  // Queues faults for the next answered requests, one per request.
  void InjectFault(Fault fault, int times = 1);

  // Register state.
  void SetMode(int mode);
  int Mode() const;
  void SetFiscal(int fiscal);
  void SetFlags(int flags);
  void SetDate(int year, int month, int day);
  // Replaces the data part of the reply to I, O, L or ^ (hex text, or plain
  // text for ^).
  void SetReplyData(char command, std::string data);
  void SetErrorCode(int code);     // status code of a status-only reply
  void SetShortLength(int chars);  // hex characters kept by kShortRecord
  void SetSplitPause(int ms);      // pause inside a split reply or before a late one
  // The raw bytes sent for the period report ('a') and the journal buffer ('b').
  void SetReport(char letter, std::string bytes);
  // Status code the document check answers (0 accepted).
  void SetDocumentResult(int code);

  // Request bodies received, without frame and checksum, in order
  // ("0N", "1;3P", "a", "c<title>\r\n<text>"); a frame with a bad checksum is
  // listed as "!" followed by its body.
  std::vector<std::string> Requests() const;
  void ClearRequests();

  // Field encoders (packed BCD, least significant byte first, two upper-case
  // hex characters a byte).
  static std::string BcdField(std::uint64_t value, int bytes);
  static std::string HexBytes(const std::vector<int>& bytes);

 private:
  void ProcessInput(Line& line);
  void Answer(std::string_view body, Line& line);
  void AnswerDocument(Line& line);
  void Send(const std::string& bytes, Fault fault, Line& line);
  std::string DataFor(char command) const;
  Fault NextFault();

  mutable std::mutex mutex_;
  std::string input_;
  bool inDocument_ = false;
  int documentIdle_ = 0;
  std::deque<Fault> faults_;
  std::vector<std::string> requests_;

  int mode_ = 2;
  int fiscal_ = 1;
  int flags_ = 0;
  int year_ = 2014, month_ = 3, day_ = 15;
  std::array<std::string, 4> replyData_;  // I, O, L, ^
  int errorCode_ = 5;
  int shortLength_ = 4;
  int splitPause_ = 200;
  std::string reportA_;
  std::string reportB_;
  int documentResult_ = 0;
};

}  // namespace sim
