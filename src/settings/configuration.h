/*
 * Declares the settings of one connection: the zoom and the scaling of definition coordinates, the
 * named styles, the host record and the login fields, with plain getters and setters around them.
 */
#pragma once
#include <climits>
#include <map>
#include <memory>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "settings/controlstyle.h"
#include "settings/hostconfig.h"

// The settings of one connection.
class Configuration {
public:
    Configuration();
    virtual ~Configuration();
    // Copying is disabled; GetStyle hands out pointers into this object's style map and default
    // style.
    Configuration(const Configuration &) = delete;
    Configuration &operator=(const Configuration &) = delete;

    bool LoadGlobals();
    bool SaveGlobals();
    bool LoadStyles(const wxString &path);
    // Never null; the configuration keeps ownership.
    ZVCtrl::ControlStyle *GetStyle(const wxString &name);

    int GetZoom() const { return zoom; }
    void SetZoom(int percent);
    // v * zoom / 100, truncated toward zero; computed wide and kept within
    // int so that absurd coordinates from a screen definition cannot overflow.
    int Scale(int v) const
    {
        // With zoom 150, Scale(1000) gives 1500 and Scale(-7) gives -10, since -10.5 truncates
        // toward zero.
        long long r = static_cast<long long>(v) * zoom / 100;
        return r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<int>(r);
    }
    wxPoint Scale(const wxPoint &p) const { return wxPoint(Scale(p.x), Scale(p.y)); }
    wxSize Scale(const wxSize &s) const { return wxSize(Scale(s.x), Scale(s.y)); }

    // These read through to the host record; SetHostConfig replaces the whole record with a copy.
    const wxString &GetHostName() const { return host.GetHostName(); }
    int GetPort() const { return host.GetPort(); }
    const wxString &GetApplication() const { return host.GetApplication(); }
    const wxString &GetServerEncoding() const { return host.GetServerEncoding(); }
    void SetHostConfig(const HostConfig &h) { host = h; }
    const HostConfig &GetHostConfig() const { return host; }

    const wxString &GetUserName() const { return username; }
    void SetUserName(const wxString &v) { username = v; }
    const wxString &GetPassword() const { return password; }
    void SetPassword(const wxString &v) { password = v; }
    bool GetRememberLoginInfo() const { return rememberLoginInfo; }
    void SetRememberLoginInfo(bool v) { rememberLoginInfo = v; }
    bool GetShowHost() const { return showHost; }
    void SetShowHost(bool v) { showHost = v; }

private:
    // Owns the styles loaded by LoadStyles, keyed by the style name given in the file.
    std::map<wxString, std::unique_ptr<ZVCtrl::ControlStyle>> styles;
    ZVCtrl::ControlStyle defaultStyle;
    HostConfig host;
    // Percent; LoadGlobals keeps it within 60..200, while SetZoom takes any value.
    int zoom = 100;
    wxString username;
    wxString password;
    bool rememberLoginInfo = false;
    bool showHost = true;
};
