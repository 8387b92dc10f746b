#pragma once
#include <wx/filename.h>
#include <wx/string.h>

// Environment variable that overrides the resource directory (tests, odd installs).
#define ZV_RESOURCE_ENV "ZORVANE_WX_RESOURCES"

// Sets file to the installed resource directory with name as its file name.
// An empty name denotes the directory itself. The directory is
// <prefix>/share/zorvane-wx where <prefix>/bin holds the running executable,
// so the build tree and every install prefix work alike.
void GetResourceFile(wxFileName &file, const wxString &name);

// The resource directory as a path ending with the separator.
wxString GetResourceDir();
