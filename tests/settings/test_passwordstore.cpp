// The remembered password against a real keyring. These tests need the
// private session bus with an unlocked gnome-keyring that scripts/test-env.sh
// sets up; there they must pass. Run anywhere else they are skipped.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "settings/configuration.h"
#include "settings/datadir.h"
#include "settings/passwordstore.h"
#include "settings_test_util.h"

namespace {

bool InTestEnv()
{
    const char *inner = getenv("ZV_TEST_ENV_INNER");
    return inner && std::string(inner) == "1";
}

// Asks the keyring with an independent client: the secret stored for
// (service, account), or "<none>".
std::string KeyringLookup(const std::string &service, const std::string &account)
{
    std::string cmd = "secret-tool lookup service '" + service + "' account '" + account
                      + "' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return "<popen failed>";
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    return rc == 0 ? out : "<none>";
}

class PasswordStoreKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        if (!InTestEnv())
            GTEST_SKIP() << "needs the keyring of scripts/test-env.sh";
        ASSERT_TRUE(PasswordStore::IsReachable()) << "no session bus inside test-env";
    }
    SettingsHome home;
};

TEST_F(PasswordStoreKeyring, RememberStoresLoadFindsUntickedSaveRemoves)
{
    const std::string account = "bob \xe5\xb1\xb1";
    const std::string secret = "s3cret & \xe7\xa7\x98\xe5\xaf\x86";
    {
        Configuration c;
        c.SetRememberLoginInfo(true);
        c.SetUserName(wxString::FromUTF8(account.c_str()));
        c.SetPassword(wxString::FromUTF8(secret.c_str()));
        c.SaveGlobals();
    }
    EXPECT_EQ(KeyringLookup(home.Service(), account), secret);
    std::string file = ReadFileBytes(home.DataDir() + "globals.xml");
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    EXPECT_EQ(file.find("password"), std::string::npos);

    Configuration loaded;
    ASSERT_TRUE(loaded.LoadGlobals());
    EXPECT_EQ(loaded.GetPassword(), wxString::FromUTF8(secret.c_str()));

    // Saving again (the preferences path) keeps it; unticking removes it.
    loaded.SaveGlobals();
    EXPECT_EQ(KeyringLookup(home.Service(), account), secret);
    loaded.SetRememberLoginInfo(false);
    loaded.SaveGlobals();
    EXPECT_EQ(KeyringLookup(home.Service(), account), "<none>");

    Configuration after;
    ASSERT_TRUE(after.LoadGlobals());
    EXPECT_EQ(after.GetPassword(), "");
}

TEST_F(PasswordStoreKeyring, NewUserReplacesTheEarlierItem)
{
    ASSERT_TRUE(PasswordStore::Store("alice", "one"));
    ASSERT_TRUE(PasswordStore::Store("bob", "two"));
    EXPECT_EQ(KeyringLookup(home.Service(), "alice"), "<none>");
    EXPECT_EQ(KeyringLookup(home.Service(), "bob"), "two");
    ASSERT_TRUE(PasswordStore::Store("bob", "three"));
    EXPECT_EQ(KeyringLookup(home.Service(), "bob"), "three");

    wxString found;
    EXPECT_FALSE(PasswordStore::Lookup("alice", found));
    EXPECT_TRUE(PasswordStore::Lookup("bob", found));
    EXPECT_EQ(found, "three");
    EXPECT_TRUE(PasswordStore::RemoveAll());
    EXPECT_FALSE(PasswordStore::Lookup("bob", found));
}

TEST_F(PasswordStoreKeyring, KeyringItemWinsOverAPasswordInTheFile)
{
    ASSERT_TRUE(PasswordStore::Store("carol", "from-keyring"));
    GetDataDir(true);
    WriteFileBytes(home.DataDir() + "globals.xml",
                   "<?xml version=\"1.0\"?>\n<global>"
                   "<config name=\"rememberlogininfo\" value=\"true\"/>"
                   "<config name=\"username\" value=\"carol\"/>"
                   "<config name=\"password\" value=\"from-file\"/></global>\n");
    Configuration c;
    ASSERT_TRUE(c.LoadGlobals());
    EXPECT_EQ(c.GetPassword(), "from-keyring");
    // Not remembered: the keyring is not consulted.
    WriteFileBytes(home.DataDir() + "globals.xml",
                   "<global><config name=\"username\" value=\"carol\"/>"
                   "<config name=\"password\" value=\"from-file\"/></global>");
    Configuration d;
    ASSERT_TRUE(d.LoadGlobals());
    EXPECT_EQ(d.GetPassword(), "from-file");
    PasswordStore::RemoveAll();
}

// Restores an environment variable when it goes out of scope.
class EnvUnset {
public:
    explicit EnvUnset(const char *name) : m_name(name)
    {
        const char *v = getenv(name);
        m_had = v != nullptr;
        if (v)
            m_value = v;
        unsetenv(name);
    }
    ~EnvUnset()
    {
        if (m_had)
            setenv(m_name.c_str(), m_value.c_str(), 1);
    }

private:
    std::string m_name, m_value;
    bool m_had = false;
};

// Sets an environment variable for the scope.
class EnvSet {
public:
    EnvSet(const char *name, const char *value) : m_name(name)
    {
        const char *v = getenv(name);
        m_had = v != nullptr;
        if (v)
            m_value = v;
        setenv(name, value, 1);
    }
    ~EnvSet()
    {
        if (m_had)
            setenv(m_name.c_str(), m_value.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_value;
    bool m_had = false;
};

// Saves (remembered, then not), loads and asks the store directly; the
// store must act as an empty one. Prints how long it all took.
void ExpectEmptyStoreBehaviour(const char *what)
{
    auto start = std::chrono::steady_clock::now();
    {
        Configuration c;
        c.SetRememberLoginInfo(true);
        c.SetUserName("dave");
        c.SetPassword("pw");
        EXPECT_TRUE(c.SaveGlobals());
    }
    Configuration c;
    ASSERT_TRUE(c.LoadGlobals());
    EXPECT_EQ(c.GetUserName(), "dave");
    EXPECT_EQ(c.GetPassword(), "");
    c.SetRememberLoginInfo(false);
    EXPECT_TRUE(c.SaveGlobals());
    wxString found;
    EXPECT_FALSE(PasswordStore::Lookup("dave", found));
    EXPECT_FALSE(PasswordStore::Store("dave", "pw"));
    EXPECT_FALSE(PasswordStore::RemoveAll());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf("%s: two saves, a load and three store calls took %.2f ms\n", what, ms);
}

TEST(PasswordStoreWithoutBus, BehavesLikeAnEmptyStore)
{
    SettingsHome home;
    EnvUnset bus("DBUS_SESSION_BUS_ADDRESS");
    EnvUnset runtime("XDG_RUNTIME_DIR");
    EXPECT_FALSE(PasswordStore::IsReachable());
    ExpectEmptyStoreBehaviour("no session bus");
}

TEST(PasswordStoreWithoutBus, DeadBusAddressBehavesLikeAnEmptyStore)
{
    // In a fresh process: a bus connection made by an earlier test would
    // otherwise be reused whatever the environment says now.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            SettingsHome home;
            std::string address = "unix:path=" + home.Home().Path() + "/no-bus-here";
            EnvSet bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
            ExpectEmptyStoreBehaviour("bus address without a bus");
            fflush(stdout);
            _exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// A bus that accepts connections and never says a word: the calls are given
// up instead of waiting for the bus's time-out, and the keyring is not asked
// again in that run. Runs in a child process; 0 when all went as expected.
int SilentBusChild()
{
    SettingsHome home;
    std::string path = home.Home().Path() + "/silent-bus";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(fd, 8) != 0)
        return 2;
    std::string address = "unix:path=" + path;
    EnvSet bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    auto start = std::chrono::steady_clock::now();
    wxString found;
    bool first = PasswordStore::Lookup("erin", found);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    printf("silent bus: lookup given up after %.0f ms\n", ms);
    fflush(stdout);
    bool reachable = PasswordStore::IsReachable();
    Configuration c;
    c.SetRememberLoginInfo(true);
    c.SetUserName("erin");
    c.SaveGlobals();
    bool saved = PasswordStore::Store("erin", "x");
    return !first && !reachable && !saved ? 0 : 1;
}

TEST(PasswordStoreWithoutBus, SilentBusIsGivenUp)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(_exit(SilentBusChild()), testing::ExitedWithCode(0), "");
}

} // namespace
