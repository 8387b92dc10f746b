/*
 * Finds the resource directory. A non-empty environment override wins and is made absolute.
 * Otherwise the path is derived from the executable's directory by going up one level and
 * appending the configured subdirectory.
 */
#include "app/resources.h"

#include <wx/stdpaths.h>
#include <wx/utils.h>

wxString GetResourceDir()
{
    wxString env;
    if (wxGetEnv(ZV_RESOURCE_ENV, &env) && !env.empty()) {
        wxFileName dir = wxFileName::DirName(env);
        dir.MakeAbsolute();
        return dir.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    }
    // <prefix>/bin/zorvane-wx -> <prefix>/share/zorvane-wx
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    exe.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    wxFileName dir = wxFileName::DirName(exe.GetPath());
    dir.RemoveLastDir();
    // The subdirectory may hold several segments, and each is appended as its own directory;
    // share/zorvane-wx appends share, then zorvane-wx.
    dir.AppendDir(wxString::FromUTF8(ZV_RESOURCE_SUBDIR).BeforeFirst('/'));
    wxString rest = wxString::FromUTF8(ZV_RESOURCE_SUBDIR).AfterFirst('/');
    while (!rest.empty()) {
        dir.AppendDir(rest.BeforeFirst('/'));
        rest = rest.AfterFirst('/');
    }
    return dir.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

void GetResourceFile(wxFileName &file, const wxString &name)
{
    file = wxFileName::DirName(GetResourceDir());
    if (!name.empty())
        file.SetFullName(name);
}
