#pragma once
#include <wx/log.h>

// Debug traces: short printf-style lines to the toolkit's debug log.
// They carry no behaviour; EnableTraceOutput() shows them on stderr.
#define ZV_TRACE wxLogDebug

// Routes debug-level messages to stderr from now on (the --verbose switch).
void EnableTraceOutput();
