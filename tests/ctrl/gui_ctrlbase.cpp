/*
 * Exercises what every control inherits from CtrlBase: dotted full names, parsing of common
 * properties, zoom scaling, the order of state and data updates, enabling from the state value,
 * style choice, activity through ancestors, and keyboard handling by pushed wrappers. Probe stands
 * in for a concrete control and logs each hook the base calls. Bench drives probes through the
 * factory's setup calls under a shown window win1, so each test can inspect the base without a
 * real widget class.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "ctrl/containers.h"
#include "ctrl/ctrlbase.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"
#include "support/gui/screenharness.h"

using namespace ZVCtrl;
using ZVG::Pump;
using ZVG::PumpUntil;
using ZVG::ScreenHarness;
using ZVG::WidgetXml;

namespace {

// Builds a table entry marked as set; an entry without the mark changes nothing, as the end of the
// state test shows.
ZVTerm::ControlData Set(const wxVariant &v)
{
    ZVTerm::ControlData d;
    d.SetValue(v);
    d.SetIsSet(true);
    return d;
}

// A control that records what the base calls on it, with a plain panel as
// its widget when asked to have one; it takes keyboard input like a real
// input control (focus entry, pushed onto its widget).
class Probe : public CtrlBase {
public:
    explicit Probe(std::vector<std::string> *log = nullptr, bool widget = true, bool input = false)
        : m_log(log), m_wantWidget(widget), m_input(input)
    {
    }
    // Stays widgetless when told to or when there is no parent container; it returns true either
    // way, so creation carries on.
    bool CreateWidget(PropertyMap &props) override
    {
        Note("create");
        seenProps = props;
        if (!m_wantWidget || !GetParentContainer())
            return true;
        if (m_input) {
            // Input probes use a button so they can take focus; registering adds them to the
            // window's focus order, and pushing puts the probe first on the widget's handler
            // chain, which the keyboard test relies on.
            m_widget = new wxButton(GetParentContainer(), m_id, m_name, ScaledPosition(), ScaledSize(), 0,
                                    wxDefaultValidator, m_name);
            RegisterFocus();
            PushSelf();
        } else {
            m_widget = new wxPanel(GetParentContainer(), m_id, ScaledPosition(), ScaledSize(), 0, m_name);
        }
        return true;
    }
    void UpdateState(ZVTerm::ValueTable &values) override
    {
        Note("state");
        CtrlBase::UpdateState(values);
    }
    // Logs data followed by one + or - per level, from this control up to the root, showing which
    // levels are flagged as updating while data is applied.
    void SetData(ZVTerm::ValueTable &) override
    {
        std::string s = "data";
        for (CtrlBase *c = this; c; c = c->GetParentCtrl())
            s += c->IsUpdating() ? "+" : "-";
        Note(s);
    }
    void OnAccelerator() override { Note("accel"); }
    void Note(const std::string &what)
    {
        if (m_log)
            m_log->push_back(std::string(m_name.utf8_str()) + ":" + what);
    }
    PropertyMap seenProps;

private:
    std::vector<std::string> *m_log;
    bool m_wantWidget;
    bool m_input;
};

PropertyMap Props(std::initializer_list<std::pair<const char *, const char *>> list)
{
    PropertyMap p;
    for (const auto &e : list)
        p.Set(e.first, e.second);
    return p;
}

// A window manager with a shown screen "win1" whose fixed panel holds the
// probes the test adds by hand.
struct Bench {
    // The window is shown so the focus and keyboard tests have a visible screen to act on.
    explicit Bench(int zoom = 100) : h(zoom)
    {
        root = h.Load(WidgetXml("GtkWindow", "win1", {{"width", "400"}, {"height", "300"}},
                                WidgetXml("GtkFixed", "fixed1")));
        fixed = h.Find("win1.fixed1");
        h.bw->ShowWindow("win1", true);
    }
    // Drives a probe the way the factory does and hangs it under parent.
    Probe *Add(Probe *p, CtrlBase *parent, PropertyMap props, int type = ZV_BUTTON)
    {
        p->SetConfiguration(h.config);
        p->SetBaseWindow(h.bw);
        p->SetWindowName("win1");
        p->SetType(type);
        p->SetChildCount(0);
        // Ids count up from 20001, so each probe gets its own; the parent receives the child only
        // after Create has built its widget.
        p->Create(++id, parent, props);
        parent->AddChild(p);
        return p;
    }
    ScreenHarness h;
    CtrlBase *root = nullptr;
    CtrlBase *fixed = nullptr;
    int id = 20000;
};

} // namespace

TEST(CtrlBase, FullNamesRunThroughEveryLevel)
{
    ScreenHarness h;
    CtrlBase *root = h.Load(WidgetXml(
        "GtkWindow", "window1", {{"width", "300"}, {"height", "200"}},
        WidgetXml("GtkFixed", "fixed1", {},
                  WidgetXml("GtkButton", "button1", {{"label", "x"}}) +
                      WidgetXml("GtkNotebook", "nb", {},
                                WidgetXml("GtkFixed", "page", {},
                                          WidgetXml("GtkEntry", "e1")) ) +
                      WidgetXml("GtkScrolledWindow", "sw", {{"width", "50"}, {"height", "50"}},
                                WidgetXml("GtkViewport", "vp", {{"width", "50"}, {"height", "50"}},
                                          WidgetXml("GtkLabel", "deep", {{"label", "d"}}))))));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetFullName(), "window1");
    EXPECT_EQ(root->GetWindowName(), "window1");
    for (const char *name : {"window1.fixed1", "window1.fixed1.button1", "window1.fixed1.nb",
                             "window1.fixed1.nb.page", "window1.fixed1.nb.page.e1", "window1.fixed1.sw",
                             "window1.fixed1.sw.vp", "window1.fixed1.sw.vp.deep"}) {
        CtrlBase *c = h.Find(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->GetWindowName(), "window1") << name;
    }
    // An unnamed level adds no dot of its own.
    CtrlBase orphanParent;
    PropertyMap none;
    orphanParent.Create(1, nullptr, none);
    CtrlBase child;
    PropertyMap named = Props({{"name", "x"}});
    child.Create(2, &orphanParent, named);
    EXPECT_EQ(child.GetFullName(), "x");
}

TEST(CtrlBase, CommonPropertiesFollowAtolAndExactFalse)
{
    struct Case {
        const char *x;
        int expectedX;
        const char *sensitive;
        bool expectedSensitive;
    };
    // x follows atoi: leading digits count, a leading space or sign is accepted, anything else
    // reads 0, and an overlong value ends as 1000000. Only the exact text False makes a control
    // insensitive; other spellings and a trailing space leave it sensitive.
    const Case cases[] = {
        {"12", 12, "True", true},     {"12abc", 12, "false", true}, {"abc", 0, "FALSE", true},
        {"", 0, "", true},            {" 7", 7, "False", false},    {"-15", -15, "False ", true},
        {"+3", 3, "0", true},         {"99999999999999", 1000000, "no", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string("x='") + k.x + "' sensitive='" + k.sensitive + "'");
        Bench b;
        PropertyMap p = Props({{"name", "p"}, {"x", k.x}, {"y", "4"}, {"width", "30"}, {"height", "20"},
                               {"sensitive", k.sensitive}, {"style", "large"}});
        Probe *probe = b.Add(new Probe(), b.fixed, p);
        EXPECT_EQ(probe->GetX(), k.expectedX);
        EXPECT_EQ(probe->GetY(), 4);
        EXPECT_EQ(probe->IsSensitive(), k.expectedSensitive);
        EXPECT_EQ(probe->GetWidget()->IsThisEnabled(), k.expectedSensitive);
        EXPECT_EQ(probe->GetStyleName(), "large"); // the loader never passes "style" on
    }
    // Missing geometry reads 0.
    Bench b;
    Probe *bare = b.Add(new Probe(), b.fixed, Props({{"name", "bare"}}));
    EXPECT_EQ(bare->GetX() + bare->GetY() + bare->GetWidth() + bare->GetHeight(), 0);
    EXPECT_TRUE(bare->IsSensitive());
}

TEST(CtrlBase, PositionsAndSizesAreScaledWithTruncation)
{
    struct Case {
        int zoom;
        const char *x, *w;
        int sx, sw;
    };
    // Scaled values are truncated toward zero: 15 at 150 is 22.5, giving 22; 33 gives 49; -15
    // gives -22; width 1 stays 1; at zoom 40, 15 gives 6 and 33 gives 13.
    const Case cases[] = {{150, "15", "33", 22, 49}, {150, "-15", "1", -22, 1}, {100, "15", "33", 15, 33},
                          {40, "15", "33", 6, 13}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.x) + " at " + std::to_string(k.zoom));
        Bench b(k.zoom);
        Probe *p = b.Add(new Probe(), b.fixed,
                         Props({{"name", "p"}, {"x", k.x}, {"y", "10"}, {"width", k.w}, {"height", "10"}}));
        EXPECT_EQ(p->GetWidget()->GetPosition().x, k.sx);
        EXPECT_EQ(p->GetWidget()->GetSize().x, k.sw);
        EXPECT_EQ(p->GetX(), atoi(k.x)); // the fields stay unscaled
    }
}

TEST(CtrlBase, UpdateAppliesStateThenDataParentsFirstWhileUpdating)
{
    std::vector<std::string> log;
    Bench b;
    Probe *outer = b.Add(new Probe(&log), b.fixed, Props({{"name", "outer"}, {"width", "100"}, {"height", "100"}}));
    b.Add(new Probe(&log), outer, Props({{"name", "in1"}}));
    b.Add(new Probe(&log), outer, Props({{"name", "in2"}}));
    log.clear();
    ZVTerm::ValueTable values;
    // Update runs state then data for outer, then for each child in turn; outer:data+-- means
    // outer is flagged as updating while fixed1 and win1 are not.
    outer->Update(values);
    // After "data": the updating flag of the control and of each ancestor.
    EXPECT_EQ(log, (std::vector<std::string>{"outer:state", "outer:data+--", "in1:state", "in1:data++--",
                                             "in2:state", "in2:data++--"}));
    EXPECT_FALSE(outer->IsUpdating());
    log.clear();
    // From the root every level is flagged, so outer logs +++ and in1 ++++; the root and fixed1
    // are not probes, so only the six probe entries appear.
    b.root->Update(values);
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1], "outer:data+++");
    EXPECT_EQ(log[3], "in1:data++++");
    EXPECT_FALSE(b.root->IsUpdating());
}

TEST(CtrlBase, StateFourDisablesAnythingElseEnables)
{
    struct Case {
        wxVariant value;
        bool enabled;
    };
    // Only the value 4, as a number or as the text "4", disables here; 5 still enables, unlike the
    // button control, which tests the 4 bit.
    const Case cases[] = {{wxVariant(4L), false}, {wxVariant(0L), true},  {wxVariant(1L), true},
                          {wxVariant(3L), true},  {wxVariant(5L), true},  {wxVariant("4"), false},
                          {wxVariant("x"), true}, {wxVariant(true), true}};
    Bench b;
    Probe *p = b.Add(new Probe(), b.fixed, Props({{"name", "p"}, {"width", "10"}, {"height", "10"}}));
    Probe *bare = b.Add(new Probe(nullptr, false), b.fixed, Props({{"name", "bare"}, {"sensitive", "False"}}));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value.MakeString());
        p->Enable(!k.enabled); // start from the opposite
        ZVTerm::ValueTable values;
        values["win1.fixed1.p.state"] = Set(k.value);
        values["win1.fixed1.bare.state"] = Set(k.value);
        b.root->Update(values);
        EXPECT_EQ(p->GetWidget()->IsThisEnabled(), k.enabled);
        EXPECT_EQ(p->IsSensitive(), k.enabled);
        EXPECT_FALSE(bare->IsSensitive()); // no widget: nothing changes
    }
    // An entry that is not set changes nothing.
    ZVTerm::ValueTable unset;
    unset["win1.fixed1.p.state"] = ZVTerm::ControlData();
    p->Enable(false);
    b.root->Update(unset);
    EXPECT_FALSE(p->GetWidget()->IsThisEnabled());
    // Enable on a widgetless probe leaves IsSensitive false, as the sensitive property set it.
    bare->Enable(true);
    EXPECT_FALSE(bare->IsSensitive());
}

TEST(CtrlBase, StylesFollowTheNameExceptColumnListAndHtml)
{
    TempHome home;
    const std::string styles = home.Path() + "/styles.xml";
    // clist gives size 20 in blue and big gives size 30 in red; the empty name gives the
    // configuration's default style.
    WriteFileBytes(styles,
                   "<styles>"
                   "<style name=\"clist\"><font size=\"20\"/><fgcolor red=\"0\" green=\"0\" blue=\"255\"/></style>"
                   "<style name=\"big\"><font size=\"30\"/><fgcolor red=\"255\" green=\"0\" blue=\"0\"/></style>"
                   "</styles>");
    Bench b;
    ASSERT_TRUE(b.h.config->LoadStyles(wxString::FromUTF8(styles.c_str())));
    ZVCtrl::ControlStyle *big = b.h.config->GetStyle("big");
    ZVCtrl::ControlStyle *clist = b.h.config->GetStyle("clist");
    ZVCtrl::ControlStyle *def = b.h.config->GetStyle("");
    Probe *plain = b.Add(new Probe(), b.fixed, Props({{"name", "plain"}, {"width", "10"}, {"height", "10"}}));
    Probe *list = b.Add(new Probe(), b.fixed, Props({{"name", "list"}, {"width", "10"}, {"height", "10"}}), ZV_CLIST);
    Probe *html = b.Add(new Probe(), b.fixed, Props({{"name", "html"}, {"width", "10"}, {"height", "10"}}), ZV_HTML);
    const wxFont htmlFont = html->GetWidget()->GetFont();
    EXPECT_EQ(plain->GetWidget()->GetFont(), *def->GetFont());
    // A column list starts with the clist style rather than the default.
    EXPECT_EQ(list->GetWidget()->GetFont(), *clist->GetFont());
    EXPECT_EQ(list->GetWidget()->GetForegroundColour(), wxColour(0, 0, 255));
    // After big is applied, the plain probe takes font and colour, the column list keeps clist's
    // font, and the HTML probe takes only the colour.
    for (Probe *p : {plain, list, html})
        p->SetStyle("big");
    EXPECT_EQ(plain->GetWidget()->GetFont(), *big->GetFont());
    EXPECT_EQ(plain->GetWidget()->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(list->GetWidget()->GetFont(), *clist->GetFont());
    EXPECT_EQ(html->GetWidget()->GetFont(), htmlFont);
    EXPECT_EQ(html->GetWidget()->GetForegroundColour(), wxColour(255, 0, 0));
    // An unknown name falls back to the default style's font.
    plain->SetStyle("no such style");
    EXPECT_EQ(plain->GetWidget()->GetFont(), *def->GetFont());
}

TEST(CtrlBase, IsActiveFollowsContainersUpTheTree)
{
    Bench b;
    Probe *outer = b.Add(new Probe(), b.fixed, Props({{"name", "outer"}, {"width", "100"}, {"height", "100"}}));
    // A widgetless probe in the middle: its container is outer's widget, so inner's widget is
    // parented there too.
    Probe *bare = b.Add(new Probe(nullptr, false), outer, Props({{"name", "bare"}}));
    Probe *inner = b.Add(new Probe(), bare, Props({{"name", "inner"}, {"width", "10"}, {"height", "10"}}));
    EXPECT_EQ(bare->GetContainer(), outer->GetWidget());
    EXPECT_EQ(inner->GetWidget()->GetParent(), outer->GetWidget());
    EXPECT_TRUE(inner->IsActive());
    // Disabling an ancestor makes every descendant inactive, disabling inner affects only inner,
    // and disabling the root reaches outer.
    outer->Enable(false);
    EXPECT_FALSE(inner->IsActive());
    EXPECT_FALSE(bare->IsActive());
    outer->Enable(true);
    inner->Enable(false);
    EXPECT_FALSE(inner->IsActive());
    EXPECT_TRUE(bare->IsActive());
    b.root->Enable(false);
    EXPECT_FALSE(outer->IsActive());
}

TEST(CtrlBase, PushedControlsHandleTabFunctionKeyCommandsAndFocus)
{
    Bench b;
    // Raised so that SetFocus can take effect; the focus change arrives as an event, hence the
    // polling wait below.
    b.h.bw->Raise();
    Probe *first = b.Add(new Probe(nullptr, true, true), b.fixed,
                         Props({{"name", "first"}, {"x", "10"}, {"y", "10"}, {"width", "60"}, {"height", "24"}}));
    Probe *second = b.Add(new Probe(nullptr, true, true), b.fixed,
                          Props({{"name", "second"}, {"x", "10"}, {"y", "50"}, {"width", "60"}, {"height", "24"}}));
    ASSERT_EQ(b.h.bw->GetFocusOrder("win1"), (std::vector<CtrlBase *>{first, second}));

    // Focus is recorded by the wrapper's own handler.
    first->GetWidget()->SetFocus();
    EXPECT_TRUE(PumpUntil([&] { return b.h.bw->GetFocusedControl() == first; }, 2000));

    // Tab and Shift+Tab are consumed; other keys go on.
    struct Key {
        int code;
        int mods;
        bool consumed;
        CtrlBase *focusAfter;
    };
    // Tab moves to the next control in focus order and Shift+Tab moves back; a letter and Return
    // are skipped so the widget still receives them.
    const Key keys[] = {{WXK_TAB, 0, true, second}, {WXK_TAB, wxMOD_SHIFT, true, first},
                        {'a', 0, false, first},     {WXK_RETURN, 0, false, first}};
    for (const Key &k : keys) {
        SCOPED_TRACE(k.code);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = k.code;
        key.m_shiftDown = (k.mods & wxMOD_SHIFT) != 0;
        CtrlBase *at = b.h.bw->GetFocusedControl();
        key.SetEventObject(at->GetWidget());
        // The wrapper is first on its widget's chain.
        EXPECT_EQ(at->GetWidget()->GetEventHandler(), at);
        at->ProcessEvent(key);
        // Consumed means the handler did not call Skip on the event.
        EXPECT_EQ(!key.GetSkipped(), k.consumed);
        EXPECT_EQ(b.h.bw->GetFocusedControl(), k.focusAfter);
    }

    // 12099 is passed on along the chain (and up to the window manager,
    // which ignores it); nothing is queued.
    Pump();
    ASSERT_FALSE(wxTheApp->HasPendingEvents());
    wxCommandEvent low(wxEVT_MENU, ZV_ACCEL_BASE - 1);
    // ProcessEvent returns true while nothing is queued, so the id below the base is handled along
    // the chain, not deferred.
    EXPECT_TRUE(first->ProcessEvent(low));
    EXPECT_FALSE(wxTheApp->HasPendingEvents());
    // 12100 is queued to the window manager instead of being run now.
    wxCommandEvent f1(wxEVT_MENU, ZV_ACCEL_BASE);
    // ZV_ACCEL_BASE is F1's command; it is queued, and the next pump runs it.
    first->ProcessEvent(f1);
    EXPECT_TRUE(wxTheApp->HasPendingEvents());
    Pump();
    EXPECT_FALSE(wxTheApp->HasPendingEvents());
}

TEST(CtrlBase, FunctionKeyCommandIsQueuedToTheWindowManager)
{
    ScreenHarness h;
    CtrlBase *root = h.Load(WidgetXml(
        "GtkWindow", "win1", {{"width", "300"}, {"height", "200"}},
        WidgetXml("GtkFixed", "fixed1", {},
                  WidgetXml("GtkButton", "b", {{"label", "b"}}, ZVG::AccelXml("GDK_F1")))));
    ASSERT_NE(root, nullptr);
    h.bw->ShowWindow("win1", true);
    CtrlBase *b = h.Find("win1.fixed1.b");
    wxCommandEvent f1(wxEVT_MENU, ZV_ACCEL_BASE);
    b->ProcessEvent(f1);
    // Busy stays false until the pump runs the queued command, which makes the button send its
    // click.
    EXPECT_FALSE(h.bw->IsBusy()); // not yet: queued
    Pump();
    EXPECT_TRUE(h.bw->IsBusy()); // the button's function key sent its click
}
