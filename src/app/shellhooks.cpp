/*
 * Menu hooks: login opens the login dialog, while preferences and about only show message boxes.
 */
#include "app/shellhooks.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/logindlg_hook.h"

void ShellOpenLogin()
{
    OpenLoginDialog();
}

void ShellOpenPreferences()
{
    wxMessageBox(_("Preferences..."), "zorvane/wx", wxOK | wxCENTRE);
}

void ShellOpenAbout()
{
    wxMessageBox("zorvane/wx version 0.5.0", _("about zorvane/wx"), wxOK | wxCENTRE);
}
