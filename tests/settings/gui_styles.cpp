/*
 * Tests how a control style turns a face, a family, a size and a zoom percentage into a cached
 * font. Also tests how a configuration loads a styles XML file into a table looked up by name.
 * Size tests build a style directly and compare the font's point size with the size scaled by zoom
 * and truncated. File tests write XML into a temporary home, load it and query styles by name.
 * They check that every unknown name shares one fallback style, and that zoom set on the
 * configuration reaches styles it has already handed out.
 */
#include <cstdio>

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>

#include "settings/configuration.h"
#include "settings/controlstyle.h"
#include "support/temphome.h"

namespace {

// A style's size is used as the font's point size, before zoom.
int Points(int size)
{
    return size;
}

// Prepends the XML declaration and appends a newline, so callers pass bare elements; the written
// path is returned for LoadStyles.
std::string WriteStyles(const TempHome &home, const std::string &body)
{
    std::string path = home.Path() + "/styles.xml";
    WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body + "\n");
    return path;
}

// Climbs two directories up from this source file's own path into resources, so it depends on
// __FILE__ carrying those directories.
wxString ShippedStylesPath()
{
    wxFileName f(wxString::FromUTF8(__FILE__));
    f.RemoveLastDir();
    f.RemoveLastDir();
    f.AppendDir("resources");
    f.SetFullName("styles.xml");
    return f.GetFullPath();
}

// Values of the fallback style: empty face, modern family, size 12, and a foreground colour that
// was never set (IsOk is false).
void ExpectDefault(ZVCtrl::ControlStyle *s)
{
    EXPECT_EQ(s->GetFace(), "");
    EXPECT_EQ(s->GetFamily(), wxFONTFAMILY_MODERN);
    EXPECT_EQ(s->GetSize(), Points(12));
    EXPECT_FALSE(s->GetForeground().IsOk());
}

TEST(ControlStyle, SizeFollowsZoom)
{
    struct Case {
        int pixels, zoom;
    };
    // The point size is the size times zoom over 100 in integers: 12 at 80 gives 9, 16 at 150
    // gives 24 and 20 at 60 gives 12.
    for (Case k : {Case{12, 100}, Case{12, 120}, Case{12, 80}, Case{16, 150}, Case{20, 60}}) {
        SCOPED_TRACE(testing::Message() << k.pixels << "px at " << k.zoom << "%");
        ZVCtrl::ControlStyle s;
        s.SetFont("Sans", false, k.pixels);
        s.SetZoom(k.zoom);
        EXPECT_EQ(s.GetFamily(), wxFONTFAMILY_ROMAN);
        EXPECT_EQ(s.GetSize(), Points(k.pixels));
        wxFont *f = s.GetFont();
        ASSERT_TRUE(f && f->IsOk());
        EXPECT_EQ(f->GetPointSize(), Points(k.pixels) * k.zoom / 100);
        EXPECT_EQ(f->GetFaceName(), "Sans");
        EXPECT_EQ(f->GetStyle(), wxFONTSTYLE_NORMAL);
        EXPECT_EQ(f->GetWeight(), wxFONTWEIGHT_NORMAL);
        EXPECT_FALSE(f->GetUnderlined());
        EXPECT_EQ(s.GetFont(), f); // cached until something changes
    }
}

TEST(ControlStyle, ZoomChangeBuildsANewFont)
{
    Configuration c;
    ZVCtrl::ControlStyle *s = c.GetStyle("anything");
    wxFont *before = s->GetFont();
    int size = before->GetPointSize();
    // Zoom is set on the configuration, not the style, yet the style pointer fetched earlier must
    // see it: its next font has twice its unscaled size.
    c.SetZoom(200);
    wxFont *after = s->GetFont();
    EXPECT_EQ(after->GetPointSize(), s->GetSize() * 2);
    EXPECT_NE(after->GetPointSize(), size);
    // SetFont after a zoom change keeps the zoom, so 40 becomes 80 points.
    s->SetFont("", true, 40);
    EXPECT_EQ(s->GetFont()->GetPointSize(), Points(40) * 2);
}

TEST(ControlStyle, ZoomAt120And80OfTwelvePoints)
{
    ZVCtrl::ControlStyle s;
    s.SetFont("", true, 12);
    ASSERT_EQ(s.GetSize(), 12);
    s.SetZoom(120);
    // 12 × 120 / 100 is 14.4 and 12 × 80 / 100 is 9.6; both truncate.
    EXPECT_EQ(s.GetFont()->GetPointSize(), 14);
    s.SetZoom(80);
    EXPECT_EQ(s.GetFont()->GetPointSize(), 9);
}

// Toolkit assertions become test failures instead of a dialog.
class AssertsFail {
public:
    // The lambda captures nothing, so it converts to the plain function pointer wxSetAssertHandler
    // takes; the previous handler is kept and restored on destruction.
    AssertsFail()
        : m_old(wxSetAssertHandler([](const wxString &, int, const wxString &,
                                      const wxString &cond, const wxString &msg) {
              ADD_FAILURE() << "toolkit assertion: " << cond.utf8_str().data() << " "
                            << msg.utf8_str().data();
          }))
    {
    }
    ~AssertsFail() { wxSetAssertHandler(m_old); }

private:
    wxAssertHandler_t m_old;
};

TEST(ControlStyle, AbsurdSizesStillGiveAFont)
{
    AssertsFail guard;
    // Sizes at or below zero, and sizes whose doubled value overflows int; each must still yield a
    // usable font of 0 to 10000 points with no toolkit assertion.
    for (int pixels : {-5, -1, 0, 1, 100000, 2000000000}) {
        SCOPED_TRACE(pixels);
        ZVCtrl::ControlStyle s;
        s.SetFont("", true, pixels);
        s.SetZoom(200);
        wxFont *f = s.GetFont();
        ASSERT_TRUE(f && f->IsOk());
        EXPECT_GE(f->GetPointSize(), 0);
        EXPECT_LE(f->GetPointSize(), 10000);
    }
}

TEST(StylesFile, LookupIsExactAndFallsBackToTheDefault)
{
    TempHome home;
    Configuration c;
    ASSERT_TRUE(c.LoadStyles(WriteStyles(home, "<styles><style name=\"clist\"><font size=\"20\"/></style></styles>")));
    ZVCtrl::ControlStyle *clist = c.GetStyle("clist");
    EXPECT_EQ(clist->GetSize(), Points(20));
    // Names match exactly: a case difference, a trailing space, the empty name and unknown names
    // all get the fallback, and every miss returns one shared object.
    for (const char *name : {"CLIST", "Clist", "clist ", "", "missing"}) {
        SCOPED_TRACE(name);
        ZVCtrl::ControlStyle *s = c.GetStyle(name);
        EXPECT_NE(s, clist);
        ExpectDefault(s);
        EXPECT_EQ(s, c.GetStyle("another missing one"));
    }
}

TEST(StylesFile, ReadingRules)
{
    TempHome home;
    Configuration c;
    // The root element's name is not checked; only direct children spelled style in lower case are
    // read.
    ASSERT_TRUE(c.LoadStyles(WriteStyles(home,
        "<anything>\n"
        "  <style name=\"dup\"><font size=\"10\"/></style>\n"
        "  <style name=\"dup\"><font face=\"Serif\" size=\"30\"/></style>\n"
        "  <style><font size=\"11\"/></style>\n"
        "  <style name=\"red300\"><fgcolor red=\"300\"/></style>\n"
        "  <style name=\"wrap\"><fgcolor red=\"256\" green=\"-1\" blue=\" 128x\"/></style>\n"
        "  <style name=\"bare\"><font/></style>\n"
        "  <style name=\"junk\"><font size=\"abc\" face=\"\"/><fgcolor red=\"x\" green=\"y\"/></style>\n"
        "  <style name=\"later\"><font size=\"10\"/><fgcolor red=\"1\"/>"
        "<font size=\"30\"/><fgcolor blue=\"2\"/><other size=\"99\"/></style>\n"
        "  <style name=\"colour only\"><fgcolor green=\"200\"/></style>\n"
        "  <Style name=\"ignored\"><font size=\"40\"/></Style>\n"
        "  <group><style name=\"nested\"/></group>\n"
        "</anything>")));

    struct Expect {
        const char *name;
        const char *face;
        int pixels;
        bool coloured;
        int r, g, b;
    };
    // A later duplicate replaces the earlier one, and a nameless style is stored under the empty
    // name. Colour parts are read like strtol and wrap modulo 256: 300 gives 44, 256 gives 0, -1
    // gives 255, " 128x" gives 128. Text with no digits reads as 0 but still sets a colour. A
    // later font or fgcolor replaces the earlier one whole, so "later" keeps only blue 2. An empty
    // font element leaves size 12.
    const Expect cases[] = {
        {"dup", "Serif", 30, false, 0, 0, 0},
        {"", "", 11, false, 0, 0, 0},
        {"red300", "", 12, true, 44, 0, 0},
        {"wrap", "", 12, true, 0, 255, 128},
        {"bare", "", 12, false, 0, 0, 0},
        {"junk", "", 0, true, 0, 0, 0},
        {"later", "", 30, true, 0, 0, 2},
        {"colour only", "", 12, true, 0, 200, 0},
    };
    for (const Expect &e : cases) {
        SCOPED_TRACE(e.name);
        ZVCtrl::ControlStyle *s = c.GetStyle(e.name);
        EXPECT_EQ(s->GetFace(), e.face);
        EXPECT_EQ(s->GetFamily(), wxFONTFAMILY_MODERN);
        EXPECT_EQ(s->GetSize(), Points(e.pixels));
        EXPECT_EQ(s->GetZoom(), 100);
        ASSERT_EQ(s->GetForeground().IsOk(), e.coloured);
        if (e.coloured) {
            EXPECT_EQ(s->GetForeground(), wxColour(e.r, e.g, e.b));
        }
        EXPECT_TRUE(s->GetFont() != nullptr);
    }
    // Capitalised Style elements and styles nested inside another element are not read.
    ExpectDefault(c.GetStyle("ignored"));
    ExpectDefault(c.GetStyle("nested"));
}

TEST(StylesFile, LoadedStylesStayAt100UntilTheNextSetZoom)
{
    TempHome home;
    Configuration c;
    // The zoom is set before loading, yet freshly loaded styles report 100 while the fallback
    // reports 150.
    c.SetZoom(150);
    ASSERT_TRUE(c.LoadStyles(WriteStyles(home, "<s><style name=\"a\"><font size=\"20\"/></style></s>")));
    EXPECT_EQ(c.GetStyle("a")->GetZoom(), 100);
    EXPECT_EQ(c.GetStyle("missing")->GetZoom(), 150);
    // Re-applying the same zoom pushes it to every style, so 20 points become 30.
    c.SetZoom(c.GetZoom());
    EXPECT_EQ(c.GetStyle("a")->GetZoom(), 150);
    EXPECT_EQ(c.GetStyle("a")->GetFont()->GetPointSize(), Points(20) * 150 / 100);
}

TEST(StylesFile, UnreadableFileKeepsTheTable)
{
    TempHome home;
    Configuration c;
    ASSERT_TRUE(c.LoadStyles(WriteStyles(home, "<s><style name=\"a\"><font size=\"20\"/></style></s>")));
    std::string bad = home.Path() + "/bad.xml";
    // Truncated XML and a missing file must both fail without clearing the table loaded before.
    WriteFileBytes(bad, "<s><style name=\"a\">");
    EXPECT_FALSE(c.LoadStyles(bad));
    EXPECT_FALSE(c.LoadStyles(home.Path() + "/missing.xml"));
    EXPECT_EQ(c.GetStyle("a")->GetSize(), Points(20));
}

TEST(StylesFile, ShippedFileDefinesTheNamesControlsLookUp)
{
    Configuration c;
    ASSERT_TRUE(c.LoadStyles(ShippedStylesPath()));
    ZVCtrl::ControlStyle *fallback = c.GetStyle("no such style");
    // The names controls ask for; each must find a real entry rather than the fallback, with a
    // positive size and a usable font.
    for (const char *name : {"clist", "html_normal", "html_fixed", "small", "large", "title",
                             "red", "blue", "green", "gray", "warning"}) {
        SCOPED_TRACE(name);
        ZVCtrl::ControlStyle *s = c.GetStyle(name);
        EXPECT_NE(s, fallback);
        EXPECT_GT(s->GetSize(), 0);
        ASSERT_TRUE(s->GetFont()->IsOk());
    }
    EXPECT_EQ(c.GetStyle("red")->GetForeground().Red(), 204);
    EXPECT_GT(c.GetStyle("large")->GetSize(), c.GetStyle("small")->GetSize());
}

} // namespace
