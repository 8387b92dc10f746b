#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include <wx/string.h>

#include "support/temphome.h"

class Configuration;
namespace ZVCtrl {
class BaseWindow;
class CtrlBase;
} // namespace ZVCtrl

namespace ZVG {

// Definition text of one widget element: class, name, properties, then the
// nested elements / other child elements given as raw XML.
std::string WidgetXml(const std::string &cls, const std::string &name,
                      std::initializer_list<std::pair<std::string, std::string>> props = {},
                      const std::string &inner = std::string());
// An accelerator element.
std::string AccelXml(const std::string &key, const std::string &modifiers = std::string());

// A window manager with its own configuration and no server, that builds
// screens from definition text through its real file loader.
class ScreenHarness {
public:
    explicit ScreenHarness(int zoom = 100);
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness &) = delete;
    ScreenHarness &operator=(const ScreenHarness &) = delete;

    // Writes <interface>widgetXml</interface> to a file and loads it;
    // returns the root of the screen built (null when none was).
    ZVCtrl::CtrlBase *Load(const std::string &widgetXml);
    // Loads a whole document as given.
    bool LoadDocument(const std::string &document);
    // The control of that full name in any screen, or null.
    ZVCtrl::CtrlBase *Find(const wxString &fullName) const;
    std::string WriteFile(const std::string &name, const std::string &bytes);
    // Points the configuration at a server on 127.0.0.1 and logs in.
    bool ConnectTo(int port, const wxString &user, const wxString &password,
                   const wxString &application, const wxString &encoding = "UTF-8");

    ZVCtrl::BaseWindow *bw = nullptr;
    Configuration *config = nullptr; // owned by bw

private:
    TempHome m_home;
    int m_files = 0;
};

// Runs the event loop until idle a few times.
void Pump(int rounds = 3);

// Pumps until cond holds or about timeoutMs have passed; true when it held.
bool PumpUntil(const std::function<bool()> &cond, int timeoutMs);

} // namespace ZVG
