/*
 * Tests the on-disk cache of screen definitions that a session fills while it receives a screen
 * list from a server. A ScriptedPeer plays the server: it announces entries, expects either a
 * download request or the "current" byte 0x83, sends replies and expects the closing bytes, while
 * a RecordingOwner records the load and show calls the session makes. Each fixture test runs under
 * its own TempHome, so the cache directories start empty. Filesystem snapshots prove that rejected
 * names create or change nothing. The last two tests cover the escaping of host names into cache
 * paths and ConvertFile's re-encoding.
 */
#include <dirent.h>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>
#include <wx/strconv.h>

#include "settings/datadir.h"
#include "support/recording_owner.h"
#include "support/scripted_peer.h"
#include "support/temphome.h"
#include "term/screencache.h"
#include "term/session.h"

namespace {

using ZVTest::Wire;

// Server encoding given to every logged-in session and to Wire for string fields, so entry names
// and requests travel as EUC-JP bytes.
const wxString kEnc = "EUC-JP";
// A definition as a server keeps it: EUC-JP bytes, declared as such.
const wxString kJapanese = wxString::FromUTF8("\xe7\x94\xbb\xe9\x9d\xa2\xe4\xb8\x80"); // 画面一

// The declaration names EUC-JP, so the test can check that the parsed copy gets both its bytes and
// its declaration rewritten to UTF-8.
std::string EucDefinition()
{
    return ZVTest::Encode("<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<GTK-Interface>\n"
                          "<widget><class>GtkWindow</class><name>win1</name><title>"
                              + kJapanese + "</title></widget>\n</GTK-Interface>\n",
                          kEnc);
}

std::string Utf8(const wxString &s)
{
    // Used to compare directory paths as byte strings.
    return std::string(s.utf8_str());
}

// Bytes of a definition of the given size (not text-specific).
std::string Filler(size_t n, char seed)
{
    // A seed shifts the letter pattern, so equal sizes with different seeds give different
    // content; e.g. seed 3 starts "dk" ((3+0)%26, (3+7)%26). A size of zero gives an empty string.
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (seed + i * 7) % 26);
    return s;
}

std::string Entry(const wxString &name, int size, int mtime)
{
    // A screen-list entry: name, announced size, announced mtime and a trailing zero integer.
    return Wire(kEnc).Str(name).Int(size).Int(mtime).Int(0);
}

std::string Request(const wxString &name)
{
    // The download request the client must answer an out-of-date entry with: byte 0x03 and the
    // name.
    return Wire(kEnc).Byte(0x03).Str(name);
}

std::string Reply(const std::string &content)
{
    // A download reply: byte 0x07, content length as an integer, then the raw content.
    return Wire().Byte(0x07).Int(static_cast<int>(content.size())).Raw(content);
}

// Byte 0x04 and four zero bytes, written by the client only after a list ends successfully; the
// failure tests check that they never appear.
const std::string kClosing("\x04\x00\x00\x00\x00", 5);
// Used as the announced mtime throughout; FreshnessOfACachedCopy offsets the cached copy's mtime
// from it.
const int kPast = 1000000000; // 2001: every freshly written file is newer

// Every path below root (directories end with '/').
void Walk(const std::string &root, const std::string &rel, std::set<std::string> &out)
{
    DIR *d = opendir((root + rel).c_str());
    // An unreadable or missing directory adds nothing, so Tree of a missing root is empty.
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..")
            continue;
        struct stat st;
        std::string path = rel + n;
        // lstat does not follow symlinks: a link to a directory is recorded as a plain entry and
        // not descended into.
        if (lstat((root + path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            out.insert(path + "/");
            Walk(root, path + "/", out);
        } else {
            out.insert(path);
        }
    }
    closedir(d);
}

// Relative paths of everything under root, taken before and after a run to prove that nothing was
// created or removed.
std::set<std::string> Tree(const std::string &root)
{
    std::set<std::string> out;
    Walk(root, "", out);
    return out;
}

void SetMtime(const std::string &path, time_t t)
{
    // Access and modification times are both set to t.
    utimbuf times{t, t};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

class ScreenCache : public testing::Test {
protected:
    // Logs a fresh session in against peer (a new connection on it).
    std::unique_ptr<ZVTerm::Session> Connect(ZVTest::ScriptedPeer &peer,
                                             ZVTest::RecordingOwner &owner)
    {
        // Performs the login on a new connection of peer, with kEnc as the server encoding.
        return ZVTest::LoggedInSession(peer, &owner, kEnc);
    }
    // Both directory getters return paths ending in '/', so tests append file names directly.
    std::string ScreenDir(const ZVTerm::Session &s) { return Utf8(s.GetScreenDir()); }
    std::string FixedDir(const ZVTerm::Session &s) { return Utf8(s.GetFixedScreenDir()); }

    // Redirects the home directory, so the cache paths derived from the data directory lie in a
    // fresh temporary tree.
    TempHome home;
};

TEST_F(ScreenCache, FirstConnectionDownloadsEverythingSecondNothing)
{
    const std::string big = Filler(10000, 3); // 4096 + 4096 + 1808
    ZVTest::ScriptedPeer peer;
    {
        ZVTest::RecordingOwner owner;
        auto session = Connect(peer, owner);
        ASSERT_TRUE(session);
        const std::string def = EucDefinition();
        // 0x02 announces another entry and 0x00 ends the list; win1 is 5 bytes of header plus the
        // definition, while win2 spans three 4096-byte chunks.
        peer.Send(Entry("win1", def.size(), kPast))
            .Expect(Request("win1"), "download win1")
            .Send(Reply(def))
            .Send(Wire().Byte(0x02))
            .Send(Entry("win2", big.size(), kPast))
            .Expect(Request("win2"), "download win2")
            .Send(Reply(big))
            .Send(Wire().Byte(0x00))
            .Expect(kClosing, "closing bytes");
        // True only once the whole list has been handled and the closing bytes sent.
        EXPECT_TRUE(session->RecvScreenList());
        EXPECT_TRUE(peer.Done());

        EXPECT_EQ(ReadFileBytes(ScreenDir(*session) + "win1"), def);
        EXPECT_EQ(ReadFileBytes(ScreenDir(*session) + "win2"), big);
        // The parsed copy is UTF-8 and says so.
        std::string fixed = ReadFileBytes(FixedDir(*session) + "win1");
        wxString decoded = wxString::FromUTF8(fixed.data(), fixed.size());
        EXPECT_FALSE(decoded.empty()) << "not valid UTF-8";
        EXPECT_NE(decoded.Find(kJapanese), wxNOT_FOUND);
        // rfind with position 0 checks that the fixed copy starts with the rewritten declaration.
        EXPECT_EQ(fixed.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
        // The filler is plain ASCII, so converting it from EUC-JP to UTF-8 leaves it unchanged.
        EXPECT_EQ(ReadFileBytes(FixedDir(*session) + "win2"), big);

        // Only the first screen after login is shown at once.
        EXPECT_EQ(owner.calls, (std::vector<std::string>{
                                   "load win1 " + FixedDir(*session) + "win1", "show win1",
                                   "load win2 " + FixedDir(*session) + "win2"}));
    }

    // Same server, next connection: answered from the cache.
    peer.Accept();
    ZVTest::RecordingOwner owner;
    auto session = Connect(peer, owner);
    ASSERT_TRUE(session);
    // Bytes received so far are the login; the suffix after them is exactly what this list
    // exchange sent.
    std::string login = peer.Received();
    peer.Send(Entry("win1", EucDefinition().size(), kPast))
        .Expect(Wire().Byte(0x83), "win1 is current")
        .Send(Wire().Byte(0x02))
        .Send(Entry("win2", big.size(), kPast))
        .Expect(Wire().Byte(0x83), "win2 is current")
        .Send(Wire().Byte(0xFF))
        .Expect(kClosing, "closing bytes");
    EXPECT_TRUE(session->RecvScreenList());
    EXPECT_TRUE(peer.Done());
    // Two 0x83 bytes and no 0x03 request: both cached copies passed the freshness check.
    EXPECT_EQ(peer.Received().substr(login.size()), "\x83\x83" + kClosing);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{
                               "load win1 " + FixedDir(*session) + "win1", "show win1",
                               "load win2 " + FixedDir(*session) + "win2"}));
}

TEST_F(ScreenCache, FreshnessOfACachedCopy)
{
    struct Case {
        const char *what;
        bool cached;        // a copy is in the cache
        int cachedSize;     // its size
        int cachedAge;      // its mtime relative to the announced one
        int announcedSize;
        bool download;
    };
    // A cached copy is kept only if its size equals the announced size and its mtime is not older
    // than the announced mtime; e.g. an mtime of kPast+3600 is kept, kPast-1 is fetched again. A
    // negative announced size always downloads.
    const Case cases[] = {
        {"same size, same time", true, 100, 0, 100, false},
        {"touched after download", true, 100, +3600, 100, false},
        {"one byte longer", true, 101, +3600, 100, true},
        {"one byte shorter", true, 99, +3600, 100, true},
        {"changed on the server later", true, 100, -1, 100, true},
        {"not cached", false, 0, 0, 100, true},
        {"negative announced size", true, 0, 0, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZVTest::ScriptedPeer peer;
        ZVTest::RecordingOwner owner;
        auto session = Connect(peer, owner);
        ASSERT_TRUE(session);
        const std::string cachedPath = ScreenDir(*session) + "w";
        if (c.cached) {
            WriteFileBytes(cachedPath, Filler(c.cachedSize, 1));
            SetMtime(cachedPath, kPast + c.cachedAge);
        }
        // A negative announced size downloads an empty definition, whose reply carries length 0.
        const std::string fresh = Filler(c.announcedSize < 0 ? 0 : c.announcedSize, 2);
        peer.Send(Entry("w", c.announcedSize, kPast));
        if (c.download)
            peer.Expect(Request("w"), "download").Send(Reply(fresh));
        else
            peer.Expect(Wire().Byte(0x83), "current");
        peer.Send(Wire().Byte(0x00)).Expect(kClosing, "closing bytes");
        EXPECT_TRUE(session->RecvScreenList());
        EXPECT_TRUE(peer.Done());
        // A kept copy still holds the seed-1 filler; a downloaded one holds the seed-2 content.
        EXPECT_EQ(ReadFileBytes(cachedPath), c.download ? fresh : Filler(c.cachedSize, 1));
    }
}

TEST_F(ScreenCache, DefinitionsOfEverySizeArriveWhole)
{
    // umask(0) returns the current mask and the next call restores it, so the mask can be read
    // without changing it.
    const mode_t mask = umask(0);
    umask(mask);
    // Sizes around the 4096-byte chunk boundary; the last is 12305 bytes, three whole chunks and
    // 17 more.
    const size_t sizes[] = {0, 1, 4095, 4096, 4097, 8192, 3 * 4096 + 17};
    ZVTest::ScriptedPeer peer;
    ZVTest::RecordingOwner owner;
    auto session = Connect(peer, owner);
    ASSERT_TRUE(session);
    for (size_t i = 0; i < std::size(sizes); ++i) {
        wxString name = wxString::Format("s%zu", sizes[i]);
        // Every entry after the first is preceded by the 0x02 continuation byte.
        if (i > 0)
            peer.Send(Wire().Byte(0x02));
        // The content arrives in two pieces that do not line up with chunks.
        std::string reply = Reply(Filler(sizes[i], static_cast<char>(i)));
        // Halving the whole reply splits the header for small sizes, e.g. a 5-byte empty reply
        // goes out as 2 and 3 bytes, and the pause makes the client see a partial read.
        peer.Send(Entry(name, sizes[i], kPast))
            .Expect(Request(name), "download")
            .Send(reply.substr(0, reply.size() / 2))
            .Pause(std::chrono::milliseconds(2))
            .Send(reply.substr(reply.size() / 2));
    }
    // 0x01 ends the list here, as 0x00 and 0xFF do elsewhere.
    peer.Send(Wire().Byte(0x01)).Expect(kClosing, "closing bytes");
    EXPECT_TRUE(session->RecvScreenList());
    EXPECT_TRUE(peer.Done());
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        std::string name = "s" + std::to_string(sizes[i]);
        EXPECT_EQ(ReadFileBytes(ScreenDir(*session) + name), Filler(sizes[i], static_cast<char>(i)));
        // New cache files get mode 0666 filtered through the process umask.
        EXPECT_EQ(FileMode(ScreenDir(*session) + name), 0666 & ~static_cast<int>(mask));
    }
}

TEST_F(ScreenCache, TwoPortsOfOneHostHaveSeparateCaches)
{
    // Two peers listen on different ports of the same loopback address.
    ZVTest::ScriptedPeer a, b;
    ZVTest::RecordingOwner ownerA, ownerB;
    auto sa = Connect(a, ownerA);
    auto sb = Connect(b, ownerB);
    ASSERT_TRUE(sa && sb);
    EXPECT_NE(ScreenDir(*sa), ScreenDir(*sb));
    EXPECT_NE(FixedDir(*sa), FixedDir(*sb));

    const std::string da = "<a/>", db = "<bb/>";
    a.Send(Entry("win", da.size(), kPast)).Expect(Request("win")).Send(Reply(da))
        .Send(Wire().Byte(0)).Expect(kClosing);
    EXPECT_TRUE(sa->RecvScreenList());
    EXPECT_TRUE(a.Done());
    // Same name, same time on the other port: not taken from the first cache.
    b.Send(Entry("win", db.size(), kPast)).Expect(Request("win")).Send(Reply(db))
        .Send(Wire().Byte(0)).Expect(kClosing);
    EXPECT_TRUE(sb->RecvScreenList());
    EXPECT_TRUE(b.Done());

    EXPECT_EQ(ReadFileBytes(ScreenDir(*sa) + "win"), da);
    EXPECT_EQ(ReadFileBytes(ScreenDir(*sb) + "win"), db);
    // Cache layout: data directory, "cache", host component, port, then the subdirectory.
    const std::string cache = Utf8(GetDataDir(false)) + "cache/127.0.0.1/";
    EXPECT_EQ(ScreenDir(*sa), cache + std::to_string(a.Port()) + "/screen/");
    EXPECT_EQ(FixedDir(*sb), cache + std::to_string(b.Port()) + "/screen_fixed/");
}

TEST_F(ScreenCache, HostileNamesTouchNothing)
{
    const char *names[] = {"../x", "a/b", "..", ".", "", "/etc/passwd", "../../../../x",
                           "screen_fixed/../../x"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        ZVTest::ScriptedPeer peer;
        ZVTest::RecordingOwner owner;
        auto session = Connect(peer, owner);
        ASSERT_TRUE(session);
        // A file the name "../x" would point at from the screen directory.
        const std::string victim = ScreenDir(*session) + "../x";
        WriteFileBytes(victim, "keep");
        // The whole temporary home is snapshotted, not only the cache, so a write anywhere under
        // it would show.
        const std::string root = home.Path() + "/";
        const std::set<std::string> before = Tree(root);
        const std::string login = peer.Received();

        // The peer hangs up after the entry, so a client that went on to
        // download would fail at once instead of waiting for a reply.
        peer.Send(Entry(name, 4, kPast)).Close();
        EXPECT_FALSE(session->RecvScreenList());
        ASSERT_TRUE(peer.WaitIdle());
        // Nothing was sent after the login: neither a request nor a 0x83 byte.
        EXPECT_EQ(peer.Received(), login);
        EXPECT_EQ(Tree(root), before);
        EXPECT_EQ(ReadFileBytes(victim), "keep");
        EXPECT_TRUE(owner.calls.empty());
        // Destroying the session closes the connection, which the peer needs to see before it
        // reports done.
        session.reset();
        EXPECT_TRUE(peer.Done());
    }
}

TEST_F(ScreenCache, FailuresEndThePacket)
{
    enum Kind { BadReply, ClosedMidway, CannotCreate, ShowRefused, NoMoreByte };
    struct Case {
        const char *what;
        Kind kind;
    };
    for (Case c : {Case{"reply other than 0x07", BadReply}, Case{"closed mid-file", ClosedMidway},
                   Case{"file cannot be created", CannotCreate},
                   Case{"first window cannot be shown", ShowRefused},
                   Case{"list ends without a byte", NoMoreByte}}) {
        SCOPED_TRACE(c.what);
        ZVTest::ScriptedPeer peer;
        ZVTest::RecordingOwner owner;
        // The owner refuses to show only in the ShowRefused case; the other cases fail before any
        // show.
        owner.showResult = c.kind != ShowRefused;
        auto session = Connect(peer, owner);
        ASSERT_TRUE(session);
        const std::string def = Filler(10000, 4);
        const std::string cached = ScreenDir(*session) + "w";
        if (c.kind == CannotCreate) {
            // A directory at the file's path makes creating the cache file fail.
            ASSERT_EQ(mkdir(cached.c_str(), 0700), 0);
        }
        peer.Send(Entry("w", def.size(), kPast)).Expect(Request("w"));
        switch (c.kind) {
        case BadReply:
            peer.Send(Wire().Byte(0x05).Int(4).Raw("abcd"));
            break;
        case ClosedMidway:
            // 5 header bytes and 6000 content bytes: one whole 4096-byte chunk plus 1904 bytes of
            // a second.
            peer.Send(Reply(def).substr(0, 5 + 6000)).Close();
            break;
        case CannotCreate:
            peer.Send(Reply(def));
            break;
        case ShowRefused:
            peer.Send(Reply(def));
            break;
        case NoMoreByte:
            // The full reply arrives, then the connection closes with no byte saying whether
            // another entry follows.
            peer.Send(Reply(def)).Close();
            break;
        }
        EXPECT_FALSE(session->RecvScreenList());
        session.reset();
        EXPECT_TRUE(peer.Done());
        // No failure case writes the closing bytes.
        EXPECT_EQ(peer.Received().find(kClosing), std::string::npos);
        if (c.kind == ClosedMidway) {
            // The whole chunks received stay; the size will not match next time.
            EXPECT_EQ(ReadFileBytes(cached), def.substr(0, 4096));
        }
    }
}

// A definition the cache cannot take is still read off the wire: its bytes
// (here shaped like a window control packet) must never be taken for
// packets, and what the server sends after it is handled as usual.
TEST_F(ScreenCache, DefinitionThatCannotBeStoredIsNotReadAsPackets)
{
    ZVTest::ScriptedPeer peer;
    ZVTest::RecordingOwner owner;
    auto session = Connect(peer, owner);
    ASSERT_TRUE(session);
    const std::string cached = ScreenDir(*session) + "w";
    ASSERT_EQ(mkdir(cached.c_str(), 0700), 0); // in the way of the file
    // Content laid out like a show-window control packet for "evil"; the owner must never see it.
    const std::string def = Wire(kEnc).Byte(0x08).Str("evil").Int(1);
    peer.Send(Entry("w", def.size(), kPast))
        .Expect(Request("w"))
        .Send(Reply(def))
        .Send(Wire().Byte(0x00))
        .Send(Wire(kEnc).Byte(0x08).Str("next").Int(1));
    EXPECT_FALSE(session->RecvScreenList());
    ASSERT_TRUE(peer.WaitIdle());
    // The rest may have been received along with the reply already.
    pollfd p{session->GetDescriptor(), POLLIN, 0};
    // Either the rest is already buffered or the socket becomes readable within five seconds.
    ASSERT_TRUE(session->GetBufferedBytes() > 0 || poll(&p, 1, 5000) == 1);
    EXPECT_TRUE(session->ProcessPackets());
    // Only the packet sent after the list reaches the owner.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"show next"}));
    EXPECT_EQ(peer.Received().find(kClosing), std::string::npos);
}

TEST_F(ScreenCache, WholeListThroughTheDispatchLoop)
{
    ZVTest::ScriptedPeer peer;
    ZVTest::RecordingOwner owner;
    auto session = Connect(peer, owner);
    ASSERT_TRUE(session);
    const std::string def = EucDefinition();
    // Through the dispatch loop the list starts with its 0x02 class byte, directly followed by the
    // first entry.
    peer.Send(Wire().Byte(0x02).Raw(Entry("win1", def.size(), kPast)))
        .Expect(Request("win1"))
        .Send(Reply(def))
        .Send(Wire().Byte(0x00))
        .Expect(kClosing, "closing bytes");
    pollfd p{session->GetDescriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    // One run handles the entire exchange: entry, request, reply, end byte and closing bytes.
    EXPECT_TRUE(session->ProcessPackets());
    EXPECT_TRUE(peer.Done());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"load win1 " + FixedDir(*session) + "win1",
                                                     "show win1"}));
}

TEST(CacheDirectory, HostNamesStayOneComponentBelowCache)
{
    TempHome home;
    struct Case {
        wxString host;
        const char *component;
    };
    // '/' becomes %2F, '%' becomes %25, NUL becomes %00, a leading '.' becomes %2E and an empty
    // name becomes "%"; other bytes, non-ASCII UTF-8 included, stay. In "../../etc" only the first
    // dot is escaped, since no later component exists once '/' is escaped.
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"srv1.example.com", "srv1.example.com"},
        {"a.b.", "a.b."},
        {"/", "%2F"},
        {".", "%2E"},
        {"..", "%2E."},
        {"../../etc", "%2E.%2F..%2Fetc"},
        {".hidden", "%2Ehidden"},
        {"a/b", "a%2Fb"},
        {"a%2Fb", "a%252Fb"},
        {"%", "%25"},
        {"", "%"},
        {wxString("x\0y", 3), "x%00y"},
        {wxString::FromUTF8("\xe3\x82\xb5\xe3\x83\xbc\xe3\x83\x90"), "\xe3\x82\xb5\xe3\x83\xbc\xe3\x83\x90"},
    };
    const std::string cache = home.Path() + "/Library/Application Support/zorvane-wx/cache/";
    std::set<std::string> seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.component);
        EXPECT_EQ(Utf8(CacheHostComponent(c.host)), c.component);
        // Every case must map to a different component, or two hosts would share a cache.
        EXPECT_TRUE(seen.insert(c.component).second) << "collision";
        // The last argument makes CacheDir create the directories; with false it only builds the
        // path.
        std::string dir = Utf8(CacheDir(c.host, 8000, "screen", true));
        EXPECT_EQ(dir, cache + c.component + "/8000/screen/");
        EXPECT_EQ(FileMode(dir), 0700);
        char resolved[PATH_MAX];
        // realpath resolves any dots or links, and the result must still lie under the cache root.
        ASSERT_TRUE(realpath(dir.c_str(), resolved));
        EXPECT_EQ(std::string(resolved).rfind(cache, 0), 0u) << resolved;
    }
    // A port of -1 and an empty subdirectory still give a path, ending after the port.
    EXPECT_EQ(Utf8(CacheDir("h", -1, "", false)), cache + "h/-1/");
    EXPECT_FALSE(PathExists(cache + "h"));
}

TEST(ConvertFile, ReencodesWholeFiles)
{
    TempHome home;
    const std::string src = home.Path() + "/src", dst = home.Path() + "/dst";
    struct Case {
        const char *what;
        std::string bytes;
        const char *from;
        const char *to;
        bool ok;
        std::string expected;
    };
    const std::string jp = Utf8(kJapanese);
    // Only the encoding named in a leading XML declaration is rewritten; an encoding attribute
    // elsewhere is left untouched.
    const Case cases[] = {
        {"EUC-JP to UTF-8", ZVTest::Encode(kJapanese + "\n", "EUC-JP"), "EUC-JP", "UTF-8", true, jp + "\n"},
        {"Shift_JIS to UTF-8", ZVTest::Encode(kJapanese, "Shift_JIS"), "Shift_JIS", "UTF-8", true, jp},
        {"UTF-8 to EUC-JP", jp, "UTF-8", "EUC-JP", true, ZVTest::Encode(kJapanese, "EUC-JP")},
        {"declaration follows", "<?xml version='1.0' encoding='EUC-JP'?><a/>", "EUC-JP", "UTF-8",
         true, "<?xml version='1.0' encoding='UTF-8'?><a/>"},
        {"no declaration", "<a encoding=\"x\"/>", "EUC-JP", "UTF-8", true, "<a encoding=\"x\"/>"},
        {"empty file", "", "EUC-JP", "UTF-8", true, ""},
        {"bytes that are not EUC-JP", "\xff\xfe\xff", "EUC-JP", "UTF-8", false, ""},
        {"unknown encoding", "abc", "NO-SUCH-CHARSET", "UTF-8", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(src, c.bytes);
        // Removing the old output ensures that a successful case's bytes come from this
        // conversion.
        unlink(dst.c_str());
        EXPECT_EQ(ConvertFile(src, c.from, dst, c.to), c.ok);
        if (c.ok) {
            EXPECT_EQ(ReadFileBytes(dst), c.expected);
        }
    }
    EXPECT_FALSE(ConvertFile(home.Path() + "/missing", "EUC-JP", dst, "UTF-8"));

    // Past the limit a file is not converted: it would be held in memory
    // several times over. (Zeros of a sparse file: quick to make.)
    unlink(dst.c_str());
    WriteFileBytes(src, "");
    // A sparse file one byte over kMaxDefinitionBytes, made without writing its zeros.
    ASSERT_EQ(truncate(src.c_str(), static_cast<off_t>(kMaxDefinitionBytes + 1)), 0);
    EXPECT_FALSE(ConvertFile(src, "UTF-8", dst, "UTF-8"));
    // A refused conversion leaves no output file behind.
    EXPECT_FALSE(PathExists(dst));
    // Conversion also fails when the destination's directory does not exist.
    EXPECT_FALSE(ConvertFile(src, "UTF-8", home.Path() + "/no/such/dir/x", "UTF-8"));
}

} // namespace
