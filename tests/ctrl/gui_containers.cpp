/*
 * Loads window descriptions as XML into a ScreenHarness at a given zoom and checks how container
 * controls are built. A GtkWindow becomes a panel inside the main frame, or a frame of its own for
 * the exact dialog type. Fixed panels fill their container, separators become static lines, and
 * frames, scrolled windows and viewports become plain widgets. Widgets get the declared geometry
 * times zoom/100, while the controls keep the unscaled numbers. The last test covers a
 * column-title fixed panel that builds its text from parts instead of creating a widget.
 */
#include <string>

#include <gtest/gtest.h>
#include <wx/control.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/statline.h>

#include "ctrl/containers.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"
#include "support/gui/screenharness.h"

using namespace ZVCtrl;
using ZVG::ScreenHarness;
using ZVG::WidgetXml;

namespace {

std::string Size(const std::string &w, const std::string &h)
{
    return "<width>" + w + "</width><height>" + h + "</height>";
}

// Coordinates and sizes are written as decimal text, since the loader reads them from XML element
// content.
std::string Geometry(int x, int y, int w, int h)
{
    return "<x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y>" +
           Size(std::to_string(w), std::to_string(h));
}

// Builds one widget element; inner holds property elements and child widgets in order, so nesting
// calls gives the tree.
std::string Raw(const std::string &cls, const std::string &name, const std::string &inner)
{
    return "<widget><class>" + cls + "</class><name>" + name + "</name>" + inner + "</widget>";
}

} // namespace

TEST(Containers, WindowPanelSizesAndRetitlesTheFrame)
{
    struct Case {
        int zoom;
        int w, h;           // the window's declared size
        int fw, fh;         // the fixed child's declared size
        wxSize frameClient; // expected
        int recordedW, recordedH;
    };
    // At zoom 150 a declared 400 by 300 window gives a 600 by 450 client area, while GetWidth and
    // GetHeight still report 400 and 300.
    const Case cases[] = {
        {100, 400, 300, 50, 50, wxSize(400, 300), 400, 300},
        {150, 400, 300, 50, 50, wxSize(600, 450), 400, 300},
        // No size: the first fixed child's size, recorded unscaled.
        {100, 0, 0, 320, 240, wxSize(320, 240), 320, 240},
        {150, 0, 0, 320, 240, wxSize(480, 360), 320, 240},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + " zoom " + std::to_string(k.zoom));
        ScreenHarness h(k.zoom);
        CtrlBase *root = h.Load(Raw("GtkWindow", "win1",
                                    "<title>Orders</title>" + Size(std::to_string(k.w), std::to_string(k.h)) +
                                        Raw("GtkFixed", "fixed1", Geometry(0, 0, k.fw, k.fh))));
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(root->IsDialog());
        EXPECT_EQ(root->GetTitle(), "Orders");
        EXPECT_EQ(h.bw->GetTitle(), "Orders");
        wxPanel *panel = wxDynamicCast(root->GetContainer(), wxPanel);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->GetParent(), h.bw);
        EXPECT_EQ(panel->GetName(), "win1");
        EXPECT_EQ(h.bw->GetClientSize(), k.frameClient);
        EXPECT_EQ(root->GetWidth(), k.recordedW);
        EXPECT_EQ(root->GetHeight(), k.recordedH);
        // The fixed panel fills the window's panel either way.
        CtrlBase *fixed = h.Find("win1.fixed1");
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->GetWidget()->GetSize(), panel->GetClientSize());
        EXPECT_EQ(fixed->GetWidget()->GetParent(), panel);
    }
}

TEST(Containers, FixedPanelInsideAContainerWithASizeFillsIt)
{
    ScreenHarness h2;
    // win2's fixed panel holds a sized viewport with a tiny fixed child, and a scrolled window
    // declared 0 by 0 with a 120 by 60 fixed child.
    CtrlBase *r2 = h2.Load(Raw(
        "GtkWindow", "win2", Size("400", "300") +
            Raw("GtkFixed", "fixed1",
                Raw("GtkViewport", "vp", Geometry(30, 40, 200, 100) +
                                             Raw("GtkFixed", "inner", Geometry(5, 5, 10, 10))) +
                    Raw("GtkScrolledWindow", "sw", Geometry(0, 0, 0, 0) +
                                                       Raw("GtkFixed", "grow", Geometry(0, 0, 120, 60))))));
    ASSERT_NE(r2, nullptr);
    CtrlBase *vp = h2.Find("win2.fixed1.vp");
    CtrlBase *inner = h2.Find("win2.fixed1.vp.inner");
    ASSERT_NE(vp, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(vp->GetWidget()->GetPosition(), wxPoint(30, 40));
    // The inner panel's own 10 by 10 is overridden by the viewport's client size, while its 5,5
    // position is kept.
    EXPECT_EQ(inner->GetWidget()->GetSize(), vp->GetWidget()->GetClientSize());
    EXPECT_EQ(inner->GetWidget()->GetPosition(), wxPoint(5, 5));
    // A sizeless container takes its fixed child's size; only a window
    // records it and resizes the frame.
    CtrlBase *sw = h2.Find("win2.fixed1.sw");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->GetWidget()->GetClientSize(), wxSize(120, 60));
    EXPECT_EQ(sw->GetWidth(), 0);
    EXPECT_EQ(h2.bw->GetClientSize(), wxSize(400, 300));
}

TEST(Containers, DialogWindowIsACaptionOnlyFloatingFrame)
{
    for (int zoom : {100, 150}) {
        ScreenHarness h(zoom);
        // A main frame is made first so its client size can be compared before and after the
        // dialog loads.
        h.bw->EnsureFrame(1);
        const wxSize before = h.bw->GetClientSize();
        CtrlBase *root = h.Load(Raw("GtkWindow", "dlg",
                                    "<title>Confirm</title><type>GTK_WINDOW_DIALOG</type>" + Size("200", "100") +
                                        Raw("GtkFixed", "fixed1", "")));
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->IsDialog());
        wxFrame *frame = wxDynamicCast(root->GetWidget(), wxFrame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetTitle(), "Confirm");
        // At zoom 150 the 200 by 100 dialog gets a 300 by 150 client area.
        EXPECT_EQ(frame->GetClientSize(), wxSize(200 * zoom / 100, 100 * zoom / 100));
        EXPECT_EQ(h.bw->GetClientSize(), before); // the main frame is left alone
        EXPECT_EQ(h.Find("dlg.fixed1")->GetWidget()->GetParent(), frame);
    }
    // Any other type is a panel.
    for (const char *type : {"GTK_WINDOW_TOPLEVEL", "gtk_window_dialog", "GTK_WINDOW_DIALOG "}) {
        ScreenHarness h;
        CtrlBase *root = h.Load(Raw("GtkWindow", "w", std::string("<type>") + type + "</type>"));
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(root->IsDialog()) << type;
        EXPECT_NE(wxDynamicCast(root->GetWidget(), wxPanel), nullptr) << type;
    }
}

TEST(Containers, SeparatorGeometry)
{
    struct Case {
        const char *cls;
        int zoom;
        int x, y, w, h;
        wxRect expected;
        long style;
    };
    const Case cases[] = {
        {"GtkHSeparator", 100, 20, 10, 100, 9, wxRect(20, 12, 100, 2), wxLI_HORIZONTAL},
        {"GtkHSeparator", 150, 20, 10, 100, 9, wxRect(30, 18, 150, 3), wxLI_HORIZONTAL},
        {"GtkHSeparator", 100, 0, 0, 50, 1, wxRect(0, -2, 50, 2), wxLI_HORIZONTAL},
        {"GtkVSeparator", 100, 10, 30, 9, 80, wxRect(13, 30, 2, 80), wxLI_VERTICAL},
        {"GtkVSeparator", 150, 10, 30, 9, 80, wxRect(19, 45, 3, 120), wxLI_VERTICAL},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.cls) + " zoom " + std::to_string(k.zoom));
        ScreenHarness h(k.zoom);
        CtrlBase *root = h.Load(Raw("GtkWindow", "w", Size("300", "300") +
                                                          Raw("GtkFixed", "f", Raw(k.cls, "sep", Geometry(k.x, k.y, k.w, k.h)))));
        ASSERT_NE(root, nullptr);
        wxStaticLine *line = wxDynamicCast(h.Find("w.f.sep")->GetWidget(), wxStaticLine);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetPosition(), k.expected.GetPosition());
        // Other style bits are masked off, so only the orientation is compared.
        EXPECT_EQ(line->GetWindowStyleFlag() & (wxLI_HORIZONTAL | wxLI_VERTICAL), k.style);
        // The toolkit may keep a line at least 1 pixel thick; the long side is exact.
        if (k.style == wxLI_HORIZONTAL)
            EXPECT_EQ(line->GetSize().x, k.expected.width);
        else
            EXPECT_EQ(line->GetSize().y, k.expected.height);
    }
}

TEST(Containers, FrameScrolledWindowAndViewportArePlainWidgetsAtScaledPlaces)
{
    ScreenHarness h(150);
    CtrlBase *root = h.Load(Raw(
        "GtkWindow", "w", Size("400", "300") +
            Raw("GtkFixed", "f",
                Raw("GtkFrame", "fr", Geometry(10, 20, 100, 50) + "<label>Hidden caption</label>") +
                    Raw("GtkScrolledWindow", "sw", Geometry(10, 80, 100, 50)) +
                    Raw("GtkViewport", "vp", Geometry(120, 80, 60, 40)))));
    ASSERT_NE(root, nullptr);
    struct Case {
        const char *name;
        wxRect rect;
    };
    // Each rectangle is the declared one times 1.5: for example, 10,20,100,50 becomes
    // 15,30,150,75.
    const Case cases[] = {{"w.f.fr", wxRect(15, 30, 150, 75)},
                          {"w.f.sw", wxRect(15, 120, 150, 75)},
                          {"w.f.vp", wxRect(180, 120, 90, 60)}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CtrlBase *c = h.Find(k.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetWidget()->GetRect(), k.rect);
        EXPECT_EQ(c->GetWidget()->GetParent(), h.Find("w.f")->GetWidget());
    }
    wxWindow *frame = h.Find("w.f.fr")->GetWidget();
    EXPECT_NE(wxDynamicCast(frame, wxControl), nullptr);
    // The frame's label is declared but must not be shown, so the widget's label stays empty.
    EXPECT_EQ(frame->GetLabel(), "");
    EXPECT_NE(wxDynamicCast(h.Find("w.f.sw")->GetWidget(), wxPanel), nullptr);
}

TEST(Containers, CompositeColumnTitleHasNoWidgetAndOrdersItsParts)
{
    ScreenHarness h;
    CtrlBase *root = h.Load(Raw("GtkWindow", "w", Size("300", "300") +
                                                      Raw("GtkFixed", "f",
                                                          Raw("GtkFixed", "title", "<child_name>CList:title</child_name>") +
                                                              Raw("GtkFixed", "far", "<child_name>CList:title</child_name>"))));
    ASSERT_NE(root, nullptr);
    FixedPanel *title = dynamic_cast<FixedPanel *>(h.Find("w.f.title"));
    ASSERT_NE(title, nullptr);
    // A fixed panel whose child_name is CList:title gets no widget and collects title parts
    // instead.
    EXPECT_EQ(title->GetWidget(), nullptr);
    EXPECT_TRUE(title->IsColumnTitle());
    // Two parts expected; the header is built when the last one arrives.
    title->SetChildCount(2);
    title->AddTitlePart("Right", 100, 40);
    EXPECT_EQ(title->GetTitleText(), "");
    title->AddTitlePart("Left", 0, 30);
    // Parts are ordered by x rather than by arrival and padded with spaces so Right lands past
    // Left; the width ends beyond the furthest x.
    EXPECT_TRUE(title->GetTitleText().StartsWith("Left "));
    EXPECT_TRUE(title->GetTitleText().EndsWith("Right"));
    EXPECT_GT(title->GetWidth(), 100);
    // A hostile x cannot make the padding run away.
    FixedPanel *far = dynamic_cast<FixedPanel *>(h.Find("w.f.far"));
    ASSERT_NE(far, nullptr);
    far->SetChildCount(1);
    // An x of a million is capped: the text stays within 4097 characters and still ends with the
    // part.
    far->AddTitlePart("x", 1000000, 1);
    EXPECT_TRUE(far->GetTitleText().EndsWith("x"));
    EXPECT_LE(far->GetTitleText().length(), 4097u);
}
