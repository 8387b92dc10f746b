#include "settings/datadir.h"

#include <wx/filename.h>
#include <wx/utils.h>

wxString GetDataDir(bool create)
{
    wxFileName dir = wxFileName::DirName(wxGetHomeDir());
    dir.AppendDir("Library");
    dir.AppendDir("Application Support");
    dir.AppendDir("zorvane-wx");
    if (create && !dir.DirExists())
        dir.Mkdir(0700, wxPATH_MKDIR_FULL);
    return dir.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}
