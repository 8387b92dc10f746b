#pragma once
#include <wx/string.h>

#include "term/controldata.h"

class wxEvtHandler;

namespace ZVTerm {

// What a session needs from the window manager that owns it. Kept free of
// GUI types so the wire code builds and tests without a display; the screen
// window manager implements it.
//
// Every call is made on the GUI thread, from inside Session::ProcessPackets,
// except GetNotifyTarget, which the session reads once when it starts the
// receiver thread.
class SessionOwner {
public:
    virtual ~SessionOwner() = default;

    // A screen definition is cached at path (UTF-8). Build it once per connection.
    virtual bool LoadScreen(const wxString &name, const wxString &path) = 0;
    // Show or hide a screen; false ends the dispatch run.
    virtual bool ShowWindow(const wxString &name, bool show) = 0;
    // A decoded window data packet. The table (and the row tables inside its
    // "void*" lists) is freed by the session after this returns.
    virtual void DeliverData(const wxString &window, ValueTable &values) = 0;
    // Give the keyboard focus to widget of window.
    virtual void SetFocusTo(const wxString &window, const wxString &widget) = 0;

    // Where the receiver thread queues its socket-data notification (see
    // ZV_EVT_SOCKET_DATA below). Null: no notifications.
    virtual wxEvtHandler *GetNotifyTarget() = 0;
};

} // namespace ZVTerm

// The socket-data notification is an event of type wxEVT_USER_FIRST (12000)
// with the id 1. Its class is wxThreadEvent, not wxCommandEvent: the wire
// code links only the wx base library, where wxCommandEvent does not exist,
// and wxThreadEvent is the base library's event for crossing threads.
// Map it in a static event table with
//     ZV_EVT_SOCKET_DATA(BaseWindow::OnSocketData)
// where the handler is  void OnSocketData(wxThreadEvent &event).
#define ZV_EVT_SOCKET_DATA(func) \
    wx__DECLARE_EVT1(wxEVT_USER_FIRST, 1, wxThreadEventHandler(func))
