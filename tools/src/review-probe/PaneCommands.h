#pragma once
// review-probe's pane commands (see main.cpp's usage). Each returns the exit
// code; 2 asks the caller to print the usage.

namespace QEL::Tools::ReviewProbe {

int EventsTxtCommand(int argc, char** argv);
int PanesCommand(int argc, char** argv);

} // namespace QEL::Tools::ReviewProbe
