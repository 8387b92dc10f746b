#include "app/trace.h"

void QuietTraces()
{
    // Debug traces are compiled in but stay silent unless asked for.
    wxLog::SetLogLevel(wxLOG_Info);
}

void EnableTraceOutput()
{
    // The toolkit's default targets already write debug-level records to
    // stderr; only the level filter has to open.
    wxLog::SetLogLevel(wxLOG_Max);
    wxLog::SetVerbose(true);
}
