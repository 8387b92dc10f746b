#pragma once
#include <map>
#include <memory>
#include <vector>

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/string.h>

#include "term/controldata.h"
#include "term/owner.h"

class Configuration;
class wxXmlNode;

namespace ZVTerm {
class Session;
}

namespace ZVCtrl {

class CtrlBase;

// Identifier base of the window manager's commands; the 48 function-key
// commands take ZV_ACCEL_BASE .. ZV_ACCEL_BASE + 47.
enum {
    ZV_ID_BASE = 12000,
    ZV_ACCEL_BASE = ZV_ID_BASE + 100,
    ZV_ACCEL_COUNT = 48,
    ZV_FIRST_SCREEN_ID = 12500,
    // Key codes of F1..F12 in key strings and definitions ("0:342" is F1).
    // The toolkit's own codes differ (WXK_F1); only the accelerator table
    // uses those.
    ZV_KEY_F1 = 342,
    ZV_KEY_F12 = 353
};

// The window manager of one connection: owns the configuration, the session
// and every screen's control tree, and is itself the frame in which screens
// without a window of their own are shown.
//
// Creation (login dialog):
//   BaseWindow *bw = new BaseWindow();      // frame not created yet
//   bw->SetConfiguration(cfg);              // owned from here on
//   bw->SetConfigName(name);                // only when titles show it
//   if (!bw->Connect(parent)) bw->Dispose();
//
// Dispose() is the way to get rid of a window manager that failed to
// connect (or was never connected): it deletes a never-created one at once
// and Destroy()s a created (hidden) frame, which the toolkit deletes on
// idle. Plain `delete bw` is also safe outside any of its own event
// handlers. A running connection ends by closing its frame or by
// CloseConnection(); both disconnect at once and free the rest later, so
// a control may call CloseConnection() from its own event handler.
class BaseWindow : public wxFrame, public ZVTerm::SessionOwner {
public:
    BaseWindow();
    virtual ~BaseWindow();

    // Set-up, in this order.
    void SetConfiguration(Configuration *config);
    void SetConfigName(const wxString &name) { m_configName = name; }
    bool Connect(wxWindow *parent);
    void Dispose();

    Configuration *GetConfiguration() const { return m_config.get(); }
    ZVTerm::Session *GetSession() const { return m_session.get(); }
    const wxString &GetConfigName() const { return m_configName; }

    // Frame creation (once) and the current top window reset to it.
    void EnsureFrame(int id);
    void SetWindowTitle(const wxString &title);

    // SessionOwner.
    bool LoadScreen(const wxString &name, const wxString &path) override;
    bool ShowWindow(const wxString &name, bool show) override;
    void DeliverData(const wxString &window, ZVTerm::ValueTable &values) override;
    void SetFocusTo(const wxString &window, const wxString &widget) override;
    wxEvtHandler *GetNotifyTarget() override { return this; }

    // Screen building (no server needed).
    bool LoadScreenFile(const wxString &path);
    void BuildScreen(wxXmlNode *definition);

    // Services for the controls.
    void StageValue(const wxString &fullName, const ZVTerm::ControlData &data);
    bool SendEvent(const wxString &window, const wxString &widget, const wxString &event);
    bool SendWindowData(const wxString &window);
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsCurrentWindowEnabled() const;
    const wxString &GetCurrentWindowName() const { return m_currentWindowName; }
    void SetPendingIdle(CtrlBase *control) { m_pendingIdle = control; }
    void SetPendingAfterPackets(CtrlBase *control) { m_pendingAfterPackets = control; }
    void SetFocusedControl(CtrlBase *control) { m_focused = control; }
    void FocusNext();
    void FocusPrevious();
    void AddFocusEntry(const wxString &window, const wxPoint &position, CtrlBase *control);
    void RegisterAccelerator(CtrlBase *control, int modifiers, int keyCode);
    void AddToRadioGroup(const wxString &group, CtrlBase *control);
    void ClearRadioGroup(const wxString &group);
    // Ends the connection: disconnects at once, frees the windows and
    // control trees once the current event handler has returned.
    void CloseConnection();
    bool IsClosing() const { return m_closing; }

    // Inspection (tests, tools).
    CtrlBase *GetScreen(const wxString &name) const;
    std::vector<wxString> GetScreenNames() const;
    bool HasOwnWindow(const wxString &name) const;
    wxWindow *GetCurrentTopWindow() const { return m_currentTop; }
    CtrlBase *GetFocusedControl() const { return m_focused; }
    CtrlBase *GetPendingIdle() const { return m_pendingIdle; }
    CtrlBase *GetPendingAfterPackets() const { return m_pendingAfterPackets; }
    int GetNextId() const { return m_nextId; }
    // "%d:%d" of the command's modifier flags and key code; empty if none.
    wxString GetKeyString(int commandId) const;
    // The control registered for key in screen window, or null.
    CtrlBase *GetAccelerator(const wxString &window, const wxString &key) const;
    // The tab order of a screen: controls in traversal order.
    std::vector<CtrlBase *> GetFocusOrder(const wxString &window) const;
    const wxAcceleratorTable *GetAccelTable() const { return m_accelTable.get(); }

    void OnClose(wxCloseEvent &event);
    void OnSocketData(wxCommandEvent &event);
    void OnZoomIn(wxCommandEvent &event);
    void OnZoomOut(wxCommandEvent &event);
    void OnIdle(wxIdleEvent &event);
    void OnMenuCommand(wxCommandEvent &event);

private:
    struct FocusEntry {
        int x;
        int y;
        CtrlBase *control;
    };
    typedef std::vector<FocusEntry> FocusList;
    typedef std::map<wxString, CtrlBase *> AccelMap;

    void FocusStep(bool forward);
    void Rezoom();
    void Shutdown();
    void FreeScreens();

    wxWindow *m_parentWnd = nullptr;
    wxWindow *m_currentTop = nullptr;
    std::map<wxString, CtrlBase *> m_screens;
    std::map<wxString, bool> m_hasOwnWindow;
    std::map<wxString, std::vector<CtrlBase *>> m_radioGroups;
    std::unique_ptr<Configuration> m_config;
    wxString m_configName;
    std::unique_ptr<ZVTerm::Session> m_session;
    bool m_firstShow = true;
    int m_nextId = ZV_FIRST_SCREEN_ID;
    CtrlBase *m_pendingIdle = nullptr;
    CtrlBase *m_pendingAfterPackets = nullptr;
    std::map<wxString, FocusList> m_focusLists;
    CtrlBase *m_focused = nullptr;
    wxString m_currentWindowName;
    AccelMap m_pendingAccels;
    std::map<wxString, AccelMap> m_accelMaps;
    std::map<int, wxString> m_accelKeys;
    std::unique_ptr<wxAcceleratorTable> m_accelTable;
    bool m_busy = false;
    bool m_closing = false;
    bool m_shutDown = false;
    bool m_frameCreated = false;
    bool m_destroyScheduled = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace ZVCtrl
