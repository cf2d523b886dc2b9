// The command line's outcome. The program runs interactively until the
// command-line parse fills these in.
#include "app/Takro_main.h"

std::string CommandLineDirectory;
std::string CommandLinePort;
std::string CommandLineMinutes;
bool UnattendedMode = false;
