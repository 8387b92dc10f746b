/*
 * Checks how Label controls built by ZVLive::Screen from Widget descriptions are placed, styled
 * and updated. Screen and LabelW describe a window with a fixed container fixed1 holding GTK-style
 * labels, so delivered keys read window.fixed1.label.value or .style. Build turns the description
 * into wx windows at a zoom in percent, Find fetches a widget by name, and Deliver feeds values
 * for a window. Expected sizes come from TextExtent.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/stattext.h>

#include "ctrl/label.h"
#include "support/gui/livescreen.h"

using ZVLive::Values;
using ZVTest::Widget;

namespace {

Widget Screen(const std::string &window, std::vector<Widget> inside)
{
    return Widget("GtkWindow", window, {{"title", "Labels"}, {"width", "500"}, {"height", "300"}},
                  {Widget("GtkFixed", "fixed1", {}, std::move(inside))});
}

Widget LabelW(const std::string &name, const std::string &text, const std::string &justify,
              int x = 10, int y = 20, int w = 100, int h = 30)
{
    Widget::Props p = {{"x", std::to_string(x)}, {"y", std::to_string(y)},
                       {"width", std::to_string(w)}, {"height", std::to_string(h)},
                       {"label", text}};
    // The justify property is left out entirely for an empty justify, so "" tests a label with no
    // justification at all.
    if (!justify.empty())
        p.push_back({"justify", justify});
    return Widget("GtkLabel", name, p);
}

// Measures with the font of the style the configuration returns for an empty name, the font
// unstyled labels are compared against.
wxSize TextExtent(Configuration *config, const wxString &text)
{
    wxScreenDC dc;
    dc.SetFont(*config->GetStyle(wxEmptyString)->GetFont());
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(text, &w, &h);
    return wxSize(w, h);
}

TEST(Label, GeometryFollowsJustificationAndText)
{
    struct Case {
        const char *justify;
        const char *text;
        int zoom;
        int align;      // expected alignment bits of the text style
        bool sizedToText;
    };
    // Unset and left justification size the label to its text; centred does too but keeps the text
    // centred over the original box; right keeps the box. Empty text keeps the box in every case.
    // Justify values match case-sensitively, so the lower-case one acts as unset.
    const Case cases[] = {
        {"", "Customer", 100, 0, true},
        {"GTK_JUSTIFY_LEFT", "Customer", 150, 0, true},
        {"", "", 100, 0, false},
        {"GTK_JUSTIFY_CENTER", "Total", 100, wxALIGN_CENTRE_HORIZONTAL, true},
        {"GTK_JUSTIFY_CENTER", "Total", 150, wxALIGN_CENTRE_HORIZONTAL, true},
        {"GTK_JUSTIFY_CENTER", "", 100, wxALIGN_CENTRE_HORIZONTAL, false},
        {"GTK_JUSTIFY_RIGHT", "1,234", 100, wxALIGN_RIGHT, false},
        {"gtk_justify_right", "case matters", 100, 0, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.justify) + " '" + k.text + "' zoom " + std::to_string(k.zoom));
        ZVLive::Screen s;
        s.Build(Screen("win1", {LabelW("label1", k.text, k.justify, 10, 20, 100, 30)}), k.zoom);
        wxWindow *w = s.Find("label1");
        ASSERT_NE(w, nullptr);
        // Zoom is a percentage with truncating integer division: at 150, the box (10,20,100,30)
        // becomes (15,30,150,45).
        const int sx = 10 * k.zoom / 100, sy = 20 * k.zoom / 100;
        const int sw = 100 * k.zoom / 100, sh = 30 * k.zoom / 100;
        const long style = w->GetWindowStyleFlag();
        EXPECT_EQ(style & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_RIGHT), k.align);
        // wxST_NO_AUTORESIZE is expected exactly on centred and right labels, the ones that carry
        // an alignment bit.
        EXPECT_EQ((style & wxST_NO_AUTORESIZE) != 0, k.align != 0);
        if (k.sizedToText) {
            const wxSize ext = TextExtent(s.config, k.text);
            EXPECT_EQ(w->GetSize(), ext);
            // A centred label's text box is centred over the scaled box: at zoom 100 with a
            // 40-pixel extent, x is 10 + (100 - 40) / 2 = 40.
            const int x = k.align == wxALIGN_CENTRE_HORIZONTAL ? sx + (sw - ext.x) / 2 : sx;
            EXPECT_EQ(w->GetPosition(), wxPoint(x, sy));
        } else {
            EXPECT_EQ(w->GetSize(), wxSize(sw, sh));
            EXPECT_EQ(w->GetPosition(), wxPoint(sx, sy));
        }
    }
}

TEST(Label, ReceivedTextAndStyle)
{
    ZVLive::Screen s;
    s.Build(Screen("win1", {LabelW("label1", "start", ""), LabelW("label2", "other", "", 10, 60)}));
    wxStaticText *label = wxDynamicCast(s.Find("label1"), wxStaticText);
    ASSERT_NE(label, nullptr);
    const wxColour plain = label->GetForegroundColour();
    const wxColour red(204, 0, 0);
    ASSERT_NE(plain, red);

    // Text and style together; ampersands and mnemonics are shown as sent.
    s.Deliver("win1", Values()
                          .Str("win1.fixed1.label1.value", "Tom & Jerry_1")
                          .Str("win1.fixed1.label1.style", "red"));
    // GetLabelText strips mnemonic markers, so this matches only if the control set the text
    // without treating & as one.
    EXPECT_EQ(label->GetLabelText(), "Tom & Jerry_1");
    EXPECT_EQ(label->GetForegroundColour(), red);

    // A style without a text changes nothing.
    s.Deliver("win1", Values().Str("win1.fixed1.label1.style", "blue"));
    EXPECT_EQ(label->GetLabelText(), "Tom & Jerry_1");
    EXPECT_EQ(label->GetForegroundColour(), red);

    // A text without a style puts the label back into the default style.
    s.Deliver("win1", Values().Str("win1.fixed1.label1.value", "plain again"));
    EXPECT_EQ(label->GetLabelText(), "plain again");
    EXPECT_EQ(label->GetForegroundColour(), plain);

    // Numbers arrive as numbers; another label's keys leave this one alone.
    s.Deliver("win1", Values().Long("win1.fixed1.label1.value", 42));
    EXPECT_EQ(label->GetLabelText(), "42");
    EXPECT_EQ(wxDynamicCast(s.Find("label2"), wxStaticText)->GetLabelText(), "other");
}

TEST(Label, LeftAndCentredLabelsGrowWithNewTextAndLargerStyle)
{
    struct Case {
        const char *justify;
        bool fitted;
        bool centred;
    };
    const Case cases[] = {{"", true, false},
                          {"GTK_JUSTIFY_CENTER", true, true},
                          {"GTK_JUSTIFY_RIGHT", false, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.justify);
        ZVLive::Screen s;
        // A 300-pixel box holding a single dash, so the new heading is wider than the initial
        // text.
        s.Build(Screen("win1", {LabelW("label1", "-", k.justify, 10, 20, 300, 30)}));
        wxStaticText *label = wxDynamicCast(s.Find("label1"), wxStaticText);
        ASSERT_NE(label, nullptr);
        const wxString text = "A much longer heading";
        s.Deliver("win1", Values()
                              .Str("win1.fixed1.label1.value", text)
                              .Str("win1.fixed1.label1.style", "xlarge"));
        EXPECT_EQ(label->GetLabelText(), text);
        if (!k.fitted) {
            EXPECT_EQ(label->GetRect(), wxRect(10, 20, 300, 30));
            continue;
        }
        // Measured with the label's own font after the xlarge style, so the size check also proves
        // the style's font was applied before fitting.
        wxScreenDC dc;
        dc.SetFont(label->GetFont());
        wxCoord w = 0, h = 0;
        dc.GetMultiLineTextExtent(text, &w, &h);
        EXPECT_GT(w, TextExtent(s.config, "-").x);
        EXPECT_EQ(label->GetSize(), wxSize(w, h));
        EXPECT_EQ(label->GetPosition(), wxPoint(k.centred ? 10 + (300 - w) / 2 : 10, 20));
    }
}

TEST(Label, CheckMessageLabelSwitchesItsButtonOnlyInScreenF01)
{
    struct Case {
        const char *window;
        const char *label;
        std::vector<const char *> buttons;
        const char *target; // the button that must follow the text, or null
    };
    // With both present, the name ending in 05 wins over 005 and plain CHKBTN over CHKBTN0; the
    // longer name is used only when the shorter one is missing. Another window, a lower-case label
    // name or a label without a matching button leaves every button alone.
    const Case cases[] = {
        {"F01", "CHKMSG05", {"CHKBTN05", "CHKBTN005"}, "CHKBTN05"},
        {"F01", "CHKMSG05", {"CHKBTN005"}, "CHKBTN005"},
        {"F01", "CHKMSG", {"CHKBTN", "CHKBTN0"}, "CHKBTN"},
        {"F01", "CHKMSG", {"CHKBTN0"}, "CHKBTN0"},
        {"F02", "CHKMSG05", {"CHKBTN05"}, nullptr},
        {"F01", "chkmsg05", {"CHKBTN05"}, nullptr},
        {"F01", "CHKMSG07", {"CHKBTN05"}, nullptr}, // no button of its own: ignored
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.window) + " " + k.label + " -> " + (k.target ? k.target : "-"));
        // The label comes first so inside[0] can be split off from the buttons, which are stacked
        // 40 pixels apart from y 60.
        std::vector<Widget> inside = {LabelW(k.label, "", "")};
        int y = 60;
        for (const char *b : k.buttons) {
            inside.push_back(Widget("GtkButton", b,
                                    {{"x", "10"}, {"y", std::to_string(y)}, {"width", "80"},
                                     {"height", "30"}, {"label", b}}));
            y += 40;
        }
        // The button sits one container deeper than the label's parent.
        ZVLive::Screen s;
        s.Build(Widget("GtkWindow", k.window, {{"width", "500"}, {"height", "400"}},
                       {Widget("GtkFixed", "fixed1", {},
                               {inside[0], Widget("GtkFixed", "inner",
                                                  {{"x", "0"}, {"y", "0"}, {"width", "400"},
                                                   {"height", "300"}},
                                                  std::vector<Widget>(inside.begin() + 1,
                                                                      inside.end()))})}));
        // The key follows the label's path through fixed1 only; buttons are looked up by name
        // alone through Find.
        const wxString key = wxString(k.window) + ".fixed1." + k.label + ".value";
        // Empty, text, empty: the target button must be disabled, enabled, then disabled again,
        // following the text each time.
        for (const char *text : {"", "please check", ""}) {
            s.Deliver(k.window, Values().Str(key, text));
            for (const char *b : k.buttons) {
                wxWindow *w = s.Find(b);
                ASSERT_NE(w, nullptr) << b;
                const bool follows = k.target && std::string(b) == k.target;
                // IsThisEnabled reads the button's own state, not its parents'; every non-target
                // button must stay enabled throughout.
                EXPECT_EQ(w->IsThisEnabled(), follows ? *text != '\0' : true)
                    << b << " after '" << text << "'";
            }
        }
    }
}

TEST(Label, ColumnTitleRoleCreatesNoWidget)
{
    ZVLive::Screen s;
    // Labels with the CList:title child_name, alone or inside a container with that role, get no
    // wx window, while the ordinary label beside them does.
    s.Build(Screen("win1", {Widget("GtkLabel", "title1", {{"child_name", "CList:title"},
                                                          {"label", "Name"}}),
                            Widget("GtkFixed", "title2", {{"child_name", "CList:title"}},
                                   {LabelW("part", "Part", "")}),
                            LabelW("plain", "Plain", "")}));
    EXPECT_EQ(s.Find("title1"), nullptr);
    EXPECT_EQ(s.Find("part"), nullptr);
    EXPECT_NE(s.Find("plain"), nullptr);
    // Values for a widgetless label are ignored.
    s.Deliver("win1", Values().Str("win1.fixed1.title1.value", "x"));
    // The control wrapper still exists under its full path, with no widget, after the delivery
    // above.
    auto *label = dynamic_cast<ZVCtrl::Label *>(s.Ctrl("win1.fixed1.title1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetWidget(), nullptr);
}

} // namespace
