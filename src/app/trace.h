#pragma once
#include <wx/log.h>

// Debug traces: short printf-style lines to the toolkit's debug log.
// They carry no behaviour; EnableTraceOutput() shows them on stderr.
#define ZV_TRACE wxLogDebug

// Silences the traces (the default for the application).
void QuietTraces();
// Shows debug-level traces on stderr from now on (the --debug switch).
void EnableTraceOutput();
