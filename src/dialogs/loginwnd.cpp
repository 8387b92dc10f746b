/*
 * Shows the modeless login dialog and turns its fields into a running connection. The constructor
 * lays out the logo, the host/user/password grid, the remember box and the buttons, then LoadHosts
 * and FillFields fill in the hosts and any remembered credentials. OnConnect builds a new
 * Configuration from the globals, the styles file, the chosen host and the field values, and hands
 * it to a new BaseWindow. If the connection succeeds, it saves the globals and destroys the
 * dialog; if it fails, it disposes the window manager and leaves the dialog open for another try.
 * OpenLoginDialog creates a dialog with no parent and shows it.
 */
#include "dialogs/loginwnd.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/resources.h"
#include "ctrl/imagectrl.h"
#include "dialogs/logindlg_hook.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"

// wxID_OK is the Connect button and wxID_CANCEL is the Close button; both are created in the
// constructor.
wxBEGIN_EVENT_TABLE(LoginWnd, wxDialog)
    EVT_BUTTON(wxID_OK, LoginWnd::OnConnect)
    EVT_BUTTON(wxID_CANCEL, LoginWnd::OnCloseButton)
wxEND_EVENT_TABLE()

LoginWnd::LoginWnd(wxWindow *parent)
    : wxDialog(parent, wxID_ANY, _("zorvane/wx: login"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "login"),
      // The connection's frame becomes a child of this window. It must not
      // be the dialog itself, which is destroyed right after a successful
      // connect and would take the connection with it.
      owner(parent)
{
    wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);

    logo = new ImageCtrl(false);
    logo->Create(this, wxID_ANY, wxDefaultPosition, wxSize(200, 200), wxHSCROLL | wxVSCROLL,
                 "logo");
    logo->SetMinSize(wxSize(200, 200));
    wxFileName logoFile;
    GetResourceFile(logoFile, "logo.png");
    logo->LoadFile(logoFile.GetFullPath(), wxBITMAP_TYPE_PNG);
    row->Add(logo, 0);

    wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
    // This grid has three rows and two columns with 4-pixel gaps, filled row by row: each caption,
    // then its field.
    wxFlexGridSizer *grid = new wxFlexGridSizer(3, 2, 4, 4);
    const wxSize fieldSize(200, -1);
    grid->Add(new wxStaticText(this, wxID_ANY, _("host:")), 0, wxALIGN_CENTER_VERTICAL);
    // Because the box is read-only, only listed hosts can be picked, so the selection index points
    // straight into hosts.
    hostChoice = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize, 0,
                                nullptr, wxCB_READONLY, wxDefaultValidator, "host");
    grid->Add(hostChoice, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, _("username:")), 0, wxALIGN_CENTER_VERTICAL);
    userNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize, 0,
                                  wxDefaultValidator, "username");
    grid->Add(userNameText, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, _("password:")), 0, wxALIGN_CENTER_VERTICAL);
    passwordText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize,
                                  wxTE_PASSWORD, wxDefaultValidator, "password");
    grid->Add(passwordText, 0, wxEXPAND);
    column->Add(grid, 0);

    rememberCheck = new wxCheckBox(this, wxID_ANY, _("Remember login information."),
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                   "remember");
    column->Add(rememberCheck, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 10);

    wxBoxSizer *buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Close")), 0);
    connectButton = new wxButton(this, wxID_OK, _("Connect"));
    buttons->Add(connectButton, 0, wxLEFT, 4);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxTOP, 10);

    row->Add(column, 0, wxALL | wxALIGN_BOTTOM, 10);
    // The dialog is sized to its content before CentreOnScreen, so centring uses the final size.
    SetSizerAndFit(row);

    CentreOnScreen(wxBOTH);
    userNameText->SetFocus();
    // Making Connect the default button lets Enter in the fields start a connection.
    connectButton->SetDefault();

    // The result is not checked; FillFields only looks at what hosts holds and disables Connect
    // when it is empty.
    LoadHosts();
    FillFields();
}

bool LoginWnd::LoadHosts()
{
    return ReadHostList(hosts, HostListMode::CarryOver);
}

void LoginWnd::FillFields()
{
    hostChoice->Clear();
    for (const HostConfig &h : hosts)
        hostChoice->Append(h.GetConfigName());
    if (!hosts.empty())
        hostChoice->SetSelection(0);
    connectButton->Enable(!hosts.empty());

    // A fresh Configuration reads only the globals. Saved credentials come back only when the
    // remember flag was saved, and ChangeValue fills the fields without sending text-change
    // events.
    Configuration cfg;
    cfg.LoadGlobals();
    if (cfg.GetRememberLoginInfo()) {
        rememberCheck->SetValue(true);
        userNameText->ChangeValue(cfg.GetUserName());
        passwordText->ChangeValue(cfg.GetPassword());
    }
}

void LoginWnd::OnConnect(wxCommandEvent &)
{
    const int sel = hostChoice->GetSelection();
    // The connecting flag stops a second Connect from starting while one is running; sel is -1
    // when nothing is selected.
    if (connecting || sel < 0 || (size_t)sel >= hosts.size())
        return;
    connecting = true;

    // From SetConfiguration onward, the window manager owns this object, so Dispose frees it on
    // failure.
    Configuration *cfg = new Configuration;
    const HostConfig host = hosts[sel];
    cfg->LoadGlobals();
    wxFileName styles;
    GetResourceFile(styles, "styles.xml");
    cfg->LoadStyles(styles.GetFullPath());
    cfg->SetZoom(cfg->GetZoom());
    cfg->SetHostConfig(host);
    cfg->SetUserName(userNameText->GetValue());
    cfg->SetPassword(passwordText->GetValue());
    cfg->SetRememberLoginInfo(rememberCheck->GetValue());

    ZVCtrl::BaseWindow *manager = new ZVCtrl::BaseWindow();
    manager->SetConfiguration(cfg);
    // The config name appears in window titles only when the show-host setting is on, as "[name]
    // title".
    if (cfg->GetShowHost())
        manager->SetConfigName(host.GetConfigName());

    // Here owner is the dialog's parent (null from OpenLoginDialog), never the dialog, so the
    // frame does not depend on it.
    if (manager->Connect(owner)) {
        // The globals are saved only after a successful connect; a failed attempt stores neither
        // the credentials nor the remember choice.
        cfg->SaveGlobals();
        // Destroy deletes the dialog later; returning right away keeps any further code from
        // touching its members.
        Destroy();
        return;
    }
    // The window manager has shown why; the fields stay as they are.
    userNameText->SetFocus();
    // Dispose frees the unconnected window manager and its configuration; clearing connecting
    // allows another attempt.
    manager->Dispose();
    connecting = false;
}

void LoginWnd::OnCloseButton(wxCommandEvent &)
{
    Destroy();
}

void OpenLoginDialog()
{
    // No parent: the dialog and the connections it opens must outlive the
    // main-menu window when the user quits while they are open.
    LoginWnd *dlg = new LoginWnd(nullptr);
    dlg->Show();
}
