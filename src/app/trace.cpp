#include "app/trace.h"

#include <cstdio>

void EnableTraceOutput()
{
    wxLog::SetLogLevel(wxLOG_Max);
    wxLog::SetVerbose(true);
    // Keep the previous target (message boxes for errors in the GUI) and
    // copy everything to stderr as well.
    new wxLogChain(new wxLogStderr(stderr));
}
