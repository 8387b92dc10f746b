#pragma once
// The demo application server: listens on 127.0.0.1, runs one thread per
// client, and writes one readable log line per packet received and sent.
//
// In-process use (tests):
//
//     ZVDemo::ServerOptions o;
//     o.dataDir = ...;                  // holds screens/, invoice/, help/
//     o.accounts.Add({"demo", "demo", "demo"});
//     ZVDemo::DemoServer server;
//     ASSERT_TRUE(server.Start(o, error)); // port 0: an ephemeral port
//     ... connect to server.Port() ...
//     server.WaitForLog("<- event", 5000);
//     server.Stop();
//
// Log lines ("#<client> <direction> ..."; <- received, -> sent, -- about
// the connection), texts quoted and escaped so that one packet is one line:
//
//     #1 -- connected from 127.0.0.1:41234
//     #1 <- login version="symbolic:blob:expand" user="demo" password=(not shown) application="demo"
//     #1 -> login accepted (0x80)
//     #1 -> screen "menu" size=4900 mtime=1797324407
//     #1 <- download request "menu"          or  #1 <- screen "menu" is current (0x83)
//     #1 -> download "menu" 4900 bytes
//     #1 -> end of screen list (0x00)
//     #1 <- screen list done (0x04 0)
//     #1 -> window "custlist" show (1)
//     #1 -> data "custlist" fixed1.search.value=text22:"" fixed1.scroll1.clist1.count=int:10 ...
//     #1 -> focus "custlist" "search"
//     #1 <- event "custlist" "search" "ACTIVATE"
//     #1 <- upload "custlist" custlist.fixed1.search.value=text23:"..." custlist.x.select[0]=bool:true
//     #1 -- dropped: timeout (no data upload after an event)
//     #1 -- closed by the client
//     #1 -- disconnected
//
// Value forms: int:N, bool:true|false, decimal(FLEN,SLEN):"DIGITS",
// textNN:"...", binaryNN:N bytes, [..] arrays, {name=..} records.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo_app.h"
#include "demo_store.h"

namespace ZVDemo {

struct ServerOptions {
    int port = 8000;                  // 0 picks a free port
    std::string dataDir;              // screens/, invoice/, help/
    AccountList accounts;
    int readTimeoutMs = 10000;        // for the rest of a packet, and for answers
    int idleTimeoutMs = 3600 * 1000;  // between two packets of a logged-in client
    int maxClients = 32;
    std::function<void(const std::string &)> logSink; // also called per line
};

class DemoServer {
public:
    DemoServer() = default;
    ~DemoServer();
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    bool Start(const ServerOptions &options, std::string &error);
    // Closes the listening socket and every client, and joins the threads.
    void Stop();
    int Port() const { return m_port; }
    const ScreenStore &Screens() const { return m_screens; }
    Database &Data() { return m_db; }

    // The packet log so far, and a wait for a line that contains text
    // (searching from line index from on); returns the line's index or -1.
    std::vector<std::string> Log() const;
    int WaitForLog(const std::string &text, int timeoutMs, size_t from = 0) const;
    // Waits until no client thread is running.
    bool WaitIdle(int timeoutMs) const;

    void WriteLog(const std::string &line);

private:
    struct Client {
        int id = 0;
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void AcceptLoop();
    void RunClient(Client *c);
    void Reap(bool all);

    ServerOptions m_options;
    ScreenStore m_screens;
    Database m_db;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;

    mutable std::mutex m_clientsMutex;
    std::list<std::unique_ptr<Client>> m_clients;
    int m_nextId = 1;

    mutable std::mutex m_logMutex;
    mutable std::condition_variable m_logCond;
    std::vector<std::string> m_log;
};

} // namespace ZVDemo
