/*
 * Relies on glibc's strerrordesc_np, which ignores the locale and returns null for unknown
 * numbers.
 */
#include "runtime/toolbox/system_errors.h"

#include <cstring>

const char *toolbox::ErrnoText(int errnum) { return strerrordesc_np(errnum); }
