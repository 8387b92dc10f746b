#pragma once
// A display-free session owner for tests: records every call the session
// makes on it, in order, as short lines such as
//     "show win1", "hide win1", "focus win1.entry1", "load win1 <path>",
//     "data win1 key1 key2"
// ShowWindow answers showResult. The notify target is a plain wxEvtHandler
// whose queued events the test runs with ProcessNotifications() on its main
// thread (standing in for the GUI thread); NotifyCount() counts the socket-data notifications (type 12000,
// id 1, see ZV_EVT_SOCKET_DATA) handled that way. Override any method for more.
#include <functional>
#include <string>
#include <vector>

#include <wx/event.h>

#include "term/owner.h"

namespace ZVTest {

class RecordingOwner : public ZVTerm::SessionOwner {
public:
    RecordingOwner();
    ~RecordingOwner() override;

    bool LoadScreen(const wxString &name, const wxString &path) override;
    bool ShowWindow(const wxString &name, bool show) override;
    void DeliverData(const wxString &window, ZVTerm::ValueTable &values) override;
    void SetFocusTo(const wxString &window, const wxString &widget) override;
    wxEvtHandler *GetNotifyTarget() override { return &m_target; }

    // What ShowWindow returns.
    bool showResult = true;
    // The calls so far, one line each.
    std::vector<std::string> calls;

    // Runs the queued notifications on the calling thread; returns how many
    // socket-data notifications that handled.
    int ProcessNotifications();
    int NotifyCount() const { return m_notified; }
    // Called for each notification (e.g. to run Session::ProcessPackets).
    std::function<void()> onNotify;

private:
    class Target : public wxEvtHandler {
    public:
        explicit Target(RecordingOwner *owner) : m_owner(owner) {}
        void OnSocketData(wxEvent &event);

    private:
        RecordingOwner *m_owner;
        wxDECLARE_EVENT_TABLE();
    };

    Target m_target;
    int m_notified = 0;
};

} // namespace ZVTest
