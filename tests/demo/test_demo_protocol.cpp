// The demo server seen from a raw client on a real socket: login replies,
// the screen list and downloads, answers to events and uploads, and what
// happens to clients that misbehave.
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "raw_client.h"

using namespace DemoTest;

namespace {

// Raw bytes of a file under the demo data directory. The read result is not checked, so callers
// compare against whatever was read.
std::string DataFile(const std::string &rel)
{
    std::string bytes;
    ZVDemo::ReadWholeFile(std::string(ZV_DEMO_DATA) + "/" + rel, bytes);
    return bytes;
}

// Sends an event and its upload, then reads n answer packets.
Reply Act(RawClient &c, const char *window, const char *widget, const char *event, const std::string &items,
          size_t n)
{
    // The event is followed by an upload for the same window: 0x08 and the window name, the given
    // items, then the two 0x81 bytes that end it (compare the bad-end case below). n is the number
    // of answer packets to read.
    c.Send(Event(window, widget, event) + Bytes().Byte(0x08).Str(window).Raw(items).Byte(0x81).Byte(0x81).b);
    return ReadPackets(c, n);
}

std::string Item(const char *key, const std::string &typedValue)
{
    // One upload item: 0x06, the key, then the already encoded type code and value, such as
    // Bytes().Byte(0x11).Int(1) for an int.
    return Bytes().Byte(0x06).Str(key).Raw(typedValue).b;
}

} // namespace

TEST(DemoLogin, RepliesByCredentialsAndVersion)
{
    ServerFixture f;
    ASSERT_TRUE(f.started);
    struct Case {
        const char *user, *password, *application, *version;
        int reply;
    } cases[] = {
        {"demo", "demo", "demo", "symbolic:blob:expand", 0x80},
        {"demo", "Pa55-w0rd", "demo", "symbolic:blob:expand", 0xF2},
        {"nobody", "demo", "demo", "symbolic:blob:expand", 0xF2},
        {"demo", "", "demo", "symbolic:blob:expand", 0xF2},
        {"demo", "demo", "payroll", "symbolic:blob:expand", 0xF3},
        {"demo", "demo", "demo", "symbolic:blob", 0xF1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + "/" + c.application + "/" + c.version);
        RawClient client(f.Port());
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(Login(c.user, c.password, c.application, c.version)));
        EXPECT_EQ(client.Byte(), c.reply);
        if (c.reply == 0x80)
            EXPECT_EQ(client.Byte(), 0x02) << "the screen list follows an accepted login";
        else
            EXPECT_TRUE(client.ClosedByPeer()) << "a refused client is disconnected";
    }
    // The password never reaches the log.
    for (const auto &line : f.server.Log())
        EXPECT_EQ(line.find("Pa55-w0rd"), std::string::npos) << line;
}

TEST(DemoScreens, ListHasRealSizesAndTimesAndDownloadsAreExact)
{
    ServerFixture f;
    ASSERT_TRUE(f.started);
    RawClient c(f.Port());
    ASSERT_TRUE(c.Send(Login("demo", "demo", "demo")));
    ASSERT_EQ(c.Byte(), 0x80);

    // The help screen's token is replaced by this resolved absolute path, so the expected bytes
    // are built here the same way.
    char resolved[PATH_MAX];
    std::string helpPage = std::string(ZV_DEMO_DATA) + "/help/index.html";
    ASSERT_TRUE(realpath(helpPage.c_str(), resolved));
    std::vector<std::string> names;
    int b = c.Byte();
    bool download = true;
    // Each 0x02 entry carries a name, a size, a modification time and a reserved int. The loop
    // ends at the first other byte, or at a negative value when reading fails.
    while (b == 0x02) {
        std::string name = c.Str();
        int32_t size = -1, mtime = -1, reserved = -1;
        ASSERT_TRUE(c.Int(size) && c.Int(mtime) && c.Int(reserved));
        names.push_back(name);
        SCOPED_TRACE(name);
        std::string path = std::string(ZV_DEMO_DATA) + "/screens/" + name + ".xml";
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        std::string expected = DataFile("screens/" + name + ".xml");
        // The help screen names the help page by its location on this machine.
        size_t token = expected.find("@DEMO_HELP_URI@");
        if (token != std::string::npos)
            expected.replace(token, 15, std::string("file://") + resolved);
        // The announced size is that of the substituted text, not of the file on disk.
        EXPECT_EQ(size, int32_t(expected.size()));
        EXPECT_EQ(mtime, int32_t(st.st_mtime));
        EXPECT_EQ(reserved, 0);
        // Alternate between downloading and claiming a current copy.
        if (download) {
            // 0x03 with the name requests the file; the answer is 0x07 followed by the body.
            ASSERT_TRUE(c.Send(Bytes().Byte(0x03).Str(name).b));
            ASSERT_EQ(c.Byte(), 0x07);
            std::string body;
            ASSERT_TRUE(c.RawStr(body));
            EXPECT_EQ(body, expected);
        } else {
            // 0x83 claims a current copy and gets no body, so the next byte read is the next
            // entry.
            ASSERT_TRUE(c.Send(Bytes().Byte(0x83).b));
        }
        download = !download;
        b = c.Byte();
    }
    ASSERT_GE(b, 0);
    EXPECT_NE(b, 0x02);
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names.front(), "menu") << "the first screen announced is shown at once";
    // 0x04 with an int 0 ends the screen list, as the log line below confirms. Three packets for
    // the menu follow.
    ASSERT_TRUE(c.Send(Bytes().Byte(0x04).Int(0).b));

    Reply r = ReadPackets(c, 3);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.packets, (std::vector<std::string>{"08 menu 1", "06 menu", "09 menu b_cust"}));
    EXPECT_EQ(r.data["menu"].Get("fixed1.user.value"), "text21:" + Utf8(U("利用者: demo")));
    EXPECT_GE(f.server.WaitForLog("<- screen list done (0x04 0)", 5000), 0);
}

TEST(DemoEvents, EventWithUploadIsAnsweredWithControlAndData)
{
    ServerFixture f;
    ASSERT_TRUE(f.started);
    RawClient c(f.Port());
    ASSERT_TRUE(LoginAndSettle(c));

    // Clicking b_cust answers with four packets: one for the menu, then the custlist screen, its
    // data and the search field.
    Reply r = Act(c, "menu", "b_cust", "CLICKED", "", 4);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.packets,
              (std::vector<std::string>{"08 menu 3", "08 custlist 1", "06 custlist", "09 custlist search"}));
    EXPECT_EQ(r.data["custlist"].Get("fixed1.scroll1.clist1.count"), "int:10");
    EXPECT_EQ(r.data["custlist"].Get("fixed1.scroll1.clist1.item[0].code"), "text21:C0001");

    // A search typed in Japanese, uploaded as EUC-JP, narrows the list.
    std::string text = Bytes().Byte(0x23).Str(U("東京")).b;
    r = Act(c, "custlist", "search", "ACTIVATE", Item("custlist.fixed1.search.value", text), 3);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.packets, (std::vector<std::string>{"08 custlist 1", "06 custlist", "09 custlist search"}));
    const Flat &list = r.data["custlist"];
    EXPECT_EQ(list.Get("fixed1.scroll1.clist1.count"), "int:2");
    EXPECT_EQ(list.Get("fixed1.scroll1.clist1.item[1].code"), "text21:C0010");
    EXPECT_EQ(list.Get("fixed1.search.value"), "text22:" + Utf8(U("東京")));
    EXPECT_EQ(list.Get("fixed1.edit.state"), "int:4") << "nothing selected yet";
    EXPECT_GE(f.server.WaitForLog("<- event \"custlist\" \"search\" \"ACTIVATE\"", 5000), 0);
    EXPECT_GE(f.server.WaitForLog("<- upload \"custlist\" custlist.fixed1.search.value=text23:\"" +
                                      Utf8(U("東京")) + "\"",
                                  5000),
              0);

    // Selecting the second row enables the row buttons and names it.
    std::string sel = Item("custlist.fixed1.scroll1.clist1.row", Bytes().Byte(0x11).Int(0).b) +
                      Item("custlist.fixed1.scroll1.clist1.select[0]", "\x12\x46") +
                      Item("custlist.fixed1.scroll1.clist1.select[1]", "\x12\x54");
    r = Act(c, "custlist", "clist1", "SELECT", sel, 2);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data["custlist"].Get("fixed1.scroll1.clist1.select[1]"), "bool:T");
    EXPECT_EQ(r.data["custlist"].Get("fixed1.scroll1.clist1.select[0]"), "bool:F");
    EXPECT_EQ(r.data["custlist"].Get("fixed1.edit.state"), "int:0");
    EXPECT_NE(r.data["custlist"].Get("fixed1.selected.value").find("C0010"), std::string::npos);
}

// A walk through the application touches every type code the client
// decodes, arrays of records included, and the invoice pages arrive as the
// exact PNG files.
TEST(DemoEvents, TourUsesEveryTypeCode)
{
    ServerFixture f;
    ASSERT_TRUE(f.started);
    RawClient c(f.Port());
    Reply first;
    ASSERT_TRUE(LoginAndSettle(c, &first));
    // Type codes already seen in the menu data of the login reply form the starting set.
    std::set<int> codes = first.data["menu"].codes;
    bool recordInArray = false;
    // Merges each reply's type codes and record-in-array flag into the running totals. An ASSERT
    // inside this lambda returns only from the lambda, so the test goes on after a failed reply.
    auto take = [&](const Reply &r) {
        ASSERT_TRUE(r.ok);
        for (const auto &d : r.data) {
            codes.insert(d.second.codes.begin(), d.second.codes.end());
            recordInArray = recordInArray || d.second.recordInArray;
        }
    };
    take(Act(c, "menu", "b_cust", "CLICKED", "", 4));
    take(Act(c, "custlist", "clist1", "SELECT", Item("custlist.fixed1.scroll1.clist1.select[0]", "\x12T"), 2));

    Reply edit = Act(c, "custlist", "edit", "CLICKED", "", 3);
    take(edit);
    EXPECT_EQ(edit.packets, (std::vector<std::string>{"08 custedit 1", "06 custedit", "09 custedit name"}));
    const Flat &form = edit.data["custedit"];
    // A decimal is reported as precision 9, scale 0 and its digit string.
    EXPECT_EQ(form.Get("fixed1.note1.page1.credit.value"), "dec:9:0:005000000");
    EXPECT_EQ(form.Get("fixed1.note1.page1.rank_a.value"), "bool:T");
    EXPECT_EQ(form.Get("fixed1.note1.page1.pref.pref_entry.value"), "text22:" + Utf8(U("東京都")));

    // Changing the credit limit and the rank, then saving, reaches the list.
    std::string changes = Item("custedit.fixed1.note1.page1.credit.value",
                               Bytes().Byte(0x14).Int(9).Int(0).Str("007500000").b) +
                          Item("custedit.fixed1.note1.page1.rank_a.value", "\x12" "F");
    take(Act(c, "custedit", "rank_a", "CLICKED", changes, 2));
    take(Act(c, "custedit", "rank_c", "CLICKED", Item("custedit.fixed1.note1.page1.rank_c.value", "\x12T"), 2));
    Reply saved = Act(c, "custedit", "save", "CLICKED", "", 4);
    take(saved);
    EXPECT_EQ(saved.packets,
              (std::vector<std::string>{"08 custedit 3", "08 custlist 1", "06 custlist", "09 custlist search"}));
    // The saved credit of 7500000 appears in the list with thousands separators.
    EXPECT_EQ(saved.data["custlist"].Get("fixed1.scroll1.clist1.item[0].credit"), "text22:7,500,000");
    // The contact column ends with the rank C chosen before saving.
    EXPECT_EQ(saved.data["custlist"].Get("fixed1.scroll1.clist1.item[0].contact"), "text23:03-1234-5678  C");

    Reply page = Act(c, "custlist", "invoice", "CLICKED", "", 4);
    take(page);
    // The preview's object data must equal the PNG file byte for byte.
    const std::string key = "fixed1.scroll1.view1.preview.objectdata";
    EXPECT_EQ(page.data["invoice"].binaries[key], DataFile("invoice/page-1.png"));
    EXPECT_EQ(page.data["invoice"].Get("fixed1.prev.state"), "int:4");
    // Two clicks on next show pages 2 and 3. On the last page the next button has state 4, as prev
    // had on page 1.
    for (int p = 2; p <= 3; ++p) {
        page = Act(c, "invoice", "next", "CLICKED", "", 2);
        take(page);
        EXPECT_EQ(page.data["invoice"].binaries[key], DataFile("invoice/page-" + std::to_string(p) + ".png"));
    }
    EXPECT_EQ(page.data["invoice"].Get("fixed1.next.state"), "int:4");

    // Back from the invoice to the list, then back from the list to the menu.
    take(Act(c, "invoice", "back", "CLICKED", "", 4));
    take(Act(c, "custlist", "back", "CLICKED", "", 4));
    Reply status = Act(c, "menu", "b_status", "CLICKED", "", 4);
    take(status);
    EXPECT_EQ(status.data["status"].Get("fixed1.timer1.value"), "int:5");
    // Leaving the status screen stops its timer before the menu is shown.
    Reply back = Act(c, "status", "back", "CLICKED", "", 5);
    EXPECT_EQ(back.packets,
              (std::vector<std::string>{"08 status 3", "06 status", "08 menu 1", "06 menu", "09 menu b_cust"}));
    EXPECT_EQ(back.data["status"].Get("fixed1.timer1.value"), "int:0");

    // Every listed code must have been sent at least once during the tour; records inside arrays
    // are checked separately.
    for (int code : {0x11, 0x12, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x40, 0x81, 0x82})
        EXPECT_TRUE(codes.count(code)) << "type code " << std::hex << code << " never sent";
    EXPECT_TRUE(recordInArray);
}

// Misbehaving clients are logged and dropped; the server goes on serving.
TEST(DemoBadInput, DropsMisbehavingClientsAndKeepsServing)
{
    // Short enough to keep the test quick, long enough for a loaded machine
    // to finish the login exchange of the well-behaved clients in time.
    ServerFixture f(/*readTimeoutMs=*/2000);
    ASSERT_TRUE(f.started);
    struct Case {
        const char *what;
        std::string bytes;
        bool loginFirst;
        const char *logged;
    } cases[] = {
        {"garbage instead of a login", "GET / HTTP/1.0\r\n\r\n", false, "expected a login request (0x01), got 0x47"},
        {"a login cut short", Login("demo", "demo", "demo").substr(0, 9), false, "timeout"},
        {"a hostile string length", Bytes().Byte(0x01).Int(0x7fffffff).b, false, "bad string length"},
        {"silence", "", false, "timeout (waiting for the login request)"},
        {"an unknown packet class", "\x42", true, "unknown packet class 0x42"},
        {"an event without its upload", Event("menu", "b_cust", "CLICKED"), true, "no data upload after an event"},
        {"an upload with an unknown type code",
         Bytes().Byte(0x08).Str("menu").Byte(0x06).Str("menu.x").Byte(0x99).b, true, "unknown type code 0x99"},
        {"an upload with a bad end", Bytes().Byte(0x08).Str("menu").Byte(0x81).Byte(0x00).b, true,
         "ends with 0x81 0x81"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // from limits the log search to lines written after this case began, so an earlier case's
        // message cannot satisfy it.
        size_t from = f.server.Log().size();
        RawClient bad(f.Port());
        ASSERT_TRUE(bad.Connected());
        // Cases with loginFirst send their bytes after a completed login, which tests the reads
        // after the screen list rather than the login read.
        if (c.loginFirst) {
            ASSERT_TRUE(LoginAndSettle(bad));
        }
        bad.Send(c.bytes);
        int at = f.server.WaitForLog(c.logged, 5000, from);
        EXPECT_GE(at, 0);
        if (at >= 0) {
            // The matched line must also report that the client was dropped.
            EXPECT_NE(f.server.Log()[size_t(at)].find("dropped"), std::string::npos) << f.server.Log()[size_t(at)];
        }
        EXPECT_TRUE(bad.ClosedByPeer());

        // A fresh well-behaved client after each case checks that the server still serves.
        RawClient good(f.Port());
        EXPECT_TRUE(LoginAndSettle(good)) << "the server still serves after " << c.what;
    }
}

TEST(DemoBadInput, ClientsThatVanishMidExchangeAreDropped)
{
    ServerFixture f;
    ASSERT_TRUE(f.started);
    // Gone while the screen list waits for an answer.
    {
        RawClient c(f.Port());
        ASSERT_TRUE(c.Send(Login("demo", "demo", "demo")));
        ASSERT_EQ(c.Byte(), 0x80);
        // Leaving after the first entry makes the server wait for an answer that never comes.
        ASSERT_EQ(c.Byte(), 0x02);
    }
    EXPECT_GE(f.server.WaitForLog("closed by the client (waiting for the answer to a screen entry)", 5000), 0);
    // Gone in the middle of an upload.
    {
        RawClient c(f.Port());
        ASSERT_TRUE(LoginAndSettle(c));
        // The upload stops right after an item's 0x06, so the server is mid-item when the socket
        // closes.
        c.Send(Event("menu", "b_cust", "CLICKED") + Bytes().Byte(0x08).Str("menu").Byte(0x06).b);
    }
    EXPECT_GE(f.server.WaitForLog("closed by the client (data upload)", 5000), 0);
    // WaitIdle lets both sessions wind down before the client count is checked against zero.
    EXPECT_TRUE(f.server.WaitIdle(5000));
    EXPECT_EQ(f.server.Data().Clients(), 0) << "every dropped session was counted out";
}

TEST(DemoBadInput, SilentClientDoesNotHoldUpOthers)
{
    // A 60 s read timeout keeps the silent client connected for the whole test.
    ServerFixture f(/*readTimeoutMs=*/60000);
    ASSERT_TRUE(f.started);
    RawClient silent(f.Port());
    ASSERT_TRUE(silent.Connected());
    // The silent one is still waited for while two others log in and work.
    RawClient a(f.Port()), b(f.Port());
    ASSERT_TRUE(LoginAndSettle(a));
    ASSERT_TRUE(LoginAndSettle(b));
    Reply r = Act(a, "menu", "b_status", "CLICKED", "", 4);
    ASSERT_TRUE(r.ok);
    // Only a and b count as connected clients; the silent client never logged in.
    EXPECT_EQ(r.data["status"].Get("fixed1.frame1.clients.value"),
              "text21:" + Utf8(U("接続中の端末: 2")));
    // A wait of 0 checks the log as it stands: nothing may have been dropped.
    EXPECT_EQ(f.server.WaitForLog("dropped", 0), -1);
}

TEST(DemoBadInput, RefusesClientsBeyondTheLimit)
{
    // With a limit of one client, the second connection is closed at once while the first stays
    // logged in.
    ServerFixture f(5000, /*maxClients=*/1);
    ASSERT_TRUE(f.started);
    RawClient first(f.Port());
    ASSERT_TRUE(LoginAndSettle(first));
    RawClient second(f.Port());
    EXPECT_TRUE(second.ClosedByPeer());
    EXPECT_GE(f.server.WaitForLog("too many clients", 5000), 0);
}

TEST(DemoBadInput, UploadsAreBoundedAsAWholeAndLoggedOnOneLine)
{
    ServerFixture f(/*readTimeoutMs=*/20000);
    ASSERT_TRUE(f.started);
    {
        // A key with a line break stays on its line in the log.
        RawClient c(f.Port());
        ASSERT_TRUE(LoginAndSettle(c));
        // The key contains a newline, which the log must show escaped as \x0A.
        Reply r = Act(c, "menu", "nothing", "CLICKED", Item("menu.a\nb", Bytes().Byte(0x11).Int(1).b), 2);
        EXPECT_TRUE(r.ok);
        int at = f.server.WaitForLog("<- upload \"menu\" menu.a\\x0Ab=int:1", 5000);
        EXPECT_GE(at, 0);
    }
    {
        // Each text is allowed 1 MiB, but not seventeen of them in one upload.
        RawClient c(f.Port());
        ASSERT_TRUE(LoginAndSettle(c));
        // Seventeen 1 MiB texts make the upload exceed 16 MiB. The expected log line names the
        // 1048576-byte length, so the overrun is reported at a string that no longer fits the
        // upload's total.
        std::string big(1 << 20, 'x');
        Bytes upload;
        upload.Byte(0x08).Str("menu");
        for (int i = 0; i < 17; ++i)
            upload.Byte(0x06).Str(wxString::Format("menu.t%d", i)).Byte(0x23).Int(int32_t(big.size())).Raw(big);
        c.Send(upload.b);
        EXPECT_GE(f.server.WaitForLog("dropped: bad string length 1048576 (data upload)", 10000), 0);
    }
    // A good client afterwards confirms that the server survived both uploads.
    RawClient good(f.Port());
    EXPECT_TRUE(LoginAndSettle(good));
}
