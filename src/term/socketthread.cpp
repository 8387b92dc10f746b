#include "term/socketthread.h"

#include <poll.h>

#include <wx/event.h>

#include "app/trace.h"

namespace ZVTerm {

SocketThread::SocketThread(int descriptor)
    : wxThread(wxTHREAD_DETACHED), m_fd(descriptor)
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
    while (!m_lock->TryEnter()) {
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
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, kWaitMs) > 0) {
            ZV_TRACE("select!");
            if (m_window) {
                // Queued as a copy; the GUI thread's loop is woken.
                wxThreadEvent notification(wxEVT_USER_FIRST, 1);
                m_window->AddPendingEvent(notification);
            }
        }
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
