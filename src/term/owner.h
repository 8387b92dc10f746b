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
// with the id 1. In a program with the GUI library it is a wxCommandEvent,
// so EVT_COMMAND(1, wxEVT_USER_FIRST, Class::OnSocketData) with a
// wxCommandEvent& handler maps it. The wire code links only the base
// library, where wxCommandEvent does not exist: display-free programs get a
// wxThreadEvent instead. A handler taking wxEvent& takes either:
//     ZV_EVT_SOCKET_DATA(Class::OnSocketData)   void OnSocketData(wxEvent &);
#define ZV_EVT_SOCKET_DATA(func) \
    wx__DECLARE_EVT1(wxEVT_USER_FIRST, 1, wxEventHandler(func))
