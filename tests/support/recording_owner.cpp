#include "support/recording_owner.h"

#include <wx/app.h>

namespace ZVTest {

wxBEGIN_EVENT_TABLE(RecordingOwner::Target, wxEvtHandler)
    ZV_EVT_SOCKET_DATA(RecordingOwner::Target::OnSocketData)
wxEND_EVENT_TABLE()

RecordingOwner::RecordingOwner() : m_target(this) {}

RecordingOwner::~RecordingOwner()
{
    // Events still queued would otherwise be handled by nobody.
    m_target.DeletePendingEvents();
}

bool RecordingOwner::LoadScreen(const wxString &name, const wxString &path)
{
    calls.push_back(std::string("load ") + name.utf8_str().data() + " " + path.utf8_str().data());
    return true;
}

bool RecordingOwner::ShowWindow(const wxString &name, bool show)
{
    calls.push_back(std::string(show ? "show " : "hide ") + name.utf8_str().data());
    return showResult;
}

void RecordingOwner::DeliverData(const wxString &window, ZVTerm::ValueTable &values)
{
    std::string line = std::string("data ") + window.utf8_str().data();
    for (const auto &entry : values)
        line += std::string(" ") + entry.first.utf8_str().data();
    calls.push_back(line);
}

void RecordingOwner::SetFocusTo(const wxString &window, const wxString &widget)
{
    calls.push_back(std::string("focus ") + window.utf8_str().data() + "." +
                    widget.utf8_str().data());
}

int RecordingOwner::ProcessNotifications()
{
    int before = m_notified;
    // Through the application, as its event loop would: it calls the
    // handler only while the handler has events. (wxEvtHandler's own
    // ProcessPendingEvents on an empty queue fails a check and returns with
    // the queue's lock still held, which blocks the next queuing thread.)
    // (wxAppConsole, not wxTheApp: this code links without the GUI library.)
    if (wxAppConsole *app = wxAppConsole::GetInstance())
        app->ProcessPendingEvents();
    return m_notified - before;
}

void RecordingOwner::Target::OnSocketData(wxEvent &)
{
    ++m_owner->m_notified;
    if (m_owner->onNotify)
        m_owner->onNotify();
}

} // namespace ZVTest
