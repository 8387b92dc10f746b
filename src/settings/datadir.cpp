#include "settings/datadir.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

wxString GetDataDir(bool create)
{
    wxFileName dir = wxFileName::DirName(wxGetHomeDir());
    dir.AppendDir("Library");
    dir.AppendDir("Application Support");
    dir.AppendDir("zorvane-wx");
    if (create && !dir.DirExists()) {
        // A directory that cannot be made is not the user's concern here:
        // the files below it then fail to open, which their readers allow.
        wxLogNull quiet;
        dir.Mkdir(0700, wxPATH_MKDIR_FULL);
    }
    return dir.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}
