/*
 * Exercises ImageCtrl on small PNGs written into a per-test temporary home: the unscrollable view,
 * magnification with kept or reset scroll position, failed loads, scale bounds, and thumb drags
 * tied to a window manager's busy flag. SetUp shows a frame and Make creates each control as its
 * child, so TearDown's frame destruction removes the controls too. Pump drains events between
 * steps so scroll and size changes are applied before they are checked.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "ctrl/imagectrl.h"
#include "screen/basewindow.h"
#include "support/temphome.h"

namespace {

// Five rounds of pending events and yields, since handling one event may queue more; a fixed count
// keeps a test from spinning if events keep arriving.
void Pump()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

// A picture whose top-left pixel is red and the rest blue, saved as PNG.
std::string WritePng(const std::string &dir, const char *name, int w, int h)
{
    wxImage img(w, h);
    img.SetRGB(wxRect(0, 0, w, h), 0, 0, 255);
    img.SetRGB(0, 0, 255, 0, 0);
    const std::string path = dir + "/" + name;
    // EXPECT rather than ASSERT because gtest's fatal assertions only work in void functions; a
    // failed save still shows up later as a failed load.
    EXPECT_TRUE(img.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG));
    return path;
}

class ImageCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "image", wxDefaultPosition, wxSize(300, 300));
        frame->Show();
    }
    void TearDown() override
    {
        // Destroying the frame also destroys every ImageCtrl that Make created, which is why no
        // test deletes its control.
        frame->Destroy();
        Pump();
    }
    ImageCtrl *Make(bool scrollable)
    {
        ImageCtrl *c = new ImageCtrl(scrollable);
        // The 200x200 area is smaller than most test pictures, so a scrollable control has
        // something to scroll.
        c->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 200), wxHSCROLL | wxVSCROLL);
        return c;
    }
    bool Load(ImageCtrl *c, const std::string &path)
    {
        return c->LoadFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    }
    static wxSize Shown(ImageCtrl *c)
    {
        const wxBitmap *b = c->GetDisplayBitmap();
        // A missing or invalid bitmap counts as (0,0), so tests compare sizes without a null
        // check.
        return b && b->IsOk() ? b->GetSize() : wxSize(0, 0);
    }

    TempHome home;
    wxFrame *frame = nullptr;
};

TEST_F(ImageCtrlTest, LogoViewShowsPictureAtOwnSizeWithoutScrolling)
{
    ImageCtrl *c = Make(false);
    ASSERT_TRUE(Load(c, WritePng(home.Path(), "logo.png", 400, 300)));
    Pump();
    // Unscrollable: the 400x300 picture is not fitted into the 200x200 area, and neither a scroll
    // rate nor scrollbars appear although Create asked for both.
    EXPECT_EQ(Shown(c), wxSize(400, 300));
    int ux = -1, uy = -1;
    c->GetScrollPixelsPerUnit(&ux, &uy);
    EXPECT_EQ(ux, 0);
    EXPECT_EQ(uy, 0);
    EXPECT_FALSE(c->HasScrollbar(wxVERTICAL));
    EXPECT_FALSE(c->HasScrollbar(wxHORIZONTAL));
}

TEST_F(ImageCtrlTest, PageSizeDecidesWhetherScrollPositionSurvivesALoad)
{
    const std::string a = WritePng(home.Path(), "a.png", 300, 400);
    const std::string b = WritePng(home.Path(), "b.png", 300, 400);
    const std::string other = WritePng(home.Path(), "c.png", 310, 400);

    ImageCtrl *c = Make(true);
    ASSERT_TRUE(Load(c, a));
    // Scale 2 doubles 300x400 to 600x800, and the virtual size follows the shown bitmap.
    c->SetScale(2);
    EXPECT_EQ(Shown(c), wxSize(600, 800));
    int ux = 0, uy = 0;
    c->GetScrollPixelsPerUnit(&ux, &uy);
    EXPECT_EQ(ux, 10);
    EXPECT_EQ(uy, 10);
    EXPECT_EQ(c->GetVirtualSize(), wxSize(600, 800));

    // Scroll units are 10 pixels, so the view start (7,20) is the pixel offset (70,200).
    c->Scroll(7, 20);
    Pump();
    EXPECT_EQ(c->GetViewStart(), wxPoint(7, 20));

    // The next page of the same size: magnification and position stay.
    ASSERT_TRUE(Load(c, b));
    EXPECT_EQ(c->GetScale(), 2);
    EXPECT_EQ(Shown(c), wxSize(600, 800));
    EXPECT_EQ(c->GetViewStart(), wxPoint(7, 20));

    // Another size: magnification stays, view starts at the top left.
    ASSERT_TRUE(Load(c, other));
    EXPECT_EQ(c->GetScale(), 2);
    EXPECT_EQ(Shown(c), wxSize(620, 800));
    EXPECT_EQ(c->GetViewStart(), wxPoint(0, 0));
}

TEST_F(ImageCtrlTest, UnreadablePictureLeavesThePreviousOneShown)
{
    ImageCtrl *c = Make(true);
    ASSERT_TRUE(Load(c, WritePng(home.Path(), "a.png", 40, 30)));
    const std::string junk = home.Path() + "/junk.png";
    // Three ways to fail: a PNG signature followed by garbage, a real file cut to its first 40
    // bytes, and a path that does not exist.
    WriteFileBytes(junk, "\x89PNG\r\n\x1a\n not really");
    const std::string cut = home.Path() + "/cut.png";
    WriteFileBytes(cut, ReadFileBytes(home.Path() + "/a.png").substr(0, 40));
    wxLogNull quiet;
    for (const std::string &path : {junk, cut, home.Path() + "/missing.png"}) {
        EXPECT_FALSE(Load(c, path)) << path;
        EXPECT_EQ(Shown(c), wxSize(40, 30)) << path;
    }
    // A rescale after a failed load has nothing to rebuild from.
    c->SetScale(3);
    EXPECT_EQ(Shown(c), wxSize(40, 30));
}

TEST_F(ImageCtrlTest, MagnificationIsAtLeastOneAndBounded)
{
    ImageCtrl *c = Make(true);
    ASSERT_TRUE(Load(c, WritePng(home.Path(), "a.png", 64, 48)));
    struct Case { int scale; int expectScale; wxSize shown; };
    const Case cases[] = {
        {3, 3, wxSize(192, 144)},
        {0, 1, wxSize(64, 48)},
        {-4, 1, wxSize(64, 48)},
        // 64*48 pixels times 2000^2 would need terabytes: refused, the
        // previous picture stays.
        {2000, 2000, wxSize(64, 48)},
    };
    // Scales below 1 are stored as 1; 2000 is stored as asked, but 64x48 times 2000 would be
    // 128000x96000, so the bitmap from the previous case (scale 1) stays shown.
    for (const Case &k : cases) {
        c->SetScale(k.scale);
        EXPECT_EQ(c->GetScale(), k.expectScale) << k.scale;
        EXPECT_EQ(Shown(c), k.shown) << k.scale;
    }
}

TEST_F(ImageCtrlTest, ThumbDragMarksTheConnectionBusyAndHoldsStillWhileBusy)
{
    ImageCtrl *c = Make(true);
    ASSERT_TRUE(Load(c, WritePng(home.Path(), "a.png", 100, 1000)));
    Pump();
    // Created with new and released by Dispose at the end, not deleted.
    ZVCtrl::BaseWindow *manager = new ZVCtrl::BaseWindow();
    c->SetWindowManager(manager);

    // Sends a vertical scroll-window event through the control's own handler, as the scrollbar
    // thumb would; pos is in scroll units.
    auto thumb = [&](wxEventType type, int pos) {
        wxScrollWinEvent ev(type, pos, wxVERTICAL);
        ev.SetEventObject(c);
        c->GetEventHandler()->ProcessEvent(ev);
    };

    // Busy (waiting for the server): the view does not follow the thumb.
    manager->SetBusy(true);
    thumb(wxEVT_SCROLLWIN_THUMBTRACK, 30);
    EXPECT_EQ(c->GetViewStart().y, 0);
    EXPECT_FALSE(c->IsDragging());
    thumb(wxEVT_SCROLLWIN_THUMBRELEASE, 30);
    EXPECT_TRUE(manager->IsBusy()) << "a release must not clear busy it did not set";

    // Idle: the drag makes the connection busy and the view follows,
    // also on the later track events of the same drag.
    manager->SetBusy(false);
    thumb(wxEVT_SCROLLWIN_THUMBTRACK, 30);
    EXPECT_TRUE(manager->IsBusy());
    EXPECT_TRUE(c->IsDragging());
    EXPECT_EQ(c->GetViewStart().y, 30);
    // The second track event still moves the view although the manager is now busy: it belongs to
    // the drag that set the busy state.
    thumb(wxEVT_SCROLLWIN_THUMBTRACK, 45);
    EXPECT_EQ(c->GetViewStart().y, 45);
    thumb(wxEVT_SCROLLWIN_THUMBRELEASE, 45);
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_FALSE(c->IsDragging());

    // Without a window manager (the login logo) the thumb just scrolls.
    c->SetWindowManager(nullptr);
    thumb(wxEVT_SCROLLWIN_THUMBTRACK, 10);
    EXPECT_EQ(c->GetViewStart().y, 10);
    manager->Dispose();
    Pump();
}

} // namespace
