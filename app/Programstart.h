// The program's start and end: the command line before any window, the
// windows in their order, the event loop, the last-resort error display,
// the signals that end a run, and the exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PrinterRDORepType;

// The whole program (main() calls it). "--help" or "-h" prints the command
// line's forms on stdout and ends with 0 before anything else. Exit status
// otherwise: 2 when the parameters name no usable port or an interactive
// start finds no display (nothing is shown, one line says why), 128 + the
// signal's number after SIGINT, SIGTERM or SIGHUP, and for an unattended run
// 0 only when its work succeeded; an error that reached the last-resort
// display gives 70.
int RunProgram(int argc, char** argv);

// How the program reaches a screen, decided before the toolkit starts.
// An unattended run needs none: without a display it draws off screen
// (unless the user chose the toolkit's platform); an interactive start
// without a display cannot go on.
enum class DisplayChoice {
  AsItStands,  // a display, or a platform the user chose
  Offscreen,   // no display: an unattended run draws off screen
  Missing,     // no display and no parameters: nothing can be shown
};
// env reads one environment variable (nullptr or "" when unset); params are
// the parameters without the program's name; connects tells whether a local
// socket ('@' first: the abstract namespace) accepts a connection. A display
// variable that names no running display on this machine counts as unset.
DisplayChoice ChooseDisplay(const std::function<const char*(const char*)>& env,
                            const std::vector<std::string>& params,
                            const std::function<bool(const std::string&)>& connects);
// Whether a local socket accepts a connection (the real probe for the above).
bool LocalSocketAnswers(const std::string& path);
// The one line an interactive start without a display ends with.
extern const char* const kDisplayNeeded;

// True once the program holds the user's attention (an unattended run does
// not wait for that) and the main, welcome, archive, CD-information,
// document-control, electronic-copy and about windows all exist.
bool AllFormsCreated();

// The unattended run's work reports its outcome here; until it does, the
// run counts as failed.
void ReportUnattendedResult(bool succeeded);
bool UnattendedWorkSucceeded();

// The archive window's directory loader, run (on the archiving thread) when
// an archiving run ends; empty while there is no archive window to load.
extern std::function<void(PrinterRDORepType*)> ArchiveDirectoryLoader;
