// The run script's host entry: added to or updated in the user's hosts.xml
// without disturbing the user's other entries.
#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include "demo_hosts.h"
#include "support/temphome.h"

namespace {

// An existing host list with an outdated demo entry on port 7000 between two unrelated entries.
// One name contains an escaped ampersand and the other non-ASCII bytes, so a rewrite has to keep
// both intact.
const char *const kOthers =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<hosts>\n"
    "  <host configname=\"office &amp; lab\">\n"
    "    <hostname>srv1</hostname>\n"
    "    <port>9000</port>\n"
    "    <application>sales</application>\n"
    "    <serverencoding>EUC-JP</serverencoding>\n"
    "  </host>\n"
    "  <host configname=\"demo\">\n"
    "    <hostname>127.0.0.1</hostname>\n"
    "    <port>7000</port>\n"
    "    <application>demo</application>\n"
    "    <serverencoding>EUC-JP</serverencoding>\n"
    "  </host>\n"
    "  <host configname=\"\xE6\x9C\xAC\xE7\xA4\xBE\">\n" // a Japanese name
    "    <hostname>10.1.2.3</hostname>\n"
    "    <port>8000</port>\n"
    "    <application>hq</application>\n"
    "    <serverencoding>UTF-8</serverencoding>\n"
    "  </host>\n"
    "</hosts>\n";

// "name@host:port/application/encoding" per host element, in file order.
std::vector<std::string> Hosts(const std::string &path)
{
    // Returns one entry per host in file order, with entities resolved; for example, the first
    // host of kOthers becomes "office & lab@srv1:9000/sales/EUC-JP". A missing or malformed file
    // gives the single entry <unreadable>.
    std::vector<std::string> out;
    wxXmlDocument doc;
    if (!doc.Load(wxString::FromUTF8(path.c_str())) || !doc.GetRoot())
        return {"<unreadable>"};
    for (const wxXmlNode *h = doc.GetRoot()->GetChildren(); h; h = h->GetNext()) {
        if (h->GetName() != "host")
            continue;
        // Missing child elements show up as empty fields through operator[].
        std::map<wxString, wxString> f;
        for (const wxXmlNode *n = h->GetChildren(); n; n = n->GetNext())
            f[n->GetName()] = n->GetNodeContent();
        wxString s = h->GetAttribute("configname") + "@" + f["hostname"] + ":" + f["port"] + "/" +
                     f["application"] + "/" + f["serverencoding"];
        out.push_back(std::string(s.utf8_str().data()));
    }
    return out;
}

} // namespace

TEST(DemoHostEntry, AddsOrReplacesOnlyItsOwnEntry)
{
    // The demo entry the cases expect after every update: port 8000, replacing the 7000 in
    // kOthers.
    const std::string demo8000 = "demo@127.0.0.1:8000/demo/EUC-JP";
    const std::string office = "office & lab@srv1:9000/sales/EUC-JP";
    const std::string hq = "\xE6\x9C\xAC\xE7\xA4\xBE@10.1.2.3:8000/hq/UTF-8";
    std::string onlyOthers = kOthers;
    size_t a = onlyOthers.find("  <host configname=\"demo\">");
    // The +8 covers the seven characters of </host> and the newline after it, so onlyOthers is
    // kOthers with the whole demo element cut out.
    size_t b = onlyOthers.find("</host>", a) + 8;
    onlyOthers.erase(a, b - a);

    struct Case {
        const char *what;
        const char *before; // null: no file
        ZVDemo::HostListChange change;
        std::vector<std::string> after;
    } cases[] = {
        {"no host list yet", nullptr, ZVDemo::HostListChange::kAdded, {demo8000}},
        {"other hosts only", onlyOthers.c_str(), ZVDemo::HostListChange::kAdded, {office, hq, demo8000}},
        {"an outdated demo entry", kOthers, ZVDemo::HostListChange::kReplaced, {office, demo8000, hq}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        std::string path = home.Path() + "/hosts.xml";
        // Without before text no file is written, so UpdateHostList has to create the list.
        if (c.before)
            WriteFileBytes(path, c.before);
        std::string error;
        EXPECT_EQ(ZVDemo::UpdateHostList(path, ZVDemo::HostEntry(), error), c.change) << error;
        EXPECT_EQ(Hosts(path), c.after);
        std::string written = ReadFileBytes(path);
        // rfind at position 0 checks that the file begins with the declaration.
        EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << written;
        // The demo entry must be written with two-space indentation, one element per line.
        EXPECT_NE(written.find("\n  <host configname=\"demo\">\n    <hostname>127.0.0.1</hostname>\n"),
                  std::string::npos)
            << written;

        // Running again changes nothing, byte for byte.
        EXPECT_EQ(ZVDemo::UpdateHostList(path, ZVDemo::HostEntry(), error), ZVDemo::HostListChange::kUnchanged);
        EXPECT_EQ(ReadFileBytes(path), written);
    }
}

TEST(DemoHostEntry, LeavesAnUnreadableListAlone)
{
    TempHome home;
    std::string path = home.Path() + "/hosts.xml";
    // Not well-formed: hostname is closed by </host>.
    const std::string broken = "<hosts><host configname=\"mine\"><hostname>x</host>";
    WriteFileBytes(path, broken);
    std::string error;
    EXPECT_EQ(ZVDemo::UpdateHostList(path, ZVDemo::HostEntry(), error), ZVDemo::HostListChange::kFailed);
    EXPECT_FALSE(error.empty());
    // The original bytes must survive, and no temporary file may be left next to the list.
    EXPECT_EQ(ReadFileBytes(path), broken);
    EXPECT_FALSE(PathExists(path + ".tmp"));
}
