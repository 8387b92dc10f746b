/*
 * Starts the client's application object. Command-line switches are handled first. Unless one of
 * them asks to print and quit, the shell is then set up: locale, message catalog, internet file
 * system and PNG handlers, and a hidden menu frame. The frame queues a New Connection command when
 * it is constructed, so the event loop opens the login dialog first; its other menu commands hand
 * off to the shell hooks. m_exitEarly, set by the help, version and resource-dir switches, makes
 * OnInit skip the shell and OnRun return 0 without entering the loop.
 */
#include "app/clientapp.h"

#include <wx/cmdline.h>
#include <wx/crt.h>
#include <wx/filesys.h>
#include <wx/fs_inet.h>
#include <wx/imagpng.h>
#include <wx/menu.h>

#include "app/resources.h"
#include "app/shellhooks.h"
#include "app/trace.h"

MacDummyWnd *StartClientShell(std::unique_ptr<wxLocale> &locale)
{
    wxFileName resdir;
    GetResourceFile(resdir, wxEmptyString);

    locale.reset(new wxLocale);
    locale->Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
    // The lookup prefix is added after Init and before AddCatalog, so the catalog is searched for
    // in the resource directory.
    wxLocale::AddCatalogLookupPathPrefix(resdir.GetFullPath());
    locale->AddCatalog("zorvane-wx");

    wxFileSystem::AddHandler(new wxInternetFSHandler);
    // The PNG handler is added only when none is registered yet, which avoids a duplicate.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);

    wxTheApp->SetAppName("zorvane/wx");
    // The About/Preferences identifiers only matter where the toolkit has an
    // application menu; there is none on GTK.
#ifdef __WXOSX__
    wxApp::s_macAboutMenuItemId = ID_ABOUT;
    wxApp::s_macPreferencesMenuItemId = ID_PREFERENCES;
#endif

    MacDummyWnd *wnd = new MacDummyWnd;
    wnd->Show(true);
    return wnd;
}

bool ClientApp::OnInit()
{
    // Traces are silenced before wxApp::OnInit parses the command line, so the --debug switch
    // handled there can reopen them.
    QuietTraces();
    if (!wxApp::OnInit())
        return false;
    if (!m_exitEarly)
        StartClientShell(m_locale);
    return true;
}

int ClientApp::OnRun()
{
    return m_exitEarly ? 0 : wxApp::OnRun();
}

bool ClientApp::OnCmdLineHelp(wxCmdLineParser &parser)
{
    // Returning true keeps OnInit from failing, so the program ends through OnRun with exit code
    // 0.
    parser.Usage();
    m_exitEarly = true;
    return true;
}

void ClientApp::OnInitCmdLine(wxCmdLineParser &parser)
{
    wxApp::OnInitCmdLine(parser);
    parser.AddSwitch("d", "debug", "print debug traces on stderr");
    parser.AddSwitch("V", "version", "print the version and exit");
    parser.AddSwitch("", "resource-dir", "print the resource directory and exit");
}

bool ClientApp::OnCmdLineParsed(wxCmdLineParser &parser)
{
    if (parser.Found("version")) {
        wxPrintf("zorvane/wx version %s\n", ZV_VERSION);
        m_exitEarly = true;
        return true;
    }
    if (parser.Found("resource-dir")) {
        wxPrintf("%s\n", GetResourceDir());
        m_exitEarly = true;
        return true;
    }
    if (parser.Found("debug"))
        EnableTraceOutput();
    return wxApp::OnCmdLineParsed(parser);
}

wxBEGIN_EVENT_TABLE(MacDummyWnd, wxFrame)
    EVT_MENU(ID_NEW_CONNECTION, MacDummyWnd::OnNewConnection)
    EVT_MENU(ID_PREFERENCES, MacDummyWnd::OnPreferences)
    EVT_MENU(ID_QUIT, MacDummyWnd::OnQuit)
    EVT_MENU(ID_ABOUT, MacDummyWnd::OnAbout)
wxEND_EVENT_TABLE()

MacDummyWnd::MacDummyWnd()
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(5000, 5000),
              wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame")
{
    wxMenu *menu = new wxMenu;
    menu->Append(ID_ABOUT, _("About zorvane/wx"), wxEmptyString, wxITEM_NORMAL);
    menu->Append(ID_PREFERENCES, _("Preferences..."), wxEmptyString, wxITEM_NORMAL);
    menu->Append(ID_QUIT, _("Quit zorvane/wx"), wxEmptyString, wxITEM_NORMAL);
    menu->Append(ID_NEW_CONNECTION, _("New Connection..."), wxEmptyString, wxITEM_NORMAL);
    wxMenuBar *bar = new wxMenuBar;
    bar->Append(menu, _("Connection"));
    SetMenuBar(bar);

    // Queued, not dispatched: the event loop's first act is the login dialog.
    wxCommandEvent *ev = new wxCommandEvent(wxEVT_MENU, ID_NEW_CONNECTION);
    QueueEvent(ev);
}

void MacDummyWnd::OnNewConnection(wxCommandEvent &)
{
    ++m_newConnections;
    ZV_TRACE("new connection dialog");
    ShellOpenLogin();
}

void MacDummyWnd::OnPreferences(wxCommandEvent &)
{
    ShellOpenPreferences();
}

void MacDummyWnd::OnQuit(wxCommandEvent &)
{
    // Destroy schedules the frame's deletion instead of deleting it inside its own event handler.
    Destroy();
}

void MacDummyWnd::OnAbout(wxCommandEvent &)
{
    ShellOpenAbout();
}
