// The zorvane-demo-server program itself: options, the packet log on
// standard output, and a clean stop on SIGTERM.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "raw_client.h"

using namespace DemoTest;

namespace {

// The server as a child process; its standard output and error are read
// line by line.
class ServerProcess {
public:
    // Forks and execs the server with both of the child's output streams joined onto one pipe, so
    // WaitLine sees error messages and the log alike. If pipe fails, m_pid and m_fd stay -1; if
    // exec fails, the child exits with 127.
    explicit ServerProcess(std::vector<std::string> args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            close(out[1]);
            // execv needs mutable char pointers, which is why bin is copied and args is taken by
            // value.
            std::vector<char *> argv;
            std::string bin = ZV_DEMO_SERVER_BIN;
            argv.push_back(&bin[0]);
            for (auto &a : args)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        // Closing the parent's write end lets read return 0 once the child has closed its end,
        // which WaitLine treats as the end of output.
        close(out[1]);
        m_fd = out[0];
    }
    ~ServerProcess()
    {
        // A child not already reaped by Stop is killed and waited for, so no running server or
        // zombie outlives the test.
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            close(m_fd);
    }

    // Waits for an output line containing text; returns it, or "".
    std::string WaitLine(const std::string &text, int timeoutMs = 5000)
    {
        // Only idle 100 ms polls add to waited. The timeout therefore counts time without new
        // output, and a server that keeps writing other lines extends it.
        for (int waited = 0; waited <= timeoutMs;) {
            size_t nl;
            // Every complete line consumed is kept in m_lines, including lines before the match. A
            // partial line stays in m_buffer for the next call, so later calls only see output
            // after the previous match.
            while ((nl = m_buffer.find('\n')) != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                m_lines.push_back(line);
                if (line.find(text) != std::string::npos)
                    return line;
            }
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[4096];
                ssize_t n = read(m_fd, buf, sizeof buf);
                // End of file or a read error ends the wait without a match.
                if (n <= 0)
                    return "";
                m_buffer.append(buf, size_t(n));
            } else {
                waited += 100;
            }
        }
        return "";
    }
    // Exit status after the signal (or after it ended on its own).
    int Stop(int sig)
    {
        // A zero signal sends nothing and only waits, for a server expected to exit on its own.
        if (sig)
            kill(m_pid, sig);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        // A death by signal maps to 128 plus the signal number, as shells report it; for example,
        // SIGKILL gives 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::vector<std::string> &Lines() const { return m_lines; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_reaped = false;
    std::string m_buffer;
    std::vector<std::string> m_lines;
};

int PortOf(const std::string &listening)
{
    size_t colon = listening.rfind(':');
    return colon == std::string::npos ? 0 : atoi(listening.c_str() + colon + 1);
}

} // namespace

TEST(DemoProgram, LogsEachPacketAndStopsOnTerm)
{
    // Port 0 lets the server pick a free port, which it reports in its listening line.
    ServerProcess p({"--port", "0", "--log", "--data-dir", ZV_DEMO_DATA, "--account", "ann:s3cret:sales"});
    std::string listening = p.WaitLine("listening on 127.0.0.1:");
    ASSERT_FALSE(listening.empty());
    int port = PortOf(listening);
    ASSERT_GT(port, 0);
    {
        // --account without --accounts: the default account file is not read.
        RawClient refused(port);
        refused.Send(Login("demo", "demo", "demo"));
        EXPECT_EQ(refused.Byte(), 0xF3);
    }
    {
        RawClient c(port);
        c.Send(Login("ann", "s3cret", "sales"));
        EXPECT_EQ(c.Byte(), 0x80);
    }
    // Each WaitLine resumes after the previous match, so these four lines must appear in this
    // order.
    EXPECT_NE(p.WaitLine("<- login version=\"symbolic:blob:expand\" user=\"ann\""), "");
    EXPECT_NE(p.WaitLine("-> login accepted (0x80)"), "");
    EXPECT_NE(p.WaitLine("-> screen \"menu\" size="), "");
    EXPECT_NE(p.WaitLine("closed by the client"), "");
    EXPECT_EQ(p.Stop(SIGTERM), 0);
    // Every line of the combined output, log and errors alike, is checked for the account's
    // password.
    for (const auto &line : p.Lines())
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST(DemoProgram, WithoutLogReportsOnlyConnections)
{
    ServerProcess p({"--port", "0", "--data-dir", ZV_DEMO_DATA});
    int port = PortOf(p.WaitLine("listening on"));
    ASSERT_GT(port, 0);
    {
        RawClient c(port);
        ASSERT_TRUE(LoginAndSettle(c)) << "the account file of the data directory is read";
    }
    EXPECT_NE(p.WaitLine("disconnected"), "");
    EXPECT_EQ(p.Stop(SIGINT), 0);
    // Without --log, no line may show an outgoing packet.
    for (const auto &line : p.Lines())
        EXPECT_EQ(line.find(" -> "), std::string::npos) << line;
}

TEST(DemoProgram, RejectsBadOptions)
{
    // Each case names a message expected on the combined output and an exit status. Usage errors
    // exit with 2 and unreadable files with 1.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {
        {{"--port", "70000"}, 2, "--port: not a number from 0 to 65535"},
        {{"--port"}, 2, "--port needs a value"},
        {{"--account", "nopassword"}, 2, "user:password:application"},
        {{"--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"--data-dir", ZV_DEMO_DATA, "--accounts", "/nonexistent/accounts.conf"}, 1, "cannot read the account file"},
        {{"--data-dir", "/nonexistent", "--account", "a:b:c"}, 1, "cannot read the screen directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        ServerProcess p(c.args);
        EXPECT_NE(p.WaitLine(c.says), "");
        // Stop(0) only waits, since each bad start must end by itself.
        EXPECT_EQ(p.Stop(0), c.status);
    }
}
