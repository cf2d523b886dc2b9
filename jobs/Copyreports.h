// The electronic-copy worker's operations that fetch journal text into work
// files and hand it on: the period or settlement report built from the
// copy's daily reports (15), the daily data and signature of one file for the
// signature window (60), and the whole journal for the paper counter (61).
#pragma once

#include <string>
#include <vector>

#include "jobs/Copyworker.h"

// Runs the job's operation when it is one of these on the opened job and
// ends it; false (nothing done) for any other operation.
bool RunCopyToolOperation(CopyJobClass& run);

// The device's unique number as the report prints it: its first three
// characters, a blank and the next ten; empty (no line is the number's) for a
// number shorter than that.
std::string WrittenUniqueNumber(const std::string& number);

// A typed signature matches the computed digest when both are the same
// hexadecimal text, whatever the letter case and surrounding blanks.
bool SignatureMatches(const std::string& typed, const std::string& computed);
