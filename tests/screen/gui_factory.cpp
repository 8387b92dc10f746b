/*
 * Tests the widget factory that turns XML widget definitions into a tree of control wrappers. Some
 * tests go through ScreenHarness::Load, which builds a whole screen on the harness's window
 * manager; others drive ZVCtrlFactory directly on a parsed node. The checks cover the class-name
 * table, which wrapper each class gets, identifier numbering, how property elements are read and
 * how accelerator elements are registered. Helpers build definitions from nested WidgetXml
 * strings, so each screen is a GtkWindow holding a GtkFixed holding the widgets under test.
 */
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "ctrl/button.h"
#include "ctrl/containers.h"
#include "ctrl/label.h"
#include "screen/basewindow.h"
#include "screen/factory.h"
#include "settings/configuration.h"
#include "support/gui/screenharness.h"

using namespace ZVCtrl;
using ZVG::AccelXml;
using ZVG::ScreenHarness;
using ZVG::WidgetXml;

namespace {

// Parses one widget element and returns it (owned by doc).
wxXmlNode *ParseWidget(wxXmlDocument &doc, const std::string &xml)
{
    // The fragment is wrapped in an interface element so it parses as one document even when it
    // holds several sibling elements.
    wxStringInputStream in(wxString::FromUTF8(("<interface>" + xml + "</interface>").c_str()));
    // Returns null on a parse error or an empty document, and callers assert on that before using
    // the node.
    if (!doc.Load(in, "UTF-8") || !doc.GetRoot())
        return nullptr;
    // The returned node belongs to doc, so doc must outlive every use of it.
    return doc.GetRoot()->GetChildren();
}

// A GtkFixed with no properties, used as the container that every test screen puts its widgets in.
std::string Fixed(const std::string &name, const std::string &inner)
{
    return WidgetXml("GtkFixed", name, {}, inner);
}

// The default 400 by 300 size is used by every caller except one, which passes its own properties.
std::string Screen(const std::string &name, const std::string &inner,
                   std::initializer_list<std::pair<std::string, std::string>> props = {
                       {"width", "400"}, {"height", "300"}})
{
    return WidgetXml("GtkWindow", name, props, inner);
}

} // namespace

// GetClassCode compares class names without regard to case, and a GtkFixed maps to a different
// code only when its parent's type is ZV_NOTEBOOK.
TEST(Factory, ClassTableIgnoresCaseAndTurnsFixedInNotebookIntoPage)
{
    CtrlBase notebook;
    notebook.SetType(ZV_NOTEBOOK);
    CtrlBase fixed;
    fixed.SetType(ZV_FIXED);
    struct Case {
        const char *cls;
        CtrlBase *parent;
        int code;
    };
    // The last four rows show that a name not in the table gets 0, and so do the empty string, a
    // trailing space and a bare prefix.
    const Case cases[] = {
        {"GtkWindow", nullptr, 1},         {"GtkFixed", nullptr, 6},
        {"GtkFixed", &fixed, 6},           {"GtkFixed", &notebook, 13},
        {"gtkfixed", &notebook, 13},       {"GtkButton", nullptr, 2},
        {"gtkbutton", nullptr, 2},         {"GTKLABEL", nullptr, 10},
        {"GtkNumberEntry", nullptr, 14},   {"GtkTovelEntry", nullptr, 17},
        {"GtkEntry", nullptr, 5},          {"GtkScrolledWindow", nullptr, 23},
        {"GtkTovelCombo", nullptr, 16},    {"GtkTovelCList", nullptr, 15},
        {"GtkNotebook", nullptr, 12},      {"GtkRadioButton", nullptr, 22},
        {"GtkCheckButton", nullptr, 4},    {"GtkHSeparator", nullptr, 8},
        {"GtkVSeparator", nullptr, 28},    {"GtkToggleButton", &notebook, 25},
        {"GtkProgressBar", nullptr, 21},   {"GtkCalendar", nullptr, 3},
        {"GtkViewport", nullptr, 27},      {"GtkTovelText", nullptr, 19},
        {"GtkTovelPS", nullptr, 18},       {"GtkFrame", nullptr, 7},
        {"GtkTovelTimer", nullptr, 20},    {"GtkTovelHTML", nullptr, 9},
        {"GtkBox", nullptr, 0},            {"", nullptr, 0},
        {"GtkButton ", nullptr, 0},        {"Gtk", nullptr, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cls);
        // SCOPED_TRACE labels each failure with its class name, since every row runs through the
        // same assertion.
        EXPECT_EQ(ZVCtrlFactory::GetClassCode(k.parent, k.cls), k.code);
    }
}

TEST(Factory, BuildsEachClassItsWrapperOrAPlaceholder)
{
    struct Case {
        const char *cls;
        int code;
        const std::type_info &wrapper;
        bool widget;
    };
    // The last field tells whether the wrapper created a native widget; placeholder rows use plain
    // CtrlBase but keep their class code.
    const Case cases[] = {
        {"GtkFixed", 6, typeid(FixedPanel), true},
        {"GtkScrolledWindow", 23, typeid(ScrolledWindow), true},
        {"GtkViewport", 27, typeid(Viewport), true},
        {"GtkFrame", 7, typeid(Frame), true},
        {"GtkHSeparator", 8, typeid(HSeparator), true},
        {"GtkVSeparator", 28, typeid(VSeparator), true},
        {"gtkbutton", 2, typeid(Button), true},
        {"GtkToggleButton", 25, typeid(ToggleButton), true},
        {"GtkLabel", 10, typeid(Label), true},
        // Not built yet: placeholders that keep the class code.
        {"GtkEntry", 5, typeid(CtrlBase), false},
        {"GtkTovelEntry", 17, typeid(CtrlBase), false},
        {"GtkNumberEntry", 14, typeid(CtrlBase), false},
        {"GtkTovelCList", 15, typeid(CtrlBase), false},
        {"GtkTovelCombo", 16, typeid(CtrlBase), false},
        {"GtkNotebook", 12, typeid(CtrlBase), false},
        {"GtkCheckButton", 4, typeid(CtrlBase), false},
        {"GtkRadioButton", 22, typeid(CtrlBase), false},
        {"GtkCalendar", 3, typeid(CtrlBase), false},
        {"GtkTovelTimer", 20, typeid(CtrlBase), false},
        {"GtkProgressBar", 21, typeid(CtrlBase), false},
        {"GtkTovelText", 19, typeid(CtrlBase), false},
        {"GtkTovelPS", 18, typeid(CtrlBase), false},
        {"GtkTovelHTML", 9, typeid(CtrlBase), false},
    };
    ScreenHarness h;
    std::string inner;
    // Each child gets the name "c" plus its row index and sits at y = 10 * i, so row 3
    // ("GtkHSeparator") is c3 at y 30; every child gets a label whether its class uses one or not.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        inner += WidgetXml(cases[i].cls, "c" + std::to_string(i),
                           {{"x", "5"}, {"y", std::to_string(10 * i)}, {"width", "50"}, {"height", "20"},
                            {"label", "L"}});
    CtrlBase *root = h.Load(Screen("win1", Fixed("fixed1", inner)));
    ASSERT_NE(root, nullptr);
    // typeid on the dereferenced pointer gives the dynamic type, so this checks that the root's
    // wrapper is exactly Window and not only a subclass of it.
    EXPECT_EQ(typeid(*root), typeid(Window));
    EXPECT_EQ(root->GetType(), ZV_WINDOW);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case &k = cases[i];
        SCOPED_TRACE(k.cls);
        CtrlBase *c = h.Find("win1.fixed1.c" + std::to_string(i));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(typeid(*c), k.wrapper);
        EXPECT_EQ(c->GetType(), k.code);
        EXPECT_EQ(c->GetWidget() != nullptr, k.widget);
    }
}

// The unknown GtkBox is dropped together with its button child, and a GtkFixed placed inside a
// GtkNotebook is built as a notebook page.
TEST(Factory, UnknownClassIsSkippedWithItsSubtreeAndFixedInNotebookIsAPage)
{
    ScreenHarness h;
    const std::string box = WidgetXml("GtkBox", "box1", {},
                                      WidgetXml("GtkButton", "inner", {{"label", "x"}}));
    const std::string notebook = WidgetXml(
        "GtkNotebook", "nb1", {{"width", "200"}, {"height", "100"}},
        Fixed("page1", WidgetXml("GtkButton", "b1", {{"label", "x"}})) +
            WidgetXml("GtkButton", "tab1", {{"child_name", "Notebook:tab"}}));
    CtrlBase *root = h.Load(Screen("win1", Fixed("fixed1", box + notebook)));
    ASSERT_NE(root, nullptr);
    CtrlBase *fixed = h.Find("win1.fixed1");
    ASSERT_NE(fixed, nullptr);
    // GetChildCount counts both definitions, the skipped box and the notebook, while GetChildren
    // holds only the notebook that was built.
    EXPECT_EQ(fixed->GetChildCount(), 2);
    ASSERT_EQ(fixed->GetChildren().size(), 1u); // the box is gone
    EXPECT_EQ(h.Find("win1.fixed1.box1"), nullptr);
    EXPECT_EQ(h.Find("win1.fixed1.box1.inner"), nullptr);
    // This shows that the skipped subtree created no native window at all, not only that it has no
    // wrapper.
    EXPECT_EQ(wxWindow::FindWindowByName("inner"), nullptr);

    CtrlBase *page = h.Find("win1.fixed1.nb1.page1");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetType(), ZV_NOTEBOOKPAGE);
    CtrlBase *b1 = h.Find("win1.fixed1.nb1.page1.b1");
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->GetType(), ZV_BUTTON);
}

TEST(Factory, PlaceholdersWhenNoAncestorHasAWidget)
{
    // A dialog root without a manager-created widget is impossible to get
    // from a definition, so use a root of a class that needs a parent.
    ScreenHarness h;
    // The root is a GtkFixed with no window above it, so neither the root nor its children have an
    // ancestor widget to be created in.
    CtrlBase *root = h.Load(WidgetXml(
        "GtkFixed", "odd", {},
        WidgetXml("GtkButton", "b", {{"label", "x"}}) + WidgetXml("GtkHSeparator", "s")));
    ASSERT_NE(root, nullptr);
    // Each wrapper in this screen is a plain CtrlBase, yet it keeps the class code that was read,
    // as the ZV_BUTTON check below shows.
    EXPECT_EQ(typeid(*root), typeid(CtrlBase));
    EXPECT_EQ(root->GetType(), ZV_FIXED);
    for (const char *name : {"odd.b", "odd.s"}) {
        SCOPED_TRACE(name);
        CtrlBase *c = h.Find(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(typeid(*c), typeid(CtrlBase));
        EXPECT_EQ(c->GetWidget(), nullptr);
        // Each child reports the root's name as its window name, even though the root is not a
        // window class.
        EXPECT_EQ(c->GetWindowName(), "odd");
    }
    EXPECT_EQ(h.Find("odd.b")->GetType(), ZV_BUTTON);
}

TEST(Factory, IdentifiersArePreOrderFromFirstIdPlusOne)
{
    // root(101) > fixed(102) > [a(103), box(104, subtree skipped), empty, b(105) > ...]
    const std::string xml = Screen(
        "win1", Fixed("fixed1", WidgetXml("GtkLabel", "a", {{"label", "a"}}) +
                                    WidgetXml("GtkBox", "box", {},
                                              WidgetXml("GtkLabel", "hidden", {{"label", "h"}})) +
                                    "<widget></widget>" +
                                    WidgetXml("GtkFrame", "b", {{"width", "9"}, {"height", "9"}},
                                              WidgetXml("GtkLabel", "c", {{"label", "c"}}))));
    ScreenHarness h;
    h.bw->EnsureFrame(1);
    wxXmlDocument doc;
    wxXmlNode *widget = ParseWidget(doc, xml);
    ASSERT_NE(widget, nullptr);
    // The factory is given 100 and assigns identifiers from 101 in pre-order, so the expected
    // values follow the tree in the comment above.
    ZVCtrlFactory f(100);
    CtrlBase *root = f.Build(h.bw, nullptr, widget->GetChildren(), h.config);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetId(), 101);
    EXPECT_EQ(root->GetChildren()[0]->GetId(), 102);
    CtrlBase *fixed = root->GetChildren()[0];
    // The box takes 104 and its hidden label takes nothing. The empty widget element is counted
    // but takes no identifier, so b gets 105 and its child c gets 106.
    EXPECT_EQ(fixed->GetChildCount(), 4); // the empty element counts here only
    ASSERT_EQ(fixed->GetChildren().size(), 2u);
    EXPECT_EQ(fixed->GetChildren()[0]->GetId(), 103);
    EXPECT_EQ(fixed->GetChildren()[1]->GetId(), 105);
    EXPECT_EQ(fixed->GetChildren()[1]->GetChildren()[0]->GetId(), 106);
    // GetLastId gives the last identifier handed out, not the next free one.
    EXPECT_EQ(f.GetLastId(), 106);
    // The tree was built outside the harness, so the test tears it down itself: the widgets are
    // released, the container window is destroyed and the wrapper tree is deleted, in that order.
    root->ReleaseWidgets();
    root->GetContainer()->Destroy();
    delete root;
}

TEST(Factory, WindowManagerIdentifiersNeverRepeat)
{
    ScreenHarness h;
    const int first = h.bw->GetNextId();
    EXPECT_EQ(first, ZV_FIRST_SCREEN_ID);
    CtrlBase *one = h.Load(Screen("one", Fixed("f", WidgetXml("GtkLabel", "l", {{"label", "x"}}))));
    ASSERT_NE(one, nullptr);
    // The frame takes the first identifier of the build, the factory starts after it.
    EXPECT_EQ(one->GetId(), first + 2);
    // Screen "one" builds a root, f and l, which take first+2 through first+4, so the next
    // identifier is first+5.
    EXPECT_EQ(h.bw->GetNextId(), first + 5);
    CtrlBase *two = h.Load(Screen("two", ""));
    ASSERT_NE(two, nullptr);
    // Loading "two" again spends two identifiers before the root's (first+5 and first+6), and its
    // single root then leaves first+8 as the next one.
    EXPECT_EQ(two->GetId(), first + 7);
    EXPECT_EQ(h.bw->GetNextId(), first + 8);
}

TEST(Factory, ElementReadingKeepsKnownPropertiesAndMarksQuit)
{
    struct Case {
        const char *what;
        std::string inner;
        std::vector<std::pair<std::string, std::string>> expected; // "-": absent
        bool quit;
    };
    // In the expected lists, "-" means the property must be absent and must read back as an empty
    // string.
    const Case cases[] = {
        {"known properties, the later value wins",
         "<label>one</label><label>two</label><x>12</x><uri>u</uri><column_widths>1,2</column_widths>",
         {{"label", "two"}, {"x", "12"}, {"uri", "u"}, {"column_widths", "1,2"}},
         false},
        {"unknown and style elements are dropped",
         "<style>blue</style><visible>True</visible><foo>1</foo>",
         {{"style", "-"}, {"visible", "-"}, {"foo", "-"}},
         false},
        {"text is not trimmed; an element first child gives empty text",
         "<title> Main </title><text><b>bold</b>tail</text>",
         {{"title", " Main "}, {"text", ""}},
         false},
        {"window_destroy handler",
         "<signal><name>clicked</name><handler>window_destroy</handler></signal>",
         {},
         true},
        {"a handler that only contains window_destroy",
         "<signal><handler>window_destroy2</handler></signal>"
         "<signal><handler> window_destroy</handler></signal>",
         {},
         false},
        {"the handler must be a direct child of the signal",
         "<signal><x><handler>window_destroy</handler></x></signal>",
         {},
         false},
    };
    ZVCtrlFactory f(0);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        wxXmlDocument doc;
        wxXmlNode *widget = ParseWidget(doc, "<widget>" + k.inner + "</widget>");
        ASSERT_NE(widget, nullptr);
        PropertyMap props;
        std::vector<wxXmlNode *> nested;
        // Both outputs start at -1, so the later check that key is 0 shows that ReadElement writes
        // the key even when there is no accelerator element.
        int key = -1, modifiers = -1;
        f.ReadElement(widget->GetChildren(), props, nested, key, modifiers);
        for (const auto &e : k.expected) {
            const bool absent = e.second == "-";
            EXPECT_EQ(props.Has(e.first), !absent) << e.first;
            EXPECT_EQ(props.Get(e.first), absent ? wxString() : wxString::FromUTF8(e.second.c_str())) << e.first;
        }
        // A quit mark is set only when a handler element is a direct child of a signal and its
        // text is exactly window_destroy, with no surrounding spaces and no suffix.
        EXPECT_EQ(props.Get("quit"), k.quit ? "true" : "");
        EXPECT_EQ(key, 0);
        EXPECT_TRUE(nested.empty());
    }
    EXPECT_TRUE(f.IsKnownProperty("text_visible"));
    EXPECT_TRUE(f.IsKnownProperty("accelerator"));
    EXPECT_FALSE(f.IsKnownProperty("style"));
    // ReadElement sets quit itself, but quit is not in the known-property list, so it cannot be
    // set from a quit element in the XML.
    EXPECT_FALSE(f.IsKnownProperty("quit"));
}

TEST(Factory, BlankPropertyTextsSurviveTheFileLoaderAndIndentationBuildsNothing)
{
    // An indented definition, as servers write them, with blank texts.
    const std::string xml =
        "<widget>\n  <class>GtkWindow</class>\n  <name>win1</name>\n  <title>  </title>\n"
        "  <width>300</width> <height>200</height>\n"
        "  <widget>\n    <class>GtkFixed</class>\n    <name>fixed1</name>\n"
        "    <widget>\n      <class>GtkLabel</class>\n      <name>gap</name>\n"
        "      <label> </label>\n      <x>5</x> <y>5</y>\n    </widget>\n"
        "    <widget>\n      <class>GtkButton</class>\n      <name>b</name>\n"
        "      <label>\n</label>\n      <signal>\n        <handler>window_destroy</handler>\n"
        "      </signal>\n    </widget>\n  </widget>\n</widget>\n";
    ScreenHarness h;
    CtrlBase *root = h.Load(xml);
    ASSERT_NE(root, nullptr);
    // The title's blank text is kept as it is, so only whitespace between elements is ignored.
    EXPECT_EQ(root->GetTitle(), "  ");
    CtrlBase *fixed = h.Find("win1.fixed1");
    ASSERT_NE(fixed, nullptr);
    // The indentation text nodes around the two widget elements add nothing to the count.
    EXPECT_EQ(fixed->GetChildCount(), 2);
    ASSERT_EQ(fixed->GetChildren().size(), 2u);
    CtrlBase *gap = h.Find("win1.fixed1.gap");
    ASSERT_NE(gap, nullptr);
    ASSERT_NE(gap->GetWidget(), nullptr);
    EXPECT_EQ(gap->GetWidget()->GetLabel(), " ");
    auto *b = dynamic_cast<Button *>(h.Find("win1.fixed1.b"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsQuit());
    EXPECT_EQ(b->GetWidget()->GetLabel(), "\n");
}

TEST(Factory, AcceleratorElementsGiveKeyStrings)
{
    struct Case {
        const char *what;
        std::string accel;
        const char *key; // "" = none registered
    };
    // The table shows F1 through F12 as codes 342 to 353. Shift gives 4, control 2 and alt 1, so
    // control plus shift gives 6.
    const Case cases[] = {
        {"plain F1", AccelXml("GDK_F1"), "0:342"},
        {"zero-padded name", AccelXml("GDK_F05"), "0:346"},
        {"shift F5", AccelXml("GDK_F5", "GDK_SHIFT_MASK"), "4:346"},
        {"ctrl+shift, any separator", AccelXml("GDK_F12", "GDK_SHIFT_MASK,GDK_CONTROL_MASK"), "6:353"},
        {"ctrl+shift with bars", AccelXml("GDK_F10", "GDK_CONTROL_MASK | GDK_SHIFT_MASK"), "6:351"},
        {"alt is registered", AccelXml("GDK_F9", "GDK_MOD1_MASK"), "1:350"},
        {"the last accelerator wins", AccelXml("GDK_F1", "GDK_SHIFT_MASK") + AccelXml("GDK_F2"), "0:343"},
        {"last one with an unknown key", AccelXml("GDK_F1") + AccelXml("GDK_A"), ""},
        {"lower-case key name", AccelXml("gdk_f1"), ""},
        {"F13 is no function key", AccelXml("GDK_F13"), ""},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ScreenHarness h;
        // Each case gets a new harness and its own screen name, because accelerators are looked up
        // by screen name and key string.
        const std::string name = "s" + std::to_string(++n);
        CtrlBase *root = h.Load(Screen(name, Fixed("f", WidgetXml("GtkButton", "b", {{"label", "B"}}, k.accel))));
        ASSERT_NE(root, nullptr);
        CtrlBase *b = h.Find(name + ".f.b");
        ASSERT_NE(b, nullptr);
        int found = 0;
        // The loop tries every modifier and code pair the table can produce, so any extra or
        // wrongly placed registration is found and counted.
        for (int mods : {0, 1, 2, 4, 6})
            for (int code = 342; code <= 353; ++code)
                if (CtrlBase *c = h.bw->GetAccelerator(name, wxString::Format("%d:%d", mods, code))) {
                    ++found;
                    EXPECT_EQ(c, b);
                    EXPECT_EQ(wxString::Format("%d:%d", mods, code), k.key);
                }
        // When the last accelerator in an element has an unknown key, nothing is registered, even
        // if an earlier one in the same element was valid.
        EXPECT_EQ(found, *k.key ? 1 : 0);
    }
}
