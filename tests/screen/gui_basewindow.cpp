/*
 * Tests the window manager (BaseWindow) that a ScreenHarness creates in the same process, with no
 * server unless a test connects one. Each test builds screens from widget XML made by the helpers
 * below, often through h.Load. It then drives the manager the way the client does: it shows and
 * hides screens, delivers data, sends events, and passes accelerator and zoom commands as menu
 * events, real key presses or Tab moves. Afterwards it checks the frame, the enabled state, the
 * busy flag and the focus. Widgets are found by dotted paths: screen name, then "fixed1", then the
 * widget's own name.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "ctrl/ctrlbase.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"
#include "support/gui/screenharness.h"
#include "support/scripted_peer.h"
#include "term/session.h"

using namespace ZVCtrl;
using ZVG::AccelXml;
using ZVG::Pump;
using ZVG::PumpUntil;
using ZVG::ScreenHarness;
using ZVG::WidgetXml;

namespace {

// An 80 x 24 GtkButton at x, y, labelled with its own name. inner is added inside the widget
// element, for example an AccelXml binding or a signal handler.
std::string Button(const std::string &name, int x, int y, const std::string &inner = "")
{
    return WidgetXml("GtkButton", name,
                     {{"x", std::to_string(x)}, {"y", std::to_string(y)}, {"width", "80"},
                      {"height", "24"}, {"label", name}},
                     inner);
}

// Every screen is a GtkWindow holding a GtkFixed named "fixed1", so children are found as
// "name.fixed1.child". A dialog screen is GTK_WINDOW_DIALOG at 300 x 200, and the tests expect it
// to get a frame of its own at that client size. A plain screen is 400 x 300 and is shown in the
// main frame.
std::string Screen(const std::string &name, const std::string &title, const std::string &inside,
                   bool dialog = false)
{
    if (dialog)
        return WidgetXml("GtkWindow", name,
                         {{"title", title}, {"type", "GTK_WINDOW_DIALOG"}, {"width", "300"}, {"height", "200"}},
                         WidgetXml("GtkFixed", "fixed1", {}, inside));
    return WidgetXml("GtkWindow", name, {{"title", title}, {"width", "400"}, {"height", "300"}},
                     WidgetXml("GtkFixed", "fixed1", {}, inside));
}

// Accelerator tables and the zoom items both arrive as wxEVT_MENU with the command id. Building
// that event by hand lets tests call ProcessWindowEvent without key presses.
wxCommandEvent Command(int id)
{
    wxCommandEvent e(wxEVT_MENU, id);
    return e;
}

// The function-key command of a key string row and F-number.
int AccelCommand(int row, int f)
{
    // Each row holds 12 commands, F1 to F12. Row 1, F5 gives base + 12 + 4, which is 12116 in the
    // table checked below, with key string "4:346", the Shift+F5 of the accelerator tests.
    return ZV_ACCEL_BASE + row * 12 + (f - 1);
}

// IsThisEnabled reports the container's own flag and ignores its parents. It therefore shows
// whether this particular screen was disabled, for example by SendEvent.
bool RootEnabled(CtrlBase *root)
{
    return root->GetContainer()->IsThisEnabled();
}

// Answers every modal dialog with OK, remembering its message and caption.
class DialogCatcher : public wxModalDialogHook {
public:
    // The hook is active only for the catcher's lifetime, so the modal dialogs a test triggers are
    // answered here and never block the test.
    DialogCatcher() { Register(); }
    ~DialogCatcher() { Unregister(); }
    // Returning anything other than wxID_NONE tells wx not to show the dialog, and ShowModal
    // returns this value. The message box counts as answered with OK.
    int Enter(wxDialog *dialog) override
    {
        if (wxMessageDialog *m = wxDynamicCast(dialog, wxMessageDialog)) {
            messages.push_back(m->GetMessage());
            captions.push_back(m->GetTitle());
        } else {
            // Other dialog types have no message to read; "?" keeps the two vectors the same
            // length.
            messages.push_back("?");
            captions.push_back(dialog->GetTitle());
        }
        return wxID_OK;
    }
    void Exit(wxDialog *) override {}
    std::vector<wxString> messages;
    std::vector<wxString> captions;
};

} // namespace

// The four rows of 12 commands map to key strings with prefixes 0, 4, 2 and 6. The numbers 342 to
// 353 follow the F-key. Commands just outside 12100..12147 have no key string. EnsureFrame(1)
// creates the frame first, since the table belongs to it.
TEST(BaseWindow, FunctionKeyTableHas48CommandsWithKeyStrings)
{
    ScreenHarness h;
    h.bw->EnsureFrame(1);
    struct Case {
        int command;
        const char *key;
    };
    // Worked edges: 12100 and 12111 are row 0, F1 and F12. 12112 starts row 1 ("4:"), 12124 starts
    // row 2 ("2:") and 12136 starts row 3 ("6:"). 12099 and 12148 sit one below and one above the
    // range, and both give "".
    const Case cases[] = {
        {12100, "0:342"}, {12111, "0:353"}, {12112, "4:342"}, {12116, "4:346"},
        {12123, "4:353"}, {12124, "2:342"}, {12135, "2:353"}, {12136, "6:342"},
        {12147, "6:353"}, {12099, ""},      {12148, ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(h.bw->GetKeyString(k.command), k.key) << k.command;
    ASSERT_NE(h.bw->GetAccelTable(), nullptr);
    EXPECT_TRUE(h.bw->GetAccelTable()->IsOk());
    EXPECT_TRUE(h.bw->GetAcceleratorTable()->IsOk());
    EXPECT_EQ(h.bw->GetName(), "frame");
    // The main frame must close and minimise but never be resized or maximised, because screens
    // are laid out at fixed positions.
    const long style = h.bw->GetWindowStyleFlag();
    EXPECT_TRUE(style & wxCLOSE_BOX);
    EXPECT_TRUE(style & wxMINIMIZE_BOX);
    EXPECT_FALSE(style & wxRESIZE_BORDER);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);
}

TEST(BaseWindow, ShowHideAndTitles)
{
    // Runs once without a configuration name and once with "dev". Only a non-empty name adds the
    // "[name]  " prefix, with two spaces, to the title.
    for (const char *configName : {"", "dev"}) {
        SCOPED_TRACE(configName);
        ScreenHarness h;
        h.bw->SetConfigName(configName);
        CtrlBase *main = h.Load(Screen("main", "Main menu", Button("b1", 10, 10)));
        CtrlBase *other = h.Load(Screen("other", "Other", Button("b2", 10, 10)));
        ASSERT_NE(main, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(h.bw->IsShown());
        EXPECT_FALSE(main->GetContainer()->IsShown()); // built screens wait to be shown

        EXPECT_TRUE(h.bw->ShowWindow("main", true));
        EXPECT_TRUE(h.bw->IsShown());
        EXPECT_TRUE(main->GetContainer()->IsShown());
        EXPECT_FALSE(other->GetContainer()->IsShown());
        EXPECT_EQ(h.bw->GetCurrentWindowName(), "main");
        EXPECT_EQ(h.bw->GetCurrentTopWindow(), h.bw);
        EXPECT_EQ(h.bw->GetTitle(), *configName ? "[dev]  Main menu" : "Main menu");

        EXPECT_TRUE(h.bw->ShowWindow("other", true));
        // Hiding a screen that is not current does not change the current name, which stays
        // "other".
        EXPECT_TRUE(h.bw->ShowWindow("main", false));
        EXPECT_FALSE(main->GetContainer()->IsShown());
        EXPECT_TRUE(other->GetContainer()->IsShown());
        EXPECT_EQ(h.bw->GetCurrentWindowName(), "other");
        EXPECT_EQ(h.bw->GetTitle(), *configName ? "[dev]  Other" : "Other");

        // Unknown names do nothing and do not stop the dispatch run.
        EXPECT_TRUE(h.bw->ShowWindow("nope", true));
        EXPECT_EQ(h.bw->GetCurrentWindowName(), "other");
    }
}

// The very first ShowWindow call shows the frame even when it hides the screen. The frame centre
// must lie within 40 px of the display's client-area centre on both axes.
TEST(BaseWindow, FirstShowOrHideShowsTheFrameCentred)
{
    ScreenHarness h;
    CtrlBase *main = h.Load(Screen("main", "Main", ""));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(h.bw->ShowWindow("main", false));
    EXPECT_TRUE(h.bw->IsShown());
    EXPECT_FALSE(main->GetContainer()->IsShown());
    const wxRect screen = wxGetClientDisplayRect();
    const wxRect r = h.bw->GetRect();
    EXPECT_NEAR(r.x + r.width / 2, screen.x + screen.width / 2, 40);
    EXPECT_NEAR(r.y + r.height / 2, screen.y + screen.height / 2, 40);
}

// A dialog screen becomes a child wxFrame of the manager. Its style must include a caption and
// float-on-parent, and exclude close, resize, minimise and maximise. It carries its own
// accelerator table, so function keys work while it has the focus.
TEST(BaseWindow, DialogScreenIsItsOwnFrame)
{
    ScreenHarness h;
    h.bw->SetConfigName("dev");
    CtrlBase *main = h.Load(Screen("main", "Main", Button("b1", 10, 10)));
    CtrlBase *dlg = h.Load(Screen("dlg", "Ask", Button("yes", 10, 10, AccelXml("GDK_F2")), true));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(h.bw->HasOwnWindow("main"));
    EXPECT_TRUE(h.bw->HasOwnWindow("dlg"));
    wxFrame *frame = wxDynamicCast(dlg->GetContainer(), wxFrame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetParent(), h.bw);
    EXPECT_EQ(frame->GetName(), "dlg");
    EXPECT_EQ(frame->GetWindowStyleFlag() & (wxCAPTION | wxFRAME_FLOAT_ON_PARENT | wxCLOSE_BOX |
                                             wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
              wxCAPTION | wxFRAME_FLOAT_ON_PARENT);
    EXPECT_EQ(frame->GetClientSize(), wxSize(300, 200));
    ASSERT_NE(frame->GetAcceleratorTable(), nullptr);
    EXPECT_TRUE(frame->GetAcceleratorTable()->IsOk());
    // The dialog's title does not retitle the main frame at build time.
    EXPECT_EQ(h.bw->GetTitle(), "Main");

    h.bw->ShowWindow("main", true);
    h.bw->ShowWindow("dlg", true);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(h.bw->GetCurrentTopWindow(), frame);
    // The prefixed title is set when the screen is shown. The main frame keeps the title of its
    // own screen.
    EXPECT_EQ(frame->GetTitle(), "[dev]  Ask");
    EXPECT_EQ(h.bw->GetTitle(), "[dev]  Main");
    EXPECT_EQ(h.bw->GetCurrentWindowName(), "dlg");

    // A function key pressed in the dialog's own frame reaches its control.
    wxCommandEvent f2 = Command(AccelCommand(0, 2));
    // F2, row 0, goes to the dialog frame itself. The bound "yes" button sends its click: the
    // manager becomes busy and only the dialog's root is disabled.
    frame->ProcessWindowEvent(f2);
    EXPECT_TRUE(h.bw->IsBusy());
    EXPECT_FALSE(RootEnabled(dlg));
    EXPECT_TRUE(RootEnabled(main));

    // Hiding the dialog frame must leave the main screen visible underneath.
    h.bw->ShowWindow("dlg", false);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_TRUE(main->GetContainer()->IsShown());
}

TEST(BaseWindow, DialogScreensOwnFrameStaysWhenAskedToClose)
{
    // The server alone shows and hides its screens. A window manager may
    // still send a close request (Alt+F4) to a frame without a close box;
    // if the frame went, its widgets would die under the screen's controls.
    ScreenHarness h;
    CtrlBase *dlg = h.Load(Screen("dlg", "Ask", Button("yes", 10, 10), true));
    ASSERT_NE(dlg, nullptr);
    h.bw->ShowWindow("dlg", true);
    // A weak reference becomes null if the frame is destroyed, so the checks after Pump() can
    // detect a deferred destruction.
    wxWeakRef<wxWindow> frame(dlg->GetContainer());
    ASSERT_TRUE(frame);
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "vetoable");
        // A vetoable close must report false; a forced close reports true. Either way the frame
        // must still exist and stay shown after pending events are pumped.
        const bool done = frame->Close(force);
        EXPECT_EQ(done, force) << "a request that can be refused is";
        Pump();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->IsShown());
    }

    // The screen goes on working: data, hiding, and closing the connection.
    ZVTerm::ValueTable values;
    ZVTerm::ControlData d;
    d.SetValue(wxVariant(wxString("Sure")));
    d.SetIsSet(true);
    // Delivered values are keyed by screen.container.widget.property; here the button's label is
    // set.
    values["dlg.fixed1.yes.label"] = d;
    h.bw->DeliverData("dlg", values);
    EXPECT_EQ(h.Find("dlg.fixed1.yes")->GetWidget()->GetLabel(), "Sure");
    h.bw->ShowWindow("dlg", false);
    EXPECT_FALSE(frame->IsShown());
}

// Only the first successful build for a name counts; later files for the same name, whether loaded
// by name or directly, leave the first root and its title. Broken, empty, non-widget and missing
// files all return true but build nothing. The name still becomes current, and showing it neither
// fails nor leaves the manager busy.
TEST(BaseWindow, LoadScreenBuildsOncePerNameAndBrokenFilesBuildNothing)
{
    ScreenHarness h;
    const std::string first = h.WriteFile("first.xml", "<i>" + Screen("win1", "First", "") + "</i>");
    const std::string second = h.WriteFile("second.xml", "<i>" + Screen("win1", "Second", "") + "</i>");
    const std::string broken = h.WriteFile("broken.xml", "<i><widget><class>GtkWindow</class>");
    const std::string empty = h.WriteFile("empty.xml", "");
    EXPECT_TRUE(h.bw->LoadScreen("win1", wxString::FromUTF8(first.c_str())));
    CtrlBase *root = h.bw->GetScreen("win1");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(h.bw->LoadScreen("win1", wxString::FromUTF8(second.c_str())));
    EXPECT_EQ(h.bw->GetScreen("win1"), root);
    EXPECT_EQ(root->GetTitle(), "First");
    // Loading the other file directly does not replace the screen either.
    h.bw->LoadScreenFile(wxString::FromUTF8(second.c_str()));
    EXPECT_EQ(h.bw->GetScreen("win1"), root);

    // The four paths cover a cut-off element, an empty file, a document without a widget, and a
    // path that cannot be opened.
    for (const std::string &path : {broken, empty, h.WriteFile("x", "<a/>"), std::string("/nonexistent/x.xml")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(h.bw->LoadScreen("win2", wxString::FromUTF8(path.c_str())));
        EXPECT_EQ(h.bw->GetScreen("win2"), nullptr);
        EXPECT_EQ(h.bw->GetCurrentWindowName(), "win2");
        EXPECT_TRUE(h.bw->ShowWindow("win2", true));
        EXPECT_FALSE(h.bw->IsBusy());
    }
    // Hostile nesting is refused before the toolkit builds a tree of it;
    // comments and CDATA do not count as elements.
    std::string deep = "<i><widget><class>GtkWindow</class><name>deep</name>";
    // 200000 nested elements must make LoadDocument fail, with no screen registered under "deep".
    for (int i = 0; i < 200000; ++i)
        deep += "<w>";
    for (int i = 0; i < 200000; ++i)
        deep += "</w>";
    EXPECT_FALSE(h.LoadDocument(deep + "</widget></i>"));
    EXPECT_EQ(h.bw->GetScreen("deep"), nullptr);
    // The three <a> tags sit inside a comment and "<<<" inside CDATA. Neither may count as
    // nesting, and the CDATA text becomes the title unchanged.
    std::string commented = "<i><!-- <a><a><a> --><widget><class>GtkWindow</class><name>ok</name>"
                            "<title><![CDATA[<<<]]></title></widget></i>";
    EXPECT_TRUE(h.LoadDocument(commented));
    ASSERT_NE(h.bw->GetScreen("ok"), nullptr);
    EXPECT_EQ(h.bw->GetScreen("ok")->GetTitle(), "<<<");

    // The screen element is found ignoring case; later ones are ignored.
    EXPECT_TRUE(h.LoadDocument("<x><WIDGET><class>GtkWindow</class><name>w3</name></WIDGET>"
                               "<widget><class>GtkWindow</class><name>w4</name></widget></x>"));
    EXPECT_NE(h.bw->GetScreen("w3"), nullptr);
    EXPECT_EQ(h.bw->GetScreen("w4"), nullptr);
}

// Data for a screen that was never built must change nothing, busy flag included. Data for win1
// updates b1 and clears busy.
TEST(BaseWindow, DeliverDataUpdatesKnownScreensOnlyAndClearsBusy)
{
    ScreenHarness h;
    CtrlBase *root = h.Load(Screen("win1", "W", Button("b1", 10, 10)));
    ASSERT_NE(root, nullptr);
    h.bw->ShowWindow("win1", true);
    CtrlBase *b1 = h.Find("win1.fixed1.b1");
    ASSERT_NE(b1, nullptr);

    ZVTerm::ValueTable values;
    ZVTerm::ControlData d;
    d.SetValue(wxVariant(4L));
    d.SetIsSet(true);
    // The state value delivered to b1 is expected to leave its widget disabled, as checked after
    // the second delivery.
    values["win1.fixed1.b1.state"] = d;
    h.bw->SetBusy(true);
    h.bw->DeliverData("win2", values);
    EXPECT_TRUE(h.bw->IsBusy());
    EXPECT_TRUE(b1->GetWidget()->IsThisEnabled());
    h.bw->DeliverData("win1", values);
    EXPECT_FALSE(h.bw->IsBusy());
    EXPECT_FALSE(b1->GetWidget()->IsThisEnabled());
}

TEST(BaseWindow, SendEventDisablesTheScreenAndShowingEnablesIt)
{
    ScreenHarness h;
    CtrlBase *root = h.Load(Screen("win1", "W", Button("b1", 10, 10)));
    ASSERT_NE(root, nullptr);
    h.bw->ShowWindow("win1", true);
    EXPECT_TRUE(h.bw->IsCurrentWindowEnabled());
    // An unknown screen still sets busy but disables no root. A known screen's root is disabled,
    // and showing that screen again enables it.
    h.bw->SendEvent("nope", "b1", "CLICKED");
    EXPECT_TRUE(h.bw->IsBusy());
    EXPECT_TRUE(RootEnabled(root));
    h.bw->SetBusy(false);
    h.bw->SendEvent("win1", "b1", "CLICKED");
    EXPECT_TRUE(h.bw->IsBusy());
    EXPECT_FALSE(RootEnabled(root));
    h.bw->ShowWindow("win1", true);
    EXPECT_TRUE(RootEnabled(root));
}

TEST(BaseWindow, FunctionKeysReachTheCurrentScreensControlUnlessBusy)
{
    ScreenHarness h;
    // Shift+F5 (4:346) is bound in both screens; F1 only in win1.
    CtrlBase *win1 = h.Load(Screen("win1", "One",
                                   Button("go1", 10, 10, AccelXml("GDK_F5", "GDK_SHIFT_MASK")) +
                                       Button("help", 10, 40, AccelXml("GDK_F1"))));
    // "GDK_F05", with a leading zero, must bind the same key string "4:346" as "GDK_F5" does in
    // win1. Each screen keeps its own lookup, so win2 has no F1 (0:342).
    CtrlBase *win2 = h.Load(Screen("win2", "Two", Button("go2", 10, 10, AccelXml("GDK_F05", "GDK_SHIFT_MASK"))));
    ASSERT_NE(win1, nullptr);
    ASSERT_NE(win2, nullptr);
    EXPECT_EQ(h.bw->GetAccelerator("win1", "4:346"), h.Find("win1.fixed1.go1"));
    EXPECT_EQ(h.bw->GetAccelerator("win2", "4:346"), h.Find("win2.fixed1.go2"));
    EXPECT_EQ(h.bw->GetAccelerator("win2", "0:342"), nullptr);

    // A button's function key sends its click: the screen goes insensitive
    // and the window manager busy.
    h.bw->ShowWindow("win2", true);
    wxCommandEvent f1 = Command(AccelCommand(0, 1));
    h.bw->ProcessWindowEvent(f1); // F1 means nothing in win2
    EXPECT_FALSE(h.bw->IsBusy());
    h.bw->ShowWindow("win1", true);
    // Row 1, F5 is Shift+F5. Only the current screen, win1, is disabled; win2 stays enabled.
    wxCommandEvent shiftF5 = Command(AccelCommand(1, 5));
    h.bw->ProcessWindowEvent(shiftF5);
    EXPECT_TRUE(h.bw->IsBusy());
    EXPECT_FALSE(RootEnabled(win1));
    EXPECT_TRUE(RootEnabled(win2));

    // While busy, nothing.
    h.bw->ShowWindow("win2", true);
    // While the manager is busy the same key is ignored. After SetBusy(false) it reaches win2's
    // button.
    h.bw->ProcessWindowEvent(shiftF5);
    EXPECT_TRUE(RootEnabled(win2));
    h.bw->SetBusy(false);
    h.bw->ProcessWindowEvent(shiftF5);
    EXPECT_FALSE(RootEnabled(win2));
    EXPECT_TRUE(h.bw->IsBusy());

    // Commands below the function keys are consumed without effect.
    h.bw->SetBusy(false);
    h.bw->ShowWindow("win2", true);
    wxCommandEvent low = Command(12099);
    // 12099 is one below the first function-key command. The event must be reported as handled yet
    // disable nothing.
    EXPECT_TRUE(h.bw->ProcessWindowEvent(low));
    EXPECT_TRUE(RootEnabled(win2));
}

TEST(BaseWindow, RealShiftF5KeyPressTriggersTheAccelerator)
{
    ScreenHarness h;
    CtrlBase *win1 = h.Load(Screen("win1", "One", Button("go1", 10, 10, AccelXml("GDK_F5", "GDK_SHIFT_MASK")) +
                                                      Button("other", 10, 40)));
    ASSERT_NE(win1, nullptr);
    h.bw->ShowWindow("win1", true);
    h.bw->Raise();
    wxWindow *other = h.Find("win1.fixed1.other")->GetWidget();
    // The focus sits on another button, so only the frame's accelerator can react to Shift+F5.
    // This goes through the real keyboard path rather than a hand-made menu event.
    other->SetFocus();
    Pump(10);
    wxUIActionSimulator sim;
    sim.Char(WXK_F5, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return h.bw->IsBusy(); }, 3000));
    EXPECT_FALSE(RootEnabled(win1));
}

// Tab order sorts by absolute y, then x, whatever order the widgets were created in. a (10,20), b
// (200,20), e (300,40), c (10,50), d (100,80) gives a, b, e, c, d.
TEST(BaseWindow, TabOrderSortsByYThenXWrapsAndSkipsInactive)
{
    ScreenHarness h;
    // e sits at (0, 0) of a viewport placed at (300, 40): (300, 40) overall.
    const std::string viewport = WidgetXml("GtkViewport", "vp",
                                           {{"x", "300"}, {"y", "40"}, {"width", "90"}, {"height", "30"}},
                                           Button("e", 0, 0));
    CtrlBase *root = h.Load(Screen("win1", "Tabs",
                                   Button("c", 10, 50) + Button("b", 200, 20) + Button("a", 10, 20) +
                                       Button("d", 100, 80) + viewport));
    ASSERT_NE(root, nullptr);
    h.bw->ShowWindow("win1", true);
    CtrlBase *a = h.Find("win1.fixed1.a");
    CtrlBase *b = h.Find("win1.fixed1.b");
    CtrlBase *c = h.Find("win1.fixed1.c");
    CtrlBase *d = h.Find("win1.fixed1.d");
    CtrlBase *e = h.Find("win1.fixed1.vp.e");
    EXPECT_EQ(h.bw->GetFocusOrder("win1"), (std::vector<CtrlBase *>{a, b, e, c, d}));

    struct Step {
        bool forward;
        CtrlBase *expected;
    };
    // Nothing focused yet: the first active entry.
    h.bw->FocusNext();
    EXPECT_EQ(h.bw->GetFocusedControl(), a);
    // Forward from d wraps to a, and backward from a wraps to d, then continues to c and e.
    const Step walk[] = {{true, b}, {true, e}, {true, c}, {true, d}, {true, a},
                         {false, d}, {false, c}, {false, e}};
    for (const Step &s : walk) {
        s.forward ? h.bw->FocusNext() : h.bw->FocusPrevious();
        EXPECT_EQ(h.bw->GetFocusedControl(), s.expected) << s.expected->GetName();
    }
    // c is insensitive: skipped both ways.
    c->Enable(false);
    h.bw->FocusNext();
    EXPECT_EQ(h.bw->GetFocusedControl(), d);
    h.bw->FocusPrevious();
    EXPECT_EQ(h.bw->GetFocusedControl(), e);
    // A disabled container makes everything in it inactive.
    h.Find("win1.fixed1.vp")->Enable(false);
    h.bw->FocusNext();
    EXPECT_EQ(h.bw->GetFocusedControl(), d);
    root->Enable(false);
    h.bw->FocusNext();
    EXPECT_EQ(h.bw->GetFocusedControl(), d);
    // Another screen's list is not consulted.
    h.Load(Screen("win2", "Other", Button("z", 5, 5)));
    EXPECT_EQ(h.bw->GetFocusOrder("win2").size(), 1u);
}

TEST(BaseWindow, TabKeysMoveTheKeyboardFocus)
{
    ScreenHarness h;
    // Created in the order c, b, a, but real Tab presses must follow position: a, b, c, back to a,
    // and Shift+Tab from a to c.
    CtrlBase *root = h.Load(Screen("win1", "Tabs", Button("c", 10, 50) + Button("b", 200, 20) + Button("a", 10, 20)));
    ASSERT_NE(root, nullptr);
    h.bw->ShowWindow("win1", true);
    h.bw->Raise();
    wxWindow *a = h.Find("win1.fixed1.a")->GetWidget();
    wxWindow *b = h.Find("win1.fixed1.b")->GetWidget();
    wxWindow *c = h.Find("win1.fixed1.c")->GetWidget();
    a->SetFocus();
    // The wrapper records the focus from its widget's focus event.
    ASSERT_TRUE(PumpUntil([&] { return h.bw->GetFocusedControl() == h.Find("win1.fixed1.a"); }, 2000));
    wxUIActionSimulator sim;
    sim.Char(WXK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == b; }, 2000));
    sim.Char(WXK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == c; }, 2000));
    sim.Char(WXK_TAB);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == a; }, 2000));
    sim.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == c; }, 2000));
}

TEST(BaseWindow, SetFocusToFindsTheWidgetByNameInThatScreen)
{
    ScreenHarness h;
    h.Load(Screen("win1", "One", Button("a", 10, 10) + Button("b", 10, 40)));
    h.Load(Screen("win2", "Two", Button("z", 10, 10)));
    h.bw->ShowWindow("win1", true);
    h.bw->Raise();
    wxWindow *a = h.Find("win1.fixed1.a")->GetWidget();
    wxWindow *b = h.Find("win1.fixed1.b")->GetWidget();
    a->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == a; }, 2000));
    h.bw->SetFocusTo("win1", "b");
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == b; }, 2000));
    // A name from another screen and an unknown screen must both leave the keyboard focus on b.
    h.bw->SetFocusTo("win1", "z"); // another screen's widget
    h.bw->SetFocusTo("nope", "a");
    Pump();
    EXPECT_EQ(wxWindow::FindFocus(), b);
}

TEST(BaseWindow, ZoomStepsAndBounds)
{
    struct Case {
        int start;
        int id;
        int expected;
    };
    // The harness starts at the given zoom. Each command moves it by 10, clamped to 40..210, so 40
    // out and 210 in stay put.
    const Case cases[] = {
        {100, wxID_ZOOM_IN, 110}, {100, wxID_ZOOM_OUT, 90}, {50, wxID_ZOOM_OUT, 40},
        {40, wxID_ZOOM_OUT, 40},  {200, wxID_ZOOM_IN, 210}, {210, wxID_ZOOM_IN, 210},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.start) + (k.id == wxID_ZOOM_IN ? " in" : " out"));
        ScreenHarness h(k.start);
        h.Load(Screen("win1", "W", ""));
        wxCommandEvent e = Command(k.id);
        h.bw->ProcessWindowEvent(e);
        EXPECT_EQ(h.config->GetZoom(), k.expected);
    }
}

// A group is cleared by calling SetChecked(false) on each member in the order added: r2 before r1.
// r3 belongs to group "h" and is untouched, and clearing an unknown group does nothing.
TEST(BaseWindow, RadioGroupsClearInOrder)
{
    // Radio buttons come later; a recording control stands in for them.
    struct Radio : CtrlBase {
        explicit Radio(std::vector<std::string> &log, const char *n) : log(log), n(n) {}
        void SetChecked(bool on) override { log.push_back(n + std::string(on ? "+" : "-")); }
        std::vector<std::string> &log;
        const char *n;
    };
    std::vector<std::string> log;
    Radio r1(log, "r1"), r2(log, "r2"), r3(log, "r3");
    ScreenHarness h;
    h.bw->AddToRadioGroup("g", &r2);
    h.bw->AddToRadioGroup("g", &r1);
    h.bw->AddToRadioGroup("h", &r3);
    h.bw->ClearRadioGroup("g");
    h.bw->ClearRadioGroup("none");
    EXPECT_EQ(log, (std::vector<std::string>{"r2-", "r1-"}));
}

TEST(BaseWindow, DisposingAWindowManagerThatNeverConnectedIsSafe)
{
    // Never created as a frame.
    BaseWindow *fresh = new BaseWindow();
    // A manager that never became a frame must survive plain delete and Dispose alike.
    fresh->SetConfiguration(new Configuration());
    delete fresh;
    BaseWindow *fresh2 = new BaseWindow();
    fresh2->Dispose();

    // A failed login: the message box, then the dialog gets rid of it.
    TempHome home;
    DialogCatcher catcher;
    BaseWindow *bw = new BaseWindow();
    Configuration *config = new Configuration();
    HostConfig host;
    host.SetHostName("127.0.0.1");
    host.SetPort(ZVTest::UnusedPort());
    config->SetHostConfig(host);
    bw->SetConfiguration(config);
    wxWeakRef<BaseWindow> ref(bw);
    // The port has no listener, so Connect fails. It shows exactly one message box, whose caption
    // is the client's name and whose message is the session's non-empty error text.
    EXPECT_FALSE(bw->Connect(nullptr));
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.captions[0], "zorvane/wx");
    EXPECT_EQ(catcher.messages[0], bw->GetSession()->GetErrorMessage());
    EXPECT_FALSE(catcher.messages[0].empty());
    bw->Dispose();
    // Dispose must free the manager through pending events within 2 s, which the weak reference
    // confirms.
    EXPECT_TRUE(PumpUntil([&] { return !ref; }, 2000));
}

TEST(BaseWindow, CloseConnectionFromTheQuitButtonsOwnHandlerDefersDestruction)
{
    TempHome home;
    ZVTest::ScriptedPeer peer;
    // The peer accepts the login and then expects only the connection to close, so any bytes sent
    // after login fail it.
    peer.Expect(ZVTest::LoginRequest("u", "p", "app"), "login").Send(ZVTest::Wire().Byte(0x80));
    peer.ExpectClosed();
    ScreenHarness h;
    ASSERT_TRUE(h.ConnectTo(peer.Port(), "u", "p", "app"));
    CtrlBase *root = h.Load(Screen("win1", "W",
                                   WidgetXml("GtkButton", "quit", {{"label", "Quit"}},
                                             "<signal><handler>window_destroy</handler></signal>")));
    ASSERT_NE(root, nullptr);
    h.bw->ShowWindow("win1", true);
    BaseWindow *bw = h.bw;
    // The harness must not delete the manager, because the quit handler makes it free itself.
    h.bw = nullptr; // it goes away by itself now
    wxWeakRef<BaseWindow> ref(bw);
    wxWindow *quit = wxWindow::FindWindowByName("quit", bw);
    ASSERT_NE(quit, nullptr);

    wxCommandEvent click(wxEVT_BUTTON, quit->GetId());
    click.SetEventObject(quit);
    // The button's window_destroy handler closes the connection while still on the stack.
    // Destruction must be deferred so the handler returns into living objects, while the frame is
    // hidden at once.
    quit->GetEventHandler()->ProcessEvent(click); // runs the wrapper's handler
    // Returned without touching freed memory; the connection is over now,
    // the window is hidden at once and freed later.
    ASSERT_TRUE(ref);
    EXPECT_TRUE(bw->IsClosing());
    EXPECT_FALSE(bw->IsShown());
    EXPECT_FALSE(bw->GetSession()->IsConnected());
    EXPECT_TRUE(peer.Done());
    // Nothing is sent once closing has begun.
    bw->SendEvent("win1", "quit", "CLICKED");
    EXPECT_TRUE(PumpUntil([&] { return !ref; }, 3000));
}
