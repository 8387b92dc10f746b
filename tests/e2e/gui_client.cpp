// The real client binary, driven through the X server the way a person
// drives it (xdotool: keyboard focus, typing, mouse clicks), against a
// scripted server and against the demo server.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/utils.h>

#include "settings/datadir.h"
#include "settings/passwordstore.h"
#include "support/screendef.h"
#include "support/scripted_peer.h"
#include "support/temphome.h"

using ZVTest::ScriptedPeer;
using ZVTest::Widget;
using ZVTest::Wire;

namespace {

std::string Sh(const std::string &cmd)
{
    std::string out = RunCapture(cmd);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Polls cond every 100 ms, at most rounds times.
bool WaitFor(const std::function<bool()> &cond, int rounds = 150)
{
    for (int i = 0; i < rounds; ++i) {
        if (cond())
            return true;
        wxMilliSleep(100);
    }
    return cond();
}

// The first visible top-level window whose title matches the regex, or "".
std::string FindWindow(const std::string &regex)
{
    return Sh("xdotool search --onlyvisible --name '" + regex + "' 2>/dev/null | head -1");
}

std::string WaitWindow(const std::string &regex)
{
    std::string id;
    WaitFor([&] { return !(id = FindWindow(regex)).empty(); });
    return id;
}

// Keyboard focus to the window (there is no window manager), then the keys.
void Keys(const std::string &window, const std::string &keys)
{
    Sh("xdotool windowfocus --sync " + window + " key --delay 30 " + keys);
}

void Type(const std::string &window, const std::string &text)
{
    Sh("xdotool windowfocus --sync " + window + " type --delay 30 '" + text + "'");
}

void ClickAt(const std::string &window, int x, int y)
{
    Sh("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
       std::to_string(y) + " click 1");
}

// A program started by the test, its output (stdout and stderr) in a file;
// ended by its process id when the object goes.
class Process {
public:
    Process(const std::string &logPath, std::vector<std::string> argv) : m_log(logPath)
    {
        m_pid = fork();
        if (m_pid == 0) {
            int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
            std::vector<char *> args;
            for (std::string &a : argv)
                args.push_back(&a[0]);
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Process()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::string Log() const { return ReadFileBytes(m_log); }
    bool Logged(const std::string &line) const { return Log().find(line) != std::string::npos; }
    bool WaitLogged(const std::string &line) const
    {
        return WaitFor([&] { return Logged(line); });
    }

private:
    std::string m_log;
    pid_t m_pid = -1;
};

// The client binary with debug traces on.
class Client : public Process {
public:
    explicit Client(const std::string &logPath) : Process(logPath, {ZV_CLIENT_BIN, "--debug"}) {}
};

// An X server of the test's own (Xvfb), made the $DISPLAY of every program
// the test starts, so that keys and clicks cannot reach or come from the
// windows of other tests running at the same time.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd p = {fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        const char *old = getenv("DISPLAY");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        m_ok = true;
    }
    ~PrivateDisplay()
    {
        if (m_ok) {
            if (m_hadOld)
                setenv("DISPLAY", m_old.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Ok() const { return m_ok; }

private:
    pid_t m_pid = -1;
    bool m_ok = false;
    bool m_hadOld = false;
    std::string m_old;
};

std::string DataPath(const char *file)
{
    return std::string(GetDataDir(true).utf8_str()) + file;
}

struct Host {
    std::string name;
    int port;
    std::string application;
    std::string encoding;
};

void WriteHosts(const std::vector<Host> &hosts)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<hosts>\n";
    for (const Host &h : hosts)
        xml += "  <host configname=\"" + h.name + "\">\n    <hostname>127.0.0.1</hostname>\n" +
               "    <port>" + std::to_string(h.port) + "</port>\n    <application>" +
               h.application + "</application>\n    <serverencoding>" + h.encoding +
               "</serverencoding>\n  </host>\n";
    WriteFileBytes(DataPath("hosts.xml"), xml + "</hosts>\n");
}

// The screen the scripted server announces first.
const char *const kOk = "ok";
const int kOkX = 40, kOkY = 30, kQuitX = 40, kQuitY = 90, kW = 100, kH = 34;

std::string ButtonsScreen()
{
    auto geometry = [](int x, int y, const char *label) {
        return Widget::Props{{"x", std::to_string(x)}, {"y", std::to_string(y)},
                             {"width", std::to_string(kW)}, {"height", std::to_string(kH)},
                             {"label", label}};
    };
    Widget ok("GtkButton", kOk, geometry(kOkX, kOkY, "OK (F2)"));
    ok.Accel("GDK_F2");
    Widget quit("GtkButton", "quit", geometry(kQuitX, kQuitY, "Quit"));
    quit.Quit();
    return ZVTest::ScreenDef(Widget(
        "GtkWindow", "win1", {{"title", "Buttons"}, {"width", "320"}, {"height", "200"}},
        {Widget("GtkFixed", "fixed1", {{"x", "0"}, {"y", "0"}, {"width", "320"}, {"height", "200"}},
                {ok, quit, Widget("GtkLabel", "msg", geometry(40, 150, "-"))})}));
}

std::string Event(const char *widget)
{
    return Wire().Byte(0x05).Str("win1").Str(widget).Str("CLICKED");
}

std::string EmptyUpload()
{
    return Wire().Byte(0x08).Str("win1").Byte(0x81).Byte(0x81);
}

// Show win1, set the label, give the OK button the focus.
std::string Answer(const std::string &text)
{
    return Wire()
        .Byte(0x08).Str("win1").Int(1)
        .Byte(0x06).Byte(0x82).Int(1).Str("fixed1")
        .Byte(0x82).Int(1).Str("msg")
        .Byte(0x82).Int(1).Str("value").Byte(0x23).Str(wxString::FromUTF8(text.c_str()))
        .Byte(0x09).Str("win1").Str(kOk);
}

// Login accepted, then the screen list with win1, its download, and the
// first answer.
void ScriptLoginAndFirstScreen(ScriptedPeer &peer, const std::string &user,
                               const std::string &password)
{
    const std::string def = ButtonsScreen();
    peer.Expect(ZVTest::LoginRequest(user, password, "app"), "login request")
        .Send(Wire().Byte(0x80))
        .Send(Wire().Byte(0x02).Str("win1").Int((int)def.size()).Int((int)time(nullptr)).Int(0))
        .Expect(Wire().Byte(0x03).Str("win1"), "download request")
        .Send(Wire().Byte(0x07).Int((int)def.size()).Raw(def))
        .Send(Wire().Byte(0x00))
        .Expect(Wire().Byte(0x04).Int(0), "end of the screen list")
        .Send(Answer("welcome"));
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests run side by side on one keyring: each keeps to its own items.
        wxSetEnv("ZORVANE_WX_KEYRING_SERVICE",
                 wxString::Format("zorvane-wx-e2e-%ld", (long)getpid()));
        PasswordStore::RemoveAll();
        ASSERT_TRUE(display.Ok()) << "cannot start Xvfb";
    }
    void TearDown() override { PasswordStore::RemoveAll(); }

    // Waits for the login dialog, picks the host at index, types the user
    // name and password and, when asked, ticks "remember"; then Return.
    std::string LogIn(int hostIndex, const std::string &user, const std::string &password,
                      bool remember = false)
    {
        const std::string dlg = WaitWindow("^zorvane/wx: login$");
        EXPECT_FALSE(dlg.empty()) << "no login dialog";
        if (dlg.empty())
            return dlg;
        // The user name field has the focus; the host choice is before it.
        if (hostIndex > 0) {
            Keys(dlg, "shift+Tab");
            for (int i = 0; i < hostIndex; ++i)
                Keys(dlg, "Down");
            Keys(dlg, "Tab");
        }
        Type(dlg, user);
        Keys(dlg, "Tab");
        Type(dlg, password);
        if (remember)
            Keys(dlg, "Tab space shift+Tab");
        Keys(dlg, "Return");
        return dlg;
    }

    TempHome home;
    PrivateDisplay display;
};

TEST_F(EndToEnd, LoginFirstScreenButtonsLabelsAndQuitAgainstScriptedServer)
{
    ScriptedPeer peer(std::chrono::milliseconds(20000));
    WriteHosts({{"nowhere", ZVTest::UnusedPort(), "app", "UTF-8"},
                {"office", peer.Port(), "app", "UTF-8"}});
    ScriptLoginAndFirstScreen(peer, "u", "p");

    Client client(home.Path() + "/client.log");
    const std::string dlg = LogIn(1, "u", "p");
    ASSERT_TRUE(peer.Done(std::chrono::milliseconds(30000))) << client.Log();

    // The first screen, titled with the configuration name.
    const std::string win = WaitWindow("^\\[office\\]  Buttons$");
    ASSERT_FALSE(win.empty()) << client.Log();
    EXPECT_TRUE(WaitFor([&] { return FindWindow("^zorvane/wx: login$").empty(); }))
        << "the login dialog closes after connecting";
    ASSERT_TRUE(client.WaitLogged("SetLabelData: msg, label = 'welcome'")) << client.Log();

    struct Press {
        const char *what;
        std::function<void()> act;
    };
    const Press presses[] = {
        {"mouse click", [&] { ClickAt(win, kOkX + kW / 2, kOkY + kH / 2); }},
        {"Return", [&] { Keys(win, "Return"); }},
        {"keypad Enter", [&] { Keys(win, "KP_Enter"); }},
        {"function key", [&] { Keys(win, "F2"); }},
    };
    int n = 0;
    for (const Press &p : presses) {
        SCOPED_TRACE(p.what);
        const std::string text = "answer " + std::to_string(++n);
        peer.Expect(Event(kOk), std::string(p.what) + ": event")
            .Expect(EmptyUpload(), std::string(p.what) + ": upload")
            .Send(Answer(text));
        p.act();
        ASSERT_TRUE(peer.Done(std::chrono::milliseconds(20000))) << client.Log();
        ASSERT_TRUE(client.WaitLogged("SetLabelData: msg, label = '" + text + "'"))
            << client.Log();
    }

    // The quit button ends the connection and sends nothing.
    peer.ExpectClosed();
    ClickAt(win, kQuitX + kW / 2, kQuitY + kH / 2);
    ASSERT_TRUE(peer.Done(std::chrono::milliseconds(20000))) << client.Log();
    EXPECT_TRUE(WaitFor([&] { return FindWindow("^\\[office\\]").empty(); }));

    // Exactly the four clicks and their uploads after the login exchange:
    // no label update was echoed back.
    std::string expected = ZVTest::LoginRequest("u", "p", "app") +
                           std::string(Wire().Byte(0x03).Str("win1")) +
                           std::string(Wire().Byte(0x04).Int(0));
    for (int i = 0; i < 4; ++i)
        expected += Event(kOk) + EmptyUpload();
    EXPECT_EQ(ZVTest::Hex(peer.Received(), 4096), ZVTest::Hex(expected, 4096));
}

TEST_F(EndToEnd, WrongPasswordKeepsTheDialogAndRememberedLoginIsSavedSafely)
{
    ScriptedPeer peer(std::chrono::milliseconds(20000));
    WriteHosts({{"office", peer.Port(), "app", "UTF-8"}});
    peer.Expect(ZVTest::LoginRequest("alice", "bad pw", "app"), "first login")
        .Send(Wire().Byte(0xF2));

    Client client(home.Path() + "/client.log");
    const std::string dlg = LogIn(0, "alice", "bad pw", true);
    ASSERT_TRUE(peer.Done(std::chrono::milliseconds(30000))) << client.Log();

    // The refusal is shown in a message box; the dialog stays behind it.
    const std::string box = WaitWindow("^zorvane/wx$");
    ASSERT_FALSE(box.empty()) << client.Log();
    if (const char *shot = getenv("ZV_E2E_SHOTS"))
        Sh(std::string("import -window root '") + shot + "/refused.png'");
    EXPECT_FALSE(FindWindow("^zorvane/wx: login$").empty());
    EXPECT_FALSE(PathExists(DataPath("globals.xml"))) << "nothing saved on failure";
    Keys(box, "Return");
    ASSERT_TRUE(WaitFor([&] { return FindWindow("^zorvane/wx$").empty(); }));

    // The focus went back to the user name, which kept its text, as the
    // password and the ticked box did: add to the name and connect again.
    peer.Accept()
        .Expect(ZVTest::LoginRequest("alice2", "bad pw", "app"), "second login")
        .Send(Wire().Byte(0x80));
    Keys(dlg, "End");
    Type(dlg, "2");
    Keys(dlg, "Return");
    ASSERT_TRUE(peer.Done(std::chrono::milliseconds(30000))) << client.Log();
    ASSERT_TRUE(WaitFor([&] { return FindWindow("^zorvane/wx: login$").empty(); }));

    // The user name goes to globals.xml, the password only to the keyring.
    ASSERT_TRUE(WaitFor([&] { return PathExists(DataPath("globals.xml")); }));
    const std::string globals = ReadFileBytes(DataPath("globals.xml"));
    EXPECT_NE(globals.find("<config name=\"rememberlogininfo\" value=\"true\"/>"), std::string::npos)
        << globals;
    EXPECT_NE(globals.find("<config name=\"username\" value=\"alice2\"/>"), std::string::npos)
        << globals;
    EXPECT_EQ(globals.find("bad pw"), std::string::npos) << globals;
    EXPECT_EQ(Sh("grep -rl 'bad pw' '" + home.Path() + "/Library' 2>/dev/null"), "");
    wxString stored;
    EXPECT_TRUE(PasswordStore::Lookup("alice2", stored));
    EXPECT_EQ(stored, "bad pw");
}

#ifdef ZV_DEMO_SERVER_BIN
TEST_F(EndToEnd, DemoServerLoginShowsItsMenuAndButtonsWork)
{
    const int port = ZVTest::UnusedPort();
    Process server(home.Path() + "/server.log",
                   {ZV_DEMO_SERVER_BIN, "--port", std::to_string(port)});
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(home.Path() + "/server.log").find("listening") !=
                                     std::string::npos; }))
        << ReadFileBytes(home.Path() + "/server.log");
    WriteHosts({{"demo", port, "demo", "EUC-JP"}});

    Client client(home.Path() + "/client.log");
    LogIn(0, "demo", "demo");

    // The menu, in the server's encoding, titled with the configuration name.
    const std::string win = WaitWindow("^\\[demo\\]  ");
    ASSERT_FALSE(win.empty()) << client.Log();
    const std::string menuTitle = u8"[demo]  \u8ca9\u58f2\u7ba1\u7406\u30b7\u30b9\u30c6\u30e0  "
                                  u8"\u30e1\u30a4\u30f3\u30e1\u30cb\u30e5\u30fc";
    // Building each announced screen retitles the frame for a moment; the
    // server's show command for the menu settles it.
    EXPECT_TRUE(WaitFor([&] { return Sh("xdotool getwindowname " + win) == menuTitle; }))
        << Sh("xdotool getwindowname " + win);
    ASSERT_TRUE(client.WaitLogged("SetLabelData: user, label = ")) << client.Log();
    if (const char *shot = getenv("ZV_E2E_SHOTS"))
        Sh(std::string("import -window root '") + shot + "/demo.png'");

    // The customer list button (at 40,112 in the menu, 260 x 40) opens the
    // customer list in the same frame.
    ClickAt(win, 40 + 130, 112 + 20);
    EXPECT_TRUE(WaitFor([&] {
        return Sh("xdotool getwindowname " + win) == u8"[demo]  \u9867\u5ba2\u4e00\u89a7";
    })) << client.Log();
    EXPECT_TRUE(client.Logged("button: menu, b_cust")) << client.Log();
}
#endif

} // namespace
