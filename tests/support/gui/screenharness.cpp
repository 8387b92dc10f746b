/*
 * Drives a real ZVCtrl::BaseWindow without a server. The constructor gives it a fresh
 * Configuration with the requested zoom. Screen text is written into files under a temporary home
 * and handed to the window manager's own file loader, and the built controls are found again by
 * their dotted full names. Pump and PumpUntil run the wx event loop so that work queued by loading
 * or connecting gets handled. ConnectTo points the same configuration at a local server before
 * logging in.
 */
#include "support/gui/screenharness.h"

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "ctrl/ctrlbase.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"

namespace ZVG {

std::string WidgetXml(const std::string &cls, const std::string &name,
                      std::initializer_list<std::pair<std::string, std::string>> props,
                      const std::string &inner)
{
    // Class, name and property values are inserted unescaped, so callers must pass text that is
    // already valid XML content.
    std::string s = "<widget><class>" + cls + "</class><name>" + name + "</name>";
    for (const auto &p : props)
        s += "<" + p.first + ">" + p.second + "</" + p.first + ">";
    return s + inner + "</widget>";
}

std::string AccelXml(const std::string &key, const std::string &modifiers)
{
    std::string s = "<accelerator><key>" + key + "</key>";
    if (!modifiers.empty())
        s += "<modifiers>" + modifiers + "</modifiers>";
    return s + "<signal>clicked</signal></accelerator>";
}

// The configuration is handed to bw, which owns it from then on, so the destructor deletes only
// bw.
ScreenHarness::ScreenHarness(int zoom)
{
    bw = new ZVCtrl::BaseWindow();
    config = new Configuration();
    config->SetZoom(zoom);
    bw->SetConfiguration(config);
}

ScreenHarness::~ScreenHarness()
{
    delete bw;
    // One pump round after deleting bw handles whatever the deletion left queued.
    Pump(1);
}

std::string ScreenHarness::WriteFile(const std::string &name, const std::string &bytes)
{
    std::string path = m_home.Path() + "/" + name;
    WriteFileBytes(path, bytes);
    return path;
}

bool ScreenHarness::LoadDocument(const std::string &document)
{
    // Each load gets a new file name (screen1.xml, screen2.xml, ...), so an earlier file is never
    // overwritten within one harness.
    std::string path = WriteFile("screen" + std::to_string(++m_files) + ".xml", document);
    return bw->LoadScreenFile(wxString::FromUTF8(path.c_str()));
}

ZVCtrl::CtrlBase *ScreenHarness::Load(const std::string &widgetXml)
{
    // The id counter is read before loading so the loop below can tell this load's root apart from
    // screens built earlier by the same harness.
    const int before = bw->GetNextId();
    if (!LoadDocument("<?xml version=\"1.0\"?>\n<interface>" + widgetXml + "</interface>\n"))
        return nullptr;
    // The frame takes the build's first identifier, the root the next one.
    for (const wxString &name : bw->GetScreenNames()) {
        ZVCtrl::CtrlBase *root = bw->GetScreen(name);
        if (root->GetId() == before + 2)
            return root;
    }
    // Null also when the document loaded but no screen root carries the expected id.
    return nullptr;
}

namespace {
ZVCtrl::CtrlBase *FindIn(ZVCtrl::CtrlBase *c, const wxString &fullName)
{
    if (c->GetFullName() == fullName)
        return c;
    for (ZVCtrl::CtrlBase *child : c->GetChildren())
        if (ZVCtrl::CtrlBase *f = FindIn(child, fullName))
            return f;
    return nullptr;
}
} // namespace

ZVCtrl::CtrlBase *ScreenHarness::Find(const wxString &fullName) const
{
    // The screen is the part before the first dot; a name without a dot is taken whole and can
    // then match only a screen root itself.
    wxString screen = fullName.BeforeFirst('.');
    ZVCtrl::CtrlBase *root = bw->GetScreen(screen);
    return root ? FindIn(root, fullName) : nullptr;
}

void Pump(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
}

// cond is tested before the clock, so a condition that already holds returns true without pumping;
// the time is checked only between rounds, so the wait can run a little past timeoutMs.
bool PumpUntil(const std::function<bool()> &cond, int timeoutMs)
{
    wxStopWatch sw;
    while (!cond()) {
        if (sw.Time() > timeoutMs)
            return false;
        Pump(1);
        wxMilliSleep(2);
    }
    return true;
}

bool ScreenHarness::ConnectTo(int port, const wxString &user, const wxString &password,
                              const wxString &application, const wxString &encoding)
{
    HostConfig host;
    host.SetHostName("127.0.0.1");
    host.SetPort(port);
    host.SetApplication(application);
    host.SetServerEncoding(encoding);
    config->SetHostConfig(host);
    config->SetUserName(user);
    config->SetPassword(password);
    return bw->Connect(nullptr);
}

} // namespace ZVG
