#pragma once
#include <wx/string.h>

// The per-user data directory: $HOME/Library/Application Support/zorvane-wx/,
// always ending with the path separator. With create set, the directory and
// all missing parents are made with mode 0700 (umask applies); an existing
// directory is left as it is. A failure to create is not reported.
wxString GetDataDir(bool create);
