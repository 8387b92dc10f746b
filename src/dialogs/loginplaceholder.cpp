/*
 * Gives OpenLoginDialog a minimal body: a parentless, modeless dialog titled "Connect" that
 * contains only a "Connect" text, fitted to its sizer and shown at once.
 */
#include "dialogs/logindlg_hook.h"

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Stand-in until the real login dialog lands.
void OpenLoginDialog()
{
    wxDialog *dlg = new wxDialog(nullptr, wxID_ANY, _("Connect"), wxDefaultPosition,
                                 wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "login");
    wxBoxSizer *s = new wxBoxSizer(wxVERTICAL);
    s->Add(new wxStaticText(dlg, wxID_ANY, _("Connect")), 0, wxALL, 16);
    dlg->SetSizerAndFit(s);
    dlg->Show();
}
