/*
 * Tests the host list file. WriteHostList saves each HostConfig as a host element with its fields
 * in a fixed order, and ReadHostList parses the file back in one of two modes. In CarryOver, a
 * record's missing field keeps the previous record's value; in ResetEach, each record starts from
 * the defaults, port 8000 and encoding EUC-JP. The name is never carried over. Unreadable files
 * empty the list and return false, and a write that fails part-way leaves the old file whole.
 * HostConfig::ReadXml is also checked on its own.
 */
#include <csignal>
#include <dirent.h>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include "settings/datadir.h"
#include "settings/hostconfig.h"
#include "settings_test_util.h"

namespace {

std::string HostsPath(const SettingsHome &h)
{
    return h.DataDir() + "hosts.xml";
}

// Creates the data directory first so the hand-written file can go in it.
void WriteHosts(const SettingsHome &h, const std::string &body)
{
    GetDataDir(true);
    WriteFileBytes(HostsPath(h), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body + "\n");
}

HostConfig Make(const char *name, const char *host, int port, const char *app, const char *enc)
{
    HostConfig c;
    c.SetConfigName(wxString::FromUTF8(name));
    c.SetHostName(wxString::FromUTF8(host));
    c.SetPort(port);
    c.SetApplication(wxString::FromUTF8(app));
    c.SetServerEncoding(wxString::FromUTF8(enc));
    return c;
}

void ExpectSame(const HostConfig &a, const HostConfig &b)
{
    EXPECT_EQ(a.GetConfigName(), b.GetConfigName());
    EXPECT_EQ(a.GetHostName(), b.GetHostName());
    EXPECT_EQ(a.GetPort(), b.GetPort());
    EXPECT_EQ(a.GetApplication(), b.GetApplication());
    EXPECT_EQ(a.GetServerEncoding(), b.GetServerEncoding());
}

const HostListMode kBothModes[] = {HostListMode::CarryOver, HostListMode::ResetEach};

TEST(HostList, WrittenBytesAreExact)
{
    SettingsHome h;
    HostList list = {Make("office", "srv1", 8000, "app", "EUC-JP"),
                     Make("a&b<c>\"d'", "x&y<z>", -1, "", "UTF-8")};
    WriteHostList(list);
    // The name goes in a configname attribute. Ampersand, angle brackets and double quote are
    // escaped but the apostrophe is not, port -1 is written as is, and an empty application gets
    // an open and a close tag, not a self-closed one.
    EXPECT_EQ(ReadFileBytes(HostsPath(h)),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<hosts>\n"
              "  <host configname=\"office\">\n"
              "    <hostname>srv1</hostname>\n"
              "    <port>8000</port>\n"
              "    <application>app</application>\n"
              "    <serverencoding>EUC-JP</serverencoding>\n"
              "  </host>\n"
              "  <host configname=\"a&amp;b&lt;c&gt;&quot;d'\">\n"
              "    <hostname>x&amp;y&lt;z&gt;</hostname>\n"
              "    <port>-1</port>\n"
              "    <application></application>\n"
              "    <serverencoding>UTF-8</serverencoding>\n"
              "  </host>\n"
              "</hosts>\n");
    EXPECT_EQ(FileMode(h.DataDir()), 0700);
}

TEST(HostList, EmptyListIsWrittenAsEmptyRoot)
{
    SettingsHome h;
    WriteHostList(HostList());
    EXPECT_EQ(ReadFileBytes(HostsPath(h)),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<hosts/>\n");
    // Starts with one record, so the test shows that reading an empty root clears the list and
    // still returns true.
    HostList back = {HostConfig()};
    EXPECT_TRUE(ReadHostList(back, HostListMode::ResetEach));
    EXPECT_TRUE(back.empty());
}

TEST(HostList, RoundTripKeepsEveryFieldInBothModes)
{
    SettingsHome h;
    // The same name twice stays two records in file order; leading, trailing and control
    // whitespace, port 0 and port 65535 all survive.
    const HostList list = {
        Make("office", "srv1.example.com", 8000, "app", "EUC-JP"),
        Make("office", "127.0.0.1", 8080, "\xe4\xbc\x9a\xe8\xa8\x88", "Shift_JIS"), // shared name
        Make("a & b < c > \"d\" 'e'", " spaced ", 0, "tab\there", "UTF-8"),
        Make("", "", 65535, "", ""),
        Make("white space only", "   ", 1, "\n", "\t"),
    };
    WriteHostList(list);
    for (HostListMode mode : kBothModes) {
        HostList back;
        ASSERT_TRUE(ReadHostList(back, mode));
        ASSERT_EQ(back.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSame(back[i], list[i]);
        }
    }
}

TEST(HostList, MissingFieldsCarryOverOnlyInTheLoginVariant)
{
    SettingsHome h;
    WriteHosts(h, "<hosts>\n"
                  "  <host configname=\"first\">\n"
                  "    <hostname>h1</hostname><port>9001</port>\n"
                  "    <application>a1</application><serverencoding>UTF-8</serverencoding>\n"
                  "  </host>\n"
                  "  <host configname=\"second\">\n"
                  "    <hostname>h2</hostname><application>a2</application>\n"
                  "  </host>\n"
                  "  <host>\n"
                  "    <port>9003</port>\n"
                  "  </host>\n"
                  "</hosts>");
    // Record second has no port or encoding, so login keeps 9001 and UTF-8 from first while prefs
    // gets 8000 and EUC-JP. The nameless third has only a port, so login also keeps h2 and a2 from
    // second.
    HostList login, prefs;
    ASSERT_TRUE(ReadHostList(login, HostListMode::CarryOver));
    ASSERT_TRUE(ReadHostList(prefs, HostListMode::ResetEach));
    ASSERT_EQ(login.size(), 3u);
    ASSERT_EQ(prefs.size(), 3u);

    ExpectSame(login[0], Make("first", "h1", 9001, "a1", "UTF-8"));
    ExpectSame(prefs[0], login[0]);
    ExpectSame(login[1], Make("second", "h2", 9001, "a2", "UTF-8"));
    ExpectSame(prefs[1], Make("second", "h2", 8000, "a2", "EUC-JP"));
    // The name is never carried over: a missing attribute is an empty name.
    ExpectSame(login[2], Make("", "h2", 9003, "a2", "UTF-8"));
    ExpectSame(prefs[2], Make("", "", 9003, "", "EUC-JP"));
}

TEST(HostList, FirstRecordWithoutPortGetsTheDefaultInBothModes)
{
    SettingsHome h;
    // With no previous record, even CarryOver starts the lone record from 8000 and EUC-JP.
    WriteHosts(h, "<hosts><host configname=\"x\"><hostname>h</hostname></host></hosts>");
    for (HostListMode mode : kBothModes) {
        HostList list;
        ASSERT_TRUE(ReadHostList(list, mode));
        ASSERT_EQ(list.size(), 1u);
        ExpectSame(list[0], Make("x", "h", 8000, "", "EUC-JP"));
    }
}

TEST(HostList, PortsReadLikeAtol)
{
    struct Case {
        const char *text;
        int port;
    };
    // Parsing stops at the first non-digit, and leading zeros stay decimal. Leading blanks and
    // signs are accepted, text with no digits is 0, and a value past int saturates at 2147483647.
    const Case cases[] = {{"08080", 8080}, {"80x", 80},      {"abc", 0},
                          {" 42", 42},     {"-1", -1},       {"+7", 7},
                          {"", 0},         {"   ", 0},       {"1 2", 1},
                          {"99999999999999999999", 2147483647}};
    SettingsHome h;
    std::string body = "<hosts>";
    for (const Case &c : cases)
        body += std::string("<host><port>") + c.text + "</port></host>";
    WriteHosts(h, body + "</hosts>");
    HostList list;
    ASSERT_TRUE(ReadHostList(list, HostListMode::ResetEach));
    ASSERT_EQ(list.size(), std::size(cases));
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].GetPort(), cases[i].port) << '"' << cases[i].text << '"';
}

TEST(HostList, NamesAreExactOtherNodesSkippedLastElementWins)
{
    SettingsHome h;
    // The root's name is free, but element names match exactly, so Host and HOSTNAME are skipped.
    // Comments, unknown elements and hosts nested in another element are ignored, a repeated field
    // takes its last value, and CDATA text counts as the port.
    WriteHosts(h, "<servers>\n"
                  "  <Host configname=\"ignored\"><hostname>no</hostname></Host>\n"
                  "  <!-- a comment -->\n"
                  "  <host configname=\"kept\">\n"
                  "    <HOSTNAME>wrong</HOSTNAME>\n"
                  "    <hostname>first</hostname>\n"
                  "    <hostname>second</hostname>\n"
                  "    <extra>x</extra>\n"
                  "    <port><![CDATA[7000]]></port>\n"
                  "    <hostname/>\n"
                  "    <hostname>last</hostname>\n"
                  "  </host>\n"
                  "  <group><host configname=\"nested\"/></group>\n"
                  "</servers>");
    HostList list;
    ASSERT_TRUE(ReadHostList(list, HostListMode::CarryOver));
    ASSERT_EQ(list.size(), 1u);
    ExpectSame(list[0], Make("kept", "last", 7000, "", "EUC-JP"));
}

TEST(HostList, UnreadableFilesGiveAnEmptyList)
{
    // nullptr means no file is written; each body lacks a usable root element.
    const char *bodies[] = {nullptr, "", "<hosts><host>", "not xml at all", "<?xml version=\"1.0\"?>"};
    for (const char *body : bodies) {
        SCOPED_TRACE(body ? body : "(no file)");
        SettingsHome h;
        GetDataDir(true);
        if (body)
            WriteFileBytes(HostsPath(h), body);
        for (HostListMode mode : kBothModes) {
            // The stale record shows that a failed read clears the list.
            HostList list = {Make("stale", "x", 1, "y", "z")};
            EXPECT_FALSE(ReadHostList(list, mode));
            EXPECT_TRUE(list.empty());
        }
    }
}

TEST(HostList, RewriteReplacesTheFileAndFailsSilently)
{
    SettingsHome h;
    WriteHostList({Make("one", "h1", 1, "a", "EUC-JP"), Make("two", "h2", 2, "b", "EUC-JP")});
    // The second write replaces the whole file rather than merging with the first list.
    WriteHostList({Make("three", "h3", 3, "c", "UTF-8")});
    HostList list;
    ASSERT_TRUE(ReadHostList(list, HostListMode::ResetEach));
    ASSERT_EQ(list.size(), 1u);
    ExpectSame(list[0], Make("three", "h3", 3, "c", "UTF-8"));

    // hosts.xml is a directory: nothing can replace it, nothing is reported.
    SettingsHome blocked;
    GetDataDir(true);
    ASSERT_EQ(mkdir(HostsPath(blocked).c_str(), 0700), 0);
    // The write must neither remove the directory in the way nor change its mode.
    WriteHostList({Make("x", "h", 1, "a", "b")});
    EXPECT_EQ(FileMode(HostsPath(blocked)) & 0777, 0700);
}

// The disk fills up while the new list is written (a file size limit stands
// in for a full disk): the old file stays whole and no temporary is left.
// Runs in a child process; 0 when all went as expected.
int FullDiskChild()
{
    SettingsHome h;
    WriteHostList({Make("old", "h", 1, "a", "EUC-JP")});
    const std::string before = ReadFileBytes(HostsPath(h));
    HostList many;
    for (int i = 0; i < 100; ++i)
        many.push_back(Make("server", "srv.example.com", 8000 + i, "app", "EUC-JP"));

    // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of killing the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    // 1024 bytes is too little for a hundred records but more than the one-record file already
    // written.
    rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 2;
    WriteHostList(many);
    HostList back;
    bool read = ReadHostList(back, HostListMode::ResetEach);
    bool unchanged = ReadFileBytes(HostsPath(h)) == before;
    std::set<std::string> names;
    if (DIR *d = opendir(h.DataDir().c_str())) {
        while (dirent *e = readdir(d))
            names.insert(e->d_name);
        closedir(d);
    }
    // Here . and .. are not filtered, so besides them exactly hosts.xml must remain.
    bool clean = names == std::set<std::string>{".", "..", "hosts.xml"};
    return read && back.size() == 1 && unchanged && clean ? 0 : 1;
}

TEST(HostList, FullDiskLeavesTheOldFileWhole)
{
    // The threadsafe style re-runs the test binary for the child, so the child's limit and signal
    // setting never reach the parent.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // _exit ends the child at once with the returned code; 2 means the limit could not be set and
    // 1 means a check failed.
    EXPECT_EXIT(_exit(FullDiskChild()), testing::ExitedWithCode(0), "");
}

TEST(HostConfigRecord, ReadXmlSetsOnlyThePresentFields)
{
    wxXmlDocument doc;
    wxXmlNode *host = new wxXmlNode(wxXML_ELEMENT_NODE, "host");
    doc.SetRoot(host);
    wxXmlNode *app = new wxXmlNode(wxXML_ELEMENT_NODE, "application");
    app->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), "new-app"));
    host->AddChild(app);

    HostConfig c = Make("old", "old-host", 1234, "old-app", "UTF-8");
    // ReadXml reads from the first child node. Only application is present, so host, port and
    // encoding keep their old values, while the name is always replaced by the argument.
    c.ReadXml(host->GetChildren(), "renamed");
    ExpectSame(c, Make("renamed", "old-host", 1234, "new-app", "UTF-8"));
    // A null child list changes nothing but the name.
    c.ReadXml(nullptr, "");
    ExpectSame(c, Make("", "old-host", 1234, "new-app", "UTF-8"));

    // SetDefaults gives the same values as a default-constructed record.
    c.SetDefaults();
    ExpectSame(c, Make("", "", 8000, "", "EUC-JP"));
    ExpectSame(HostConfig(), c);
}

} // namespace
