#pragma once
// Qt's own command-line options (-style Fusion, -platform offscreen, -reverse,
// ...), recognised without Qt, so that a program that reads its own arguments
// first lets these through to the application object instead of refusing them.

#include <string>
#include <vector>

namespace common {

/// How many arguments from argv[index] on make one of Qt's standard options:
/// 2 for "-style Fusion", 1 for "-style=Fusion" or "-reverse", 0 when
/// argv[index] is not one (or its value is missing). "--style" counts as
/// "-style", as Qt reads it.
int qtOptionLength(int argc, const char* const* argv, int index);

/// argv[1..] without Qt's standard options.
std::vector<std::string> withoutQtOptions(int argc, const char* const* argv);

/// Whether the arguments tell Qt where to show the window (-platform or
/// -display), so that no DISPLAY in the environment does not mean no screen.
bool namesQtPlatform(int argc, const char* const* argv);

}  // namespace common
