#pragma once
// review-probe's scoring commands (see main.cpp's usage). Each returns the
// exit code; 2 asks the caller to print the usage.

namespace QEL::Tools::ReviewProbe {

int EditCommand(int argc, char** argv);
int MarkerCommand(int argc, char** argv);
int DrawCommand(int argc, char** argv);
int MenuCommand(int argc, char** argv);
int AddMarkerDialogCommand(int argc, char** argv);

} // namespace QEL::Tools::ReviewProbe
