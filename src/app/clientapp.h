#pragma once
#include <memory>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/intl.h>

// Command identifiers of the main menu.
enum {
    ID_ABOUT = 5013,       // wxID_ABOUT
    ID_PREFERENCES = 5110, // our own, not wxID_PREFERENCES
    ID_QUIT = 5006,        // wxID_EXIT
    ID_NEW_CONNECTION = 5002 // wxID_NEW
};

class ClientApp : public wxApp {
public:
    bool OnInit() override;
    void OnInitCmdLine(wxCmdLineParser &parser) override;
    bool OnCmdLineParsed(wxCmdLineParser &parser) override;
    bool OnCmdLineHelp(wxCmdLineParser &parser) override;
    int OnRun() override;

private:
    // --help, --version and --resource-dir print and end with exit code 0.
    bool m_exitEarly = false;
    std::unique_ptr<wxLocale> m_locale;
};

// Hidden frame that owns the application's menu while no connection is open.
class MacDummyWnd : public wxFrame {
public:
    MacDummyWnd();

    // How many New Connection commands this window has handled.
    int GetNewConnectionCount() const { return m_newConnections; }

private:
    void OnNewConnection(wxCommandEvent &event);
    void OnPreferences(wxCommandEvent &event);
    void OnQuit(wxCommandEvent &event);
    void OnAbout(wxCommandEvent &event);

    int m_newConnections = 0;

    wxDECLARE_EVENT_TABLE();
};

// Sets up locale, catalog, handlers and the main-menu window; shared by
// ClientApp::OnInit and the tests that start the shell in-process.
MacDummyWnd *StartClientShell(std::unique_ptr<wxLocale> &locale);
