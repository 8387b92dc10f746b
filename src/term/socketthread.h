#pragma once
#include <atomic>
#include <memory>

#include <wx/thread.h>

class wxEvent;
class wxEvtHandler;

namespace ZVTerm {

// Shared between a receiver thread and the session that stops it. Held by
// both through a shared pointer, so neither side ever touches memory the
// other has freed: the thread deletes itself when it ends, the session may
// go away first.
struct ReceiverControl {
    std::atomic<bool> stop{false};
    wxSemaphore wake;   // posted on stop: cuts the pause between waits short
    wxSemaphore exited; // posted by the thread as the last thing it does
    // The session holds received bytes that no dispatch run has handled yet
    // (a run may end early by design). Its poll cannot see them, so the
    // thread notifies for them as for a readable socket. Set by the session
    // under the critical region.
    std::atomic<bool> buffered{false};
};

// Waits for the session's socket to become readable (or for the session to
// report received bytes it has not handled yet) and queues a
// notification (type 12000 = wxEVT_USER_FIRST, id 1; see the end of
// term/owner.h for its class) to the
// window to notify; the GUI thread then reads the socket. It never reads or
// writes the socket itself. Detached: it deletes itself when it ends.
class SocketThread : public wxThread {
public:
    explicit SocketThread(int descriptor);
    ~SocketThread() override;

    void SetWindow(wxEvtHandler *window) { m_window = window; }
    void SetLock(wxCriticalSection *lock) { m_lock = lock; }
    void SetControl(std::shared_ptr<ReceiverControl> control) { m_control = std::move(control); }

    // Pause between two readiness waits, and the longest readiness wait.
    static const int kWaitMs = 100;

protected:
    ExitCode Entry() override;

private:
    bool StopRequested();
    bool EnterLock();

    int m_fd;
    std::unique_ptr<wxEvent> m_notification; // queued as copies
    wxEvtHandler *m_window = nullptr;
    wxCriticalSection *m_lock = nullptr;
    std::shared_ptr<ReceiverControl> m_control;
};

} // namespace ZVTerm
