// Window data decoding, binary values, the data upload and the event packet,
// against a scripted server on 127.0.0.1.
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/recording_owner.h"
#include "support/scripted_peer.h"
#include "support/temphome.h"
#include "term/fixeddata.h"
#include "term/session.h"
#include "term/values.h"

using namespace ZVTest;
using ZVTerm::ControlData;
using ZVTerm::FixedData;
using ZVTerm::ValueTable;

namespace {

// Copies through utf8_str().data(), so the result stops at the first zero character.
std::string Utf8(const wxString &s)
{
    return std::string(s.utf8_str().data());
}

// Declared ahead because DumpValue and DumpTable call each other for row tables nested in lists.
std::string DumpTable(const ValueTable &table);

// "long:1", "string:x", "Fixed:5:2:001.25", "list[...]", "rows{...}".
std::string DumpValue(const wxVariant &v)
{
    const wxString type = v.GetType();
    if (type == "list") {
        std::string s = "list[";
        const char *sep = "";
        // Items are dumped in list order and joined by commas, so nested lists give forms like
        // list[list[long:1,long:2],long:3].
        for (const wxVariant *item : v.GetList()) {
            s += sep + DumpValue(*item);
            sep = ",";
        }
        return s + "]";
    }
    if (type == "void*") {
        // Row tables travel as void* variants that point at a ValueTable. A null pointer, as left
        // once the rows are freed, prints as rows(null).
        const ValueTable *rows = static_cast<const ValueTable *>(v.GetVoidPtr());
        return rows ? "rows{" + DumpTable(*rows) + "}" : "rows(null)";
    }
    if (type == "Fixed") {
        wxString form;
        // The Fixed data writes itself as flen:slen:text, giving forms like "Fixed:5:2:001.50".
        v.GetData()->Write(form);
        return "Fixed:" + Utf8(form);
    }
    // Booleans are printed as 1 or 0 so the expected dumps do not depend on MakeString's wording.
    if (type == "bool")
        return v.GetBool() ? "bool:1" : "bool:0";
    // Every other type prints its type name and string form, for example "long:-7" or "string:x".
    return Utf8(type) + ":" + Utf8(v.MakeString());
}

// Entries in table order, "key=value" joined by ";"; unset entries marked.
std::string DumpTable(const ValueTable &table)
{
    std::string s;
    const char *sep = "";
    // Entries come out in the table's own order. The expected dumps list keys sorted byte by byte,
    // with "w.F" before "w.f", so they rely on the table keeping that order.
    for (const auto &entry : table) {
        // An entry that is not set still prints its value after "=(unset)".
        s += sep + Utf8(entry.first) + (entry.second.IsSet() ? "=" : "=(unset)") +
             DumpValue(entry.second.GetValue());
        sep = ";";
    }
    return s;
}

// Keeps what was delivered: a dump taken during the call, and a shallow copy
// of the table (its lists are shared with the session's table).
class CapturingOwner : public RecordingOwner {
public:
    void DeliverData(const wxString &window, ValueTable &values) override
    {
        // The base class records the call first. The dump is then taken during delivery, because
        // the row tables are freed once DeliverData returns.
        RecordingOwner::DeliverData(window, values);
        windows.push_back(Utf8(window));
        dumps.push_back(DumpTable(values));
        kept = values;
    }
    std::vector<std::string> windows;
    std::vector<std::string> dumps;
    ValueTable kept;
};

// Names of the zv_blob_ files in dir.
std::vector<std::string> BlobFiles(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            // rfind(prefix, 0) == 0 tests whether the name starts with the prefix, so other files
            // in the directory do not count.
            if (std::string(e->d_name).rfind(ZVTerm::kBlobPrefix, 0) == 0)
                names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

bool WaitReadable(int fd)
{
    // Waits up to 5000 ms for the descriptor to become readable. It returns false on timeout or
    // error, so the caller fails instead of blocking in ProcessPackets.
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) == 1;
}

// A logged-in session whose current data window is "w", with the system
// temporary directory pointed at a private one.
class ValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old TMPDIR is saved so TearDown can restore it, or remove it if it was unset.
        const char *old = getenv("TMPDIR");
        m_hadTmp = old != nullptr;
        if (old)
            m_oldTmp = old;
        tmp = home.Path() + "/tmp";
        // mkdir fails if the directory already exists, so each test starts with an empty directory
        // for binary values.
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
        setenv("TMPDIR", tmp.c_str(), 1);
        Connect("UTF-8");
    }
    void TearDown() override
    {
        // The session goes before the peer, and TMPDIR is restored only after both are gone.
        session.reset();
        peer.reset();
        if (m_hadTmp)
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    void Connect(const wxString &encoding)
    {
        // The old session is dropped before its peer is replaced, because it still refers to the
        // old connection.
        session.reset();
        peer.reset(new ScriptedPeer);
        owner.reset(new CapturingOwner);
        session = LoggedInSession(*peer, owner.get(), encoding);
        ASSERT_TRUE(session);
        // A 0x08 packet naming "w" makes "w" the current data window once ProcessPackets has read
        // it.
        peer->Send(Wire().Byte(0x08).Str("w").Int(1));
        ASSERT_TRUE(WaitReadable(session->GetDescriptor()));
        session->ProcessPackets();
        ASSERT_EQ(session->GetCurrentDataWindow(), "w");
        // Clears the calls made by the setup, so each case sees only its own deliveries.
        owner->calls.clear();
    }

    // Sends value (the bytes after the class byte) and decodes it.
    bool Decode(const std::string &value, bool closeAfter = false)
    {
        peer->Send(value);
        if (closeAfter)
            peer->Close();
        // RecvWindowData reads one value with no class byte in front and delivers it under the
        // current window "w".
        return session->RecvWindowData();
    }

    TempHome home;
    std::string tmp;
    std::unique_ptr<ScriptedPeer> peer; // outlives the session
    std::unique_ptr<CapturingOwner> owner;
    std::unique_ptr<ZVTerm::Session> session;

private:
    bool m_hadTmp = false;
    std::string m_oldTmp;
};

// ---------------------------------------------------------------------------
// Decoding

Wire Rec(int n)
{
    // A record starts with 0x82 and a field count. As the cases show, each field is then a name
    // string followed by its value.
    return Wire().Byte(0x82).Int(n);
}

struct DecodeCase {
    const char *what;
    std::string value;
    const char *table;
};

std::vector<DecodeCase> DecodeCases()
{
    // Names join with dots below the window name. Inside a row, a record's fields are keyed by
    // their five-digit position, not their name: f and g become 00000 and 00001, and a nested
    // record's fields hang below that position, as in 00001.c. For the decimal, flen 5 and slen 2
    // pad 1.5 to 001.50.
    return {
        {"naming example",
         Rec(4).Str("a").Byte(0x11).Int(1)
             .Str("b").Raw(Rec(1).Str("c").Byte(0x23).Str("x"))
             .Str("d").Byte(0x81).Int(2).Byte(0x11).Int(5).Byte(0x11).Int(6)
             .Str("e").Byte(0x81).Int(1)
             .Raw(Rec(2).Str("f").Byte(0x11).Int(1).Str("g").Byte(0x23).Str("y")),
         "w.a=long:1;w.b.c=string:x;w.d=list[long:5,long:6];"
         "w.e=list[rows{00000=long:1;00001=string:y}]"},
        {"only T is true",
         Rec(5).Str("t").Byte(0x12).Byte('T').Str("F").Byte(0x12).Byte('F')
             .Str("f").Byte(0x12).Byte('f').Str("one").Byte(0x12).Byte('1')
             .Str("zero").Byte(0x12).Byte(0),
         "w.F=bool:0;w.f=bool:0;w.one=bool:0;w.t=bool:1;w.zero=bool:0"},
        {"integer top value under the bare window name", Wire().Byte(0x11).Int(-7),
         "w=long:-7"},
        {"empty array", Rec(1).Str("l").Byte(0x81).Int(0), "w.l=list[]"},
        {"every text code",
         Rec(4).Str("p").Byte(0x21).Str("1").Str("q").Byte(0x22).Str("2")
             .Str("r").Byte(0x23).Str("").Str("s").Byte(0x24).Str(wxString::FromUTF8("\xc3\xa9")),
         "w.p=string:1;w.q=string:2;w.r=string:;w.s=string:\xc3\xa9"},
        {"decimal, normalised on arrival",
         Rec(1).Str("n").Byte(0x14).Int(5).Int(2).Str("1.5"), "w.n=Fixed:5:2:001.50"},
        {"empty binary value", Rec(1).Str("b").Byte(0x31).Length(0), "w.b=string:"},
        {"array inside an array keeps the outer positions",
         Rec(1).Str("m").Byte(0x81).Int(2)
             .Byte(0x81).Int(2).Byte(0x11).Int(1).Byte(0x11).Int(2)
             .Byte(0x11).Int(3),
         "w.m=list[list[long:1,long:2],long:3]"},
        {"record inside a row keeps its field names below the position",
         Rec(1).Str("e").Byte(0x81).Int(1)
             .Raw(Rec(2).Str("f").Byte(0x11).Int(1)
                      .Str("g").Raw(Rec(2).Str("c").Byte(0x23).Str("x")
                                        .Str("d").Byte(0x11).Int(4))),
         "w.e=list[rows{00000=long:1;00001.c=string:x;00001.d=long:4}]"},
        {"rows inside rows",
         Rec(1).Str("e").Byte(0x81).Int(1)
             .Raw(Rec(1).Str("inner").Byte(0x81).Int(2)
                      .Raw(Rec(1).Str("k").Byte(0x11).Int(8))
                      .Raw(Rec(0))),
         "w.e=list[rows{00000=list[rows{00000=long:8},rows{}]}]"},
        {"a name sent twice keeps the second value",
         Rec(2).Str("a").Byte(0x81).Int(1).Raw(Rec(1).Str("z").Byte(0x11).Int(1))
             .Str("a").Byte(0x11).Int(2),
         "w.a=long:2"},
    };
}

TEST_F(ValuesTest, DecodesNamesAndTypes)
{
    // Each case must give exactly one delivery to window "w". The dumps are cleared first so an
    // earlier case cannot satisfy the check.
    for (const DecodeCase &c : DecodeCases()) {
        SCOPED_TRACE(c.what);
        owner->dumps.clear();
        ASSERT_TRUE(Decode(c.value));
        ASSERT_EQ(owner->dumps.size(), 1u);
        EXPECT_EQ(owner->dumps[0], c.table);
        EXPECT_EQ(owner->windows.back(), "w");
    }
    EXPECT_TRUE(peer->Done());
    // The "empty binary value" case (0x31, length 0) is delivered as an empty string and must
    // create no file.
    EXPECT_TRUE(BlobFiles(tmp).empty()) << "a 0-length binary value makes no file";
}

TEST_F(ValuesTest, RowTablesAreFreedAfterDelivery)
{
    // Two row elements, each a one-field record. Their field f is keyed 00000 inside each row.
    ASSERT_TRUE(Decode(Rec(1).Str("e").Byte(0x81).Int(2)
                           .Raw(Rec(1).Str("f").Byte(0x11).Int(1))
                           .Raw(Rec(1).Str("f").Byte(0x11).Int(2))));
    ASSERT_EQ(owner->dumps.size(), 1u);
    EXPECT_EQ(owner->dumps[0], "w.e=list[rows{00000=long:1},rows{00000=long:2}]");
    // The owner's copy shares the list: the rows are gone and the pointers
    // cleared, so a second free (or a stale read) finds nothing.
    EXPECT_EQ(DumpTable(owner->kept), "w.e=list[rows(null),rows(null)]");
    ZVTerm::FreeRowTables(owner->kept);
}

TEST_F(ValuesTest, WindowDataGoesToTheWindowOfTheLastControlPacket)
{
    // Two control packets come before the data packet in one send. The 0x06 data then goes to "b",
    // the last window named.
    peer->Send(Wire().Byte(0x08).Str("a").Int(1).Byte(0x08).Str("b").Int(1)
                   .Byte(0x06).Raw(Rec(1).Str("x").Byte(0x11).Int(3)));
    ASSERT_TRUE(WaitReadable(session->GetDescriptor()));
    EXPECT_TRUE(session->ProcessPackets());
    ASSERT_EQ(owner->dumps.size(), 1u);
    EXPECT_EQ(owner->windows[0], "b");
    EXPECT_EQ(owner->dumps[0], "b.x=long:3");

    // A failing packet ends the run; the control packet after it waits.
    peer->Send(Wire().Byte(0x06).Byte(0x99).Byte(0x08).Str("c").Int(1));
    ASSERT_TRUE(WaitReadable(session->GetDescriptor()));
    // The 0x99 after 0x06 is a type code the decoder refuses. The run stops there, so the 0x08
    // naming "c" is left unprocessed.
    EXPECT_FALSE(session->ProcessPackets());
    EXPECT_EQ(owner->dumps.size(), 1u);
    EXPECT_EQ(session->GetCurrentDataWindow(), "b");
    EXPECT_TRUE(peer->Done());
}

// A hostile or broken server: every packet below must fail without
// delivering anything, leaking anything or leaving a file behind.
TEST_F(ValuesTest, BadPacketsFailWithoutDelivering)
{
    const std::string row = Rec(2).Str("f").Byte(0x11).Int(1).Str("g").Byte(0x23).Str("y");
    struct Case {
        const char *what;
        std::string value;
    } cases[] = {
        {"unknown type code 0x13", Rec(1).Str("a").Byte(0x13).Int(1)},
        {"unknown type code 0x00", Wire().Byte(0x00)},
        {"unknown code after complete rows",
         Rec(2).Str("e").Byte(0x81).Int(2).Raw(row).Raw(row).Str("z").Byte(0xFF)},
        {"unknown code inside a row being filled",
         Rec(1).Str("e").Byte(0x81).Int(2).Raw(row)
             .Raw(Rec(2).Str("f").Byte(0x11).Int(1).Str("g").Byte(0x7E))},
        {"unknown code inside rows inside a row",
         Rec(1).Str("e").Byte(0x81).Int(1)
             .Raw(Rec(1).Str("in").Byte(0x81).Int(2).Raw(row).Raw(Rec(1).Str("q").Byte(0x15)))},
        {"unknown code inside an array of arrays",
         Rec(1).Str("m").Byte(0x81).Int(2).Byte(0x81).Int(1).Raw(row).Byte(0x81).Int(1).Byte(0x01)},
        {"negative array count", Rec(1).Str("a").Byte(0x81).Int(-1)},
        {"negative record count", Rec(1).Str("a").Raw(Rec(-5))},
        {"negative text length", Rec(1).Str("a").Byte(0x23).Int(-2)},
        {"unknown code after a complete binary value",
         Rec(2).Str("b").Byte(0x40).Length(3).Raw("abc").Str("c").Byte(0x99)},
    };
    // Connect rebuilds the peer and session for each case, so the bytes a failed decode left
    // unread cannot reach the next one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Connect("UTF-8");
        EXPECT_FALSE(Decode(c.value));
        EXPECT_TRUE(owner->dumps.empty());
        EXPECT_TRUE(BlobFiles(tmp).empty());
    }
}

// Claims that only run out when the bytes do: with the connection closed
// after them, each fails at the end of what was sent.
TEST_F(ValuesTest, HugeClaimsFailWhenTheBytesRunOut)
{
    struct Case {
        const char *what;
        std::string value;
    } cases[] = {
        {"array of 2^31-1 elements", Rec(1).Str("a").Byte(0x81).Int(0x7FFFFFFF).Byte(0x11).Int(1)},
        {"array of 2^31-1 rows",
         Rec(1).Str("a").Byte(0x81).Int(0x7FFFFFFF).Raw(Rec(1).Str("f").Byte(0x11).Int(1))},
        {"record of 2^31-1 fields", Rec(0x7FFFFFFF).Str("a").Byte(0x11).Int(1)},
        {"binary value longer than what follows",
         Rec(1).Str("b").Byte(0x32).Length(0xFFFFFFFFu).Raw(std::string(5000, 'x'))},
        {"text longer than what follows", Rec(1).Str("t").Byte(0x23).Int(1000).Raw("abc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Connect("UTF-8");
        // closeAfter makes the peer close after the short body, so each decode reaches the end of
        // the stream instead of waiting out a timeout.
        EXPECT_FALSE(Decode(c.value, true));
        EXPECT_TRUE(owner->dumps.empty());
        EXPECT_TRUE(BlobFiles(tmp).empty()) << "partial binary value left behind";
    }
}

TEST_F(ValuesTest, NestingIsBounded)
{
    // Builds depth - 1 wrappers around one integer. For arrays each level is an array of one
    // element; for records it is a one-field record named "r". Depth 3 gives two wrappers around
    // the 0x11 value 1.
    auto nested = [](int depth, bool arrays) {
        Wire w;
        for (int i = 1; i < depth; ++i) {
            if (arrays)
                w.Byte(0x81).Int(1);
            else
                w.Raw(Rec(1)).Str("r");
        }
        return w.Byte(0x11).Int(1);
    };
    for (bool arrays : {false, true}) {
        SCOPED_TRACE(arrays ? "arrays" : "records");
        Connect("UTF-8");
        // Exactly kMaxValueDepth levels, counting the integer, must decode. The next two decodes
        // show that one level more fails.
        ASSERT_TRUE(Decode(nested(ZVTerm::kMaxValueDepth, arrays)));
        ASSERT_EQ(owner->dumps.size(), 1u);

        // Far deeper than any screen: fails before the stack does, with the
        // rest of the packet still unread.
        Connect("UTF-8");
        EXPECT_FALSE(Decode(nested(ZVTerm::kMaxValueDepth + 1, arrays)));
        Connect("UTF-8");
        EXPECT_FALSE(Decode(nested(5000, arrays)));
        EXPECT_TRUE(owner->dumps.empty());
        EXPECT_TRUE(peer->WaitIdle()); // all of it reached the client's socket
    }
}

TEST_F(ValuesTest, TruncationAtEveryByteFailsCleanly)
{
    const std::string full =
        Rec(5).Str("a").Byte(0x11).Int(1)
            .Str("n").Byte(0x14).Int(5).Int(2).Str("1.25")
            .Str("b").Byte(0x31).Length(10).Raw("0123456789")
            .Str("e").Byte(0x81).Int(2)
            .Raw(Rec(2).Str("f").Byte(0x12).Byte('T').Str("g").Byte(0x23).Str("y"))
            .Raw(Rec(1).Str("m").Byte(0x81).Int(1).Raw(Rec(1).Str("k").Byte(0x22).Str("z")))
            .Str("t").Byte(0x23).Str("end");
    // Every prefix of a valid packet, the empty one included, must fail with nothing delivered and
    // no binary file left. The close after each prefix makes the reads hit the end of the stream.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Connect("UTF-8");
        EXPECT_FALSE(Decode(full.substr(0, cut), true));
        ASSERT_TRUE(owner->dumps.empty());
        ASSERT_TRUE(BlobFiles(tmp).empty());
    }
    Connect("UTF-8");
    // The full packet decodes. Its one binary value leaves exactly one file, as the last check
    // shows.
    ASSERT_TRUE(Decode(full));
    ASSERT_EQ(owner->dumps.size(), 1u);
    const std::string &dump = owner->dumps[0];
    EXPECT_NE(dump.find("w.e=list[rows{00000=bool:1;00001=string:y},"
                        "rows{00000=list[rows{00000=string:z}]}]"),
              std::string::npos)
        << dump;
    EXPECT_EQ(BlobFiles(tmp).size(), 1u) << "the delivered binary value stays for its control";
}

// ---------------------------------------------------------------------------
// Binary values

TEST_F(ValuesTest, BinaryValueStreamsIntoOnePrivateTemporaryFile)
{
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 256);
    // In pieces, so the reads cross the server's writes.
    peer->Send(Wire().Length(10000).Raw(bytes.substr(0, 3000)))
        .Pause(milliseconds(20))
        .Send(bytes.substr(3000));
    wxString path;
    ASSERT_TRUE(session->RecvBlob(path));
    const std::string p = Utf8(path);
    // The file must lie in the TMPDIR set up in SetUp and start with kBlobPrefix.
    EXPECT_EQ(p.rfind(tmp + "/" + ZVTerm::kBlobPrefix, 0), 0u) << p;
    EXPECT_EQ(FileMode(p), 0600);
    EXPECT_TRUE(ReadFileBytes(p) == bytes);
    EXPECT_EQ(BlobFiles(tmp).size(), 1u);

    // Each value gets its own file.
    peer->Send(Wire().Length(1).Raw("z"));
    wxString second;
    ASSERT_TRUE(session->RecvBlob(second));
    EXPECT_NE(second, path);
    EXPECT_EQ(ReadFileBytes(Utf8(second)), "z");

    // A zero length gives an empty path and no file, so the count stays at the two files made
    // above.
    peer->Send(Wire().Length(0));
    wxString none = "stale";
    ASSERT_TRUE(session->RecvBlob(none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(BlobFiles(tmp).size(), 2u);
    EXPECT_TRUE(peer->Done());
}

TEST(BlobChunks, MovedInPiecesOfAtMost4096ThroughOneBuffer)
{
    struct Case {
        unsigned length;
        std::vector<int> chunks;
    } cases[] = {
        {10000, {4096, 4096, 1808}},
        {4096, {4096}},
        {4097, {4096, 1}},
        {1, {1}},
        {0, {}},
    };
    for (const Case &c : cases) {
        std::vector<int> reads, writes;
        std::vector<const char *> buffers;
        ASSERT_TRUE(ZVTerm::CopyInChunks(
            c.length,
            [&](char *buffer, int n) {
                reads.push_back(n);
                buffers.push_back(buffer);
                return true;
            },
            [&](const char *buffer, int n) {
                writes.push_back(n);
                buffers.push_back(buffer);
                return true;
            }));
        EXPECT_EQ(reads, c.chunks) << c.length;
        EXPECT_EQ(writes, c.chunks) << c.length;
        // Every read and write pointer equals the first one, which shows a single buffer is reused
        // for all chunks.
        for (const char *b : buffers)
            EXPECT_EQ(b, buffers.front());
    }

    // A failing read or write stops the copy at once.
    int calls = 0;
    EXPECT_FALSE(ZVTerm::CopyInChunks(
        10000, [&](char *, int) { return ++calls < 2; }, [](const char *, int) { return true; }));
    EXPECT_EQ(calls, 2);
    calls = 0;
    EXPECT_FALSE(ZVTerm::CopyInChunks(
        10000, [](char *, int) { return true; }, [&](const char *, int) { return ++calls > 5; }));
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------------------
// Upload and events

ControlData Data(const wxVariant &value, bool set = true)
{
    // A ControlData holding value, marked set unless set is false.
    ControlData d;
    d.SetValue(value);
    d.SetIsSet(set);
    return d;
}

std::string Upload(const wxString &window, const std::string &items)
{
    // An upload frame: 0x08, the window name, the items, and then the two bytes 0x81 0x81.
    return Wire().Byte(0x08).Str(window).Raw(items).Byte(0x81).Byte(0x81);
}

Wire Item(const wxString &name)
{
    // Each uploaded item starts with 0x06 and the full dotted name.
    return Wire().Byte(0x06).Str(name);
}

TEST_F(ValuesTest, UploadBytesAreExact)
{
    struct Staged {
        const char *name;
        wxVariant value;
    };
    struct Case {
        const char *what;
        std::vector<Staged> staged;
        std::string items;
    };
    // Items go out sorted by full name: "w.a.z" sorts before "w.b". Booleans are sent as 'T'
    // (0x54) or 'F' (0x46). Decimals are padded to their width, so 1.25 with 5 and 2 becomes
    // 001.25. The last case shows that arrays, void pointers, null variants and doubles are
    // dropped while the others around them are still sent.
    const Case cases[] = {
        {"nothing staged", {}, ""},
        {"booleans",
         {{"w.t", wxVariant(true)}, {"w.u", wxVariant(false)}},
         Item("w.t").Byte(0x12).Byte(0x54).Raw(Item("w.u").Byte(0x12).Byte(0x46))},
        {"sorted by full name whatever the staging order",
         {{"w.c", wxVariant(3L)}, {"w.b", wxVariant(2L)}, {"w.a.z", wxVariant("s")}},
         Item("w.a.z").Byte(0x23).Str("s")
             .Raw(Item("w.b").Byte(0x11).Int(2)).Raw(Item("w.c").Byte(0x11).Int(3))},
        {"the second staging of a name wins",
         {{"w.x", wxVariant("first")}, {"w.x", wxVariant(-1L)}},
         Item("w.x").Byte(0x11).Int(-1)},
        {"decimal as flen, slen, text",
         {{"w.n", wxVariant(new FixedData(5, 2, "1.25"))}},
         Item("w.n").Byte(0x14).Int(5).Int(2).Str("001.25")},
        {"text, also empty and not ASCII",
         {{"w.s", wxVariant("")}, {"w.t", wxVariant(wxString::FromUTF8("\xe5\x90\x8d"))}},
         Item("w.s").Byte(0x23).Int(0).Raw(Item("w.t").Byte(0x23).RawStr("\xe5\x90\x8d"))},
        {"values no upload can carry are left out whole",
         {{"w.a", wxVariant(1L)},
          {"w.l", wxVariant(wxArrayString())},
          {"w.p", wxVariant(static_cast<void *>(nullptr))},
          {"w.q", wxVariant()},
          {"w.r", wxVariant(4.5)},
          {"w.z", wxVariant(true)}},
         Item("w.a").Byte(0x11).Int(1).Raw(Item("w.z").Byte(0x12).Byte('T'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Staged &s : c.staged)
            session->StageValue(s.name, Data(s.value));
        // Done() after each case checks the exact bytes. The staged table must be empty
        // afterwards, or the next case's upload would carry stale items.
        peer->Expect(Upload("w", c.items), c.what);
        EXPECT_TRUE(session->SendWindowData("w"));
        ASSERT_TRUE(peer->Done());
    }
    // The table empties with every upload: nothing is sent twice.
    peer->Expect(Upload("w2", ""), "after the uploads");
    EXPECT_TRUE(session->SendWindowData("w2"));
    EXPECT_TRUE(peer->Done());
}

TEST_F(ValuesTest, OutOfRangeIntegerIsLeftOut)
{
    // Skipped where long is no wider than int, since 1 << 40 could not be stored.
    if (sizeof(long) <= sizeof(int))
        GTEST_SKIP() << "long is int here";
    // 2^40 does not fit the four-byte wire integer, so only w.ok is sent.
    session->StageValue("w.big", Data(wxVariant(long(1) << 40)));
    session->StageValue("w.ok", Data(wxVariant(7L)));
    peer->Expect(Upload("w", Item("w.ok").Byte(0x11).Int(7)));
    EXPECT_TRUE(session->SendWindowData("w"));
    EXPECT_TRUE(peer->Done());
}

TEST_F(ValuesTest, TextTheServerEncodingCannotCarryIsLeftOut)
{
    Connect("EUC-JP");
    const wxString kanji = wxString::FromUTF8("\xe5\x90\x8d");
    const wxString emoji = wxString::FromUTF8("\xf0\x9f\x98\x80");
    session->StageValue("w.a", Data(wxVariant(kanji)));
    session->StageValue("w.b", Data(wxVariant(emoji)));
    session->StageValue(emoji, Data(wxVariant(1L)));
    // Only w.a is sent: w.b's value and the entry whose name is the emoji itself cannot be encoded
    // in EUC-JP.
    peer->Expect(Upload("w", Item("w.a").Byte(0x23).RawStr("\xcc\xbe")), "upload");
    EXPECT_TRUE(session->SendWindowData("w"));

    // A window name it cannot carry sends nothing at all (and still empties).
    session->StageValue("w.a", Data(wxVariant(1L)));
    EXPECT_FALSE(session->SendWindowData(emoji));
    // An event it cannot carry is not sent either; the next one is.
    EXPECT_TRUE(session->SendEvent("w", emoji, "CLICKED"));
    EXPECT_TRUE(session->SendEvent("w", "button1", "CLICKED"));
    peer->Expect(Wire().Byte(0x05).Str("w").Str("button1").Str("CLICKED"), "event");
    EXPECT_TRUE(peer->Done());
}

TEST_F(ValuesTest, ActionSendsTheEventBeforeTheData)
{
    session->StageValue("w.entry1.value", Data(wxVariant("typed")));
    EXPECT_TRUE(session->SendEvent("w", "button1", "CLICKED"));
    EXPECT_TRUE(session->SendWindowData("w"));
    // The event (0x05, window, control, event name) must reach the wire before the upload, in the
    // order the calls were made.
    peer->Expect(Wire().Byte(0x05).Str("w").Str("button1").Str("CLICKED"), "event")
        .Expect(Upload("w", Item("w.entry1.value").Byte(0x23).Str("typed")), "upload");
    EXPECT_TRUE(peer->Done());
}

TEST_F(ValuesTest, ReceivedDecimalIsSentBackUnchanged)
{
    ASSERT_TRUE(Decode(Rec(1).Str("n").Byte(0x14).Int(5).Int(2).Str("001.25")));
    // Looks the value up in the owner's shallow copy, which is still valid for a decimal because
    // only row tables are freed.
    const ControlData &got = ZVTerm::LookupValue(owner->kept, "w.n");
    ASSERT_TRUE(got.IsSet());
    session->StageValue("w.n", got);
    peer->Expect(Upload("w", Item("w.n").Byte(0x14).Int(5).Int(2).Str("001.25")));
    EXPECT_TRUE(session->SendWindowData("w"));

    FixedData value;
    peer->Send(Wire().Int(3).Int(0).Str("-7"));
    ASSERT_TRUE(session->RecvFixed(value));
    EXPECT_TRUE(session->SendFixed(value));
    // RecvFixed normalises to the declared width, so -7 with flen 3 and slen 0 comes back out as
    // -07.
    peer->Expect(Wire().Int(3).Int(0).Str("-07"), "decimal");
    EXPECT_TRUE(peer->Done());
}

TEST_F(ValuesTest, SendsFailOnceTheServerHasGone)
{
    peer->Close();
    ASSERT_TRUE(peer->WaitIdle());
    // The first send after a close may still be accepted by the kernel;
    // keep sending until the broken connection shows.
    bool failed = false;
    // Tries up to 50 uploads of 1000 characters each, stopping at the first one that reports
    // failure.
    for (int i = 0; i < 50 && !failed; ++i) {
        session->StageValue("w.a", Data(wxVariant(wxString('x', 1000))));
        failed = !session->SendWindowData("w");
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(session->SendEvent("w", "b", "CLICKED")) << "events never report";
}

} // namespace
