#pragma once
// A screen built by a real window manager from a definition written by the
// test, optionally logged in to a scripted peer first:
//
//     ZVLive::Screen s;
//     s.Connect(peer.Port());            // optional
//     s.Build(Widget("GtkWindow", "win1", {}, {...}));
//     s.Deliver("win1", ZVLive::Values().Str("win1.fixed1.label1.value", "hi"));
//     wxWindow *w = s.Find("label1");
#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/variant.h>

#include "app/resources.h"
#include "ctrl/ctrlbase.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"
#include "support/screendef.h"
#include "support/temphome.h"

namespace ZVLive {

using ZVTest::Widget;

inline void Pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// Pumps the event loop until cond holds or the rounds run out.
inline bool PumpUntil(const std::function<bool()> &cond, int rounds = 400)
{
    for (int i = 0; i < rounds && !cond(); ++i) {
        Pump(1);
        wxMilliSleep(5);
    }
    return cond();
}

// A received value table, built fluently.
class Values {
public:
    Values &Set(const wxString &key, const wxVariant &v)
    {
        ZVTerm::ControlData d;
        d.SetValue(v);
        d.SetIsSet(true);
        m_table[key] = d;
        return *this;
    }
    Values &Str(const wxString &key, const wxString &text) { return Set(key, wxVariant(text)); }
    Values &Long(const wxString &key, long n) { return Set(key, wxVariant(n)); }
    Values &Bool(const wxString &key, bool b) { return Set(key, wxVariant(b)); }
    ZVTerm::ValueTable &Table() { return m_table; }

private:
    ZVTerm::ValueTable m_table;
};

class Screen {
public:
    Screen() = default;
    ~Screen()
    {
        if (manager)
            manager->Dispose();
        Pump();
    }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    // The window manager and its configuration (installed styles, zoom),
    // made once.
    void Prepare(int zoom = 100)
    {
        if (manager)
            return;
        config = new Configuration;
        wxFileName styles;
        GetResourceFile(styles, "styles.xml");
        config->LoadStyles(styles.GetFullPath());
        config->SetZoom(zoom);
        manager = new ZVCtrl::BaseWindow();
        manager->SetConfiguration(config);
    }

    // Logs in to 127.0.0.1:port as u/p for application "app", UTF-8.
    bool Connect(int port, int zoom = 100)
    {
        Prepare(zoom);
        HostConfig host;
        host.SetConfigName("test");
        host.SetHostName("127.0.0.1");
        host.SetPort(port);
        host.SetApplication("app");
        host.SetServerEncoding("UTF-8");
        config->SetHostConfig(host);
        config->SetUserName("u");
        config->SetPassword("p");
        return manager->Connect(nullptr);
    }

    // Builds and shows the screen.
    void Build(const Widget &root, int zoom = 100)
    {
        Prepare(zoom);
        const std::string path = home.Path() + "/" + root.name + ".xml";
        WriteFileBytes(path, ZVTest::ScreenDef(root));
        manager->LoadScreenFile(wxString::FromUTF8(path.c_str()));
        manager->ShowWindow(wxString::FromUTF8(root.name.c_str()), true);
        Pump();
    }

    void Deliver(const wxString &window, Values &values)
    {
        manager->DeliverData(window, values.Table());
        Pump();
    }
    void Deliver(const wxString &window, Values &&values) { Deliver(window, values); }

    // The toolkit window of that name inside the connection's windows.
    wxWindow *Find(const wxString &name) const
    {
        return wxWindow::FindWindowByName(name, manager);
    }

    // The control of that full name (window1.fixed1.button1), or null.
    ZVCtrl::CtrlBase *Ctrl(const wxString &fullName) const
    {
        ZVCtrl::CtrlBase *c = manager->GetScreen(fullName.BeforeFirst('.'));
        return c ? Search(c, fullName) : nullptr;
    }

    TempHome home;
    ZVCtrl::BaseWindow *manager = nullptr;
    Configuration *config = nullptr; // owned by the manager

private:
    static ZVCtrl::CtrlBase *Search(ZVCtrl::CtrlBase *c, const wxString &fullName)
    {
        if (c->GetFullName() == fullName)
            return c;
        for (ZVCtrl::CtrlBase *child : c->GetChildren())
            if (ZVCtrl::CtrlBase *r = Search(child, fullName))
                return r;
        return nullptr;
    }
};

} // namespace ZVLive
