// Libraries the program opens while it runs instead of at start: the desktop
// front end (so that the command-line modes start without the toolkit's
// libraries) and the sound library (so that a run without sound never loads
// it). One file per platform where the system calls differ.
#pragma once

#include <string>

// The program's own libraries lie in the executable's folder
// (rt::ExecutableFolder, platform.h).

// Opens a shared library, binding all its symbols at once (a library that
// lacks one fails here, not at its first call) and keeping them to itself.
// The program's own libraries are named by absolute path, never looked for
// on a search path; system libraries by their system name. Returns nullptr
// with the loader's reason in *error when it cannot be opened. A library
// once opened stays for the life of the process.
void *OpenSharedLibrary(const std::string &path, std::string *error);

// The address of a symbol the library exports, or nullptr with the reason in
// *error.
void *SharedLibrarySymbol(void *library, const char *name, std::string *error);
