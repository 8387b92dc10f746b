#pragma once
#include <wx/dialog.h>

#include "settings/hostconfig.h"

class ImageCtrl;
class wxButton;
class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

// The modeless dialog that starts a connection: host, user name, password,
// "remember", Connect. It ends its own life (Close, close box, or a
// successful Connect).
class LoginWnd : public wxDialog {
public:
    explicit LoginWnd(wxWindow *parent);

    // Reads hosts.xml into the host list; fields a record lacks carry over
    // from the record before it.
    bool LoadHosts();
    // Refills the host choice, enables Connect when there is a host, and
    // restores remembered login information.
    void FillFields();

    const HostList &GetHosts() const { return hosts; }
    wxComboBox *GetHostChoice() const { return hostChoice; }
    wxTextCtrl *GetUserNameText() const { return userNameText; }
    wxTextCtrl *GetPasswordText() const { return passwordText; }
    wxCheckBox *GetRememberCheck() const { return rememberCheck; }
    wxButton *GetConnectButton() const { return connectButton; }
    ImageCtrl *GetLogo() const { return logo; }

private:
    void OnConnect(wxCommandEvent &event);
    void OnCloseButton(wxCommandEvent &event);

    wxWindow *owner;
    HostList hosts;
    ImageCtrl *logo = nullptr;
    wxComboBox *hostChoice = nullptr;
    wxTextCtrl *userNameText = nullptr;
    wxTextCtrl *passwordText = nullptr;
    wxCheckBox *rememberCheck = nullptr;
    wxButton *connectButton = nullptr;
    bool connecting = false;

    wxDECLARE_EVENT_TABLE();
};
