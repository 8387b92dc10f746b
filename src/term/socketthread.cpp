#include "term/socketthread.h"

#include <poll.h>

#include <wx/event.h>

#include "app/trace.h"

namespace ZVTerm {

namespace {

// A command event where the program has the GUI library (found by class
// name: this code links only the base library), else the base library's
// event for threads.
wxEvent *NewNotification()
{
    wxObject *object = wxCreateDynamicObject("wxCommandEvent");
    wxEvent *event = wxDynamicCast(object, wxEvent);
    if (!event) {
        delete object;
        event = new wxThreadEvent;
    }
    event->SetEventType(wxEVT_USER_FIRST);
    event->SetId(1);
    return event;
}

} // namespace

// Constructed on the GUI thread, which also makes the notification; from
// then on only the thread touches it.
SocketThread::SocketThread(int descriptor)
    : wxThread(wxTHREAD_DETACHED), m_fd(descriptor), m_notification(NewNotification())
{
}

SocketThread::~SocketThread() = default;

bool SocketThread::StopRequested()
{
    return TestDestroy() || (m_control && m_control->stop.load());
}

// Takes the lock, but keeps listening for a stop request while the GUI
// thread holds it, so a Disconnect made from inside a dispatch run cannot
// deadlock against this thread.
bool SocketThread::EnterLock()
{
    while (m_lock && !m_lock->TryEnter()) {
        if (StopRequested())
            return false;
        wxMilliSleep(1);
    }
    return true;
}

wxThread::ExitCode SocketThread::Entry()
{
    ZV_TRACE("entering thread ...");
    while (!StopRequested()) {
        if (!EnterLock())
            break;
        bool ready = m_control && m_control->buffered.load();
        if (!ready) {
            pollfd p{m_fd, POLLIN, 0};
            ready = poll(&p, 1, kWaitMs) > 0;
        }
        if (ready) {
            ZV_TRACE("select!");
            if (m_window) {
                // Queued as a copy; the GUI thread's loop is woken.
                m_window->AddPendingEvent(*m_notification);
            }
        }
        if (m_lock)
            m_lock->Leave();
        if (m_control)
            m_control->wake.WaitTimeout(kWaitMs);
        else
            Sleep(kWaitMs);
    }
    ZV_TRACE("thread is terminated.");
    // Last use of anything shared: after this the session may close the
    // socket and the window may be destroyed.
    if (m_control)
        m_control->exited.Post();
    return 0;
}

} // namespace ZVTerm
