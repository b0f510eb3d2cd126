// Printing a text file on the desktop's default printer.
#pragma once

#include <string>

namespace qtfe {

// Prints the file in a fixed-width font on QPrinterInfo::defaultPrinter().
// Returns 0, or UIE_PRINT_NO_PRINTER / UIE_FILE_READ / UIE_PRINT_FAILED with a
// sentence for the operator in *errorText.
int PrintTextFile(const std::string &path, std::string *errorText);

}  // namespace qtfe
