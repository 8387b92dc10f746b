// The demo's screen definitions: stored in EUC-JP, well-formed once
// converted, covering every widget class the client builds, and matching
// the data keys the demo application sends.
#include <dirent.h>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/strconv.h>
#include <wx/xml/xml.h>

#include "demo_app.h"
#include "demo_store.h"
#include "raw_client.h"
#include "screen_defs.h"

using namespace DemoTest;

namespace {

// The closed set of widget classes: every control in every screen must have one of these, and
// together the screens must use all of them.
const char *const kClasses[] = {
    "GtkWindow", "GtkFixed", "GtkButton", "GtkLabel", "GtkNumberEntry", "GtkTovelEntry",
    "GtkEntry", "GtkScrolledWindow", "GtkTovelCombo", "GtkTovelCList", "GtkNotebook",
    "GtkRadioButton", "GtkCheckButton", "GtkHSeparator", "GtkVSeparator", "GtkToggleButton",
    "GtkProgressBar", "GtkCalendar", "GtkViewport", "GtkTovelText", "GtkTovelPS", "GtkFrame",
    "GtkTovelTimer", "GtkTovelHTML",
};

} // namespace

TEST(DemoScreenFiles, AreEucJpAndWellFormed)
{
    // LoadAll maps each screen name to its parsed definition, and the loop reads both as s.first
    // and s.second. The count of six ties to the number of windows the walk in
    // ApplicationDataMatchesTheScreens must fill, so adding a screen means changing both.
    auto all = LoadAll();
    ASSERT_EQ(all.size(), 6u);
    std::set<std::string> frameSizes;
    for (const auto &s : all) {
        // A screen's window is the control stored under the empty path. at() throws if it is
        // missing, which fails the test.
        const Control &w = s.second.controls.at("");
        // Dialogs open in their own window, so only non-dialog screens join the frame-size check
        // below; each adds a "WxH" string and the set must end with one entry.
        if (w.props.at("type") != "GTK_WINDOW_DIALOG")
            frameSizes.insert(w.props.at("width") + "x" + w.props.at("height"));
        SCOPED_TRACE(s.first);
        EXPECT_TRUE(s.second.parsed);
        EXPECT_EQ(s.second.name, s.first) << "the window is named after its file";
        EXPECT_TRUE(s.second.hasJapanese);
        std::string raw;
        ZVDemo::ReadWholeFile(std::string(ZV_DEMO_DATA) + "/screens/" + s.first + ".xml", raw);
        // wxString::FromUTF8 returns an empty string when the bytes are not valid UTF-8. A
        // pure-ASCII file would decode, but hasJapanese above makes sure non-ASCII bytes are
        // present, so an empty result means they are not UTF-8.
        EXPECT_TRUE(wxString::FromUTF8(raw.data(), raw.size()).empty()) << "stored as EUC-JP, not UTF-8";
        EXPECT_EQ(raw.find("encoding="), std::string::npos)
            << "no encoding declaration: the client parses its UTF-8 copy";
        // The root must be a GtkWindow as well as being present.
        EXPECT_EQ(s.second.controls.at("").cls, "GtkWindow");
        // The class is looked up in kClasses by linear search; reaching the end of the array means
        // an unknown class.
        for (const auto &c : s.second.controls)
            EXPECT_NE(std::find(std::begin(kClasses), std::end(kClasses), c.second.cls), std::end(kClasses))
                << c.first << " has the unknown class " << c.second.cls;
    }
    // The client sizes its frame as each screen is built, so screens that
    // share the frame must agree on its size or the last one built wins.
    EXPECT_EQ(frameSizes.size(), 1u);
}

TEST(DemoScreenFiles, TogetherUseEveryWidgetClassAndFeature)
{
    auto all = LoadAll();
    std::set<std::string> used;
    std::vector<std::pair<std::string, const Control *>> controls;
    // Flattens all screens into one list labelled "screen:path", holding pointers into all. These
    // pointers stay valid because all outlives every use in this test.
    for (const auto &s : all)
        for (const auto &c : s.second.controls) {
            used.insert(c.second.cls);
            controls.emplace_back(s.first + ":" + c.first, &c.second);
        }
    // Coverage is checked against the same array the first test uses as the allowed set, so the
    // two tests together require that the classes used equal kClasses exactly.
    for (const char *cls : kClasses)
        EXPECT_TRUE(used.count(cls)) << cls << " appears in no demo screen";

    // True if any control of any screen satisfies pred; it stops at the first match.
    auto any = [&](const std::function<bool(const Control &)> &pred) {
        for (const auto &c : controls)
            if (pred(*c.second))
                return true;
        return false;
    };
    // Checks only direct children, looked up by path in the same screen. An empty childName
    // accepts a child of the right class whatever its child_name, and a child with no child_name
    // never matches a non-empty one.
    auto childOf = [&](const Control &c, const std::string &screen, const std::string &cls,
                       const std::string &childName) {
        for (const auto &p : c.children) {
            const Control &k = all.at(screen).controls.at(p);
            if (k.cls == cls && (childName.empty() || (k.props.count("child_name") && k.props.at("child_name") == childName)))
                return true;
        }
        return false;
    };
    // Each feature is a predicate over a single control; a feature counts as covered when any
    // control in any screen satisfies it. The accelerator predicates look only at the last
    // accelerator of a control, where "0" means no modifier.
    struct Feature {
        const char *what;
        std::function<bool(const Control &)> pred;
    } features[] = {
        {"a frame window", [](const Control &c) { return c.cls == "GtkWindow" && c.props.at("type") != "GTK_WINDOW_DIALOG"; }},
        {"a dialog window", [](const Control &c) { return c.cls == "GtkWindow" && c.props.at("type") == "GTK_WINDOW_DIALOG"; }},
        {"a quit button", [](const Control &c) { return c.cls == "GtkButton" && c.quit; }},
        {"an accelerator without modifiers", [](const Control &c) { return !c.accelerators.empty() && c.accelerators.back() == "0"; }},
        {"an accelerator with Shift", [](const Control &c) { return !c.accelerators.empty() && c.accelerators.back().find("GDK_SHIFT_MASK") != std::string::npos; }},
        {"an accelerator with Ctrl", [](const Control &c) { return !c.accelerators.empty() && c.accelerators.back().find("GDK_CONTROL_MASK") != std::string::npos; }},
        {"a number entry with a format", [](const Control &c) { return c.cls == "GtkNumberEntry" && !c.props.at("format").empty(); }},
        {"a radio group of several buttons", [&](const Control &c) {
             // Counts the radio buttons sharing c's group value across all screens, c included, so
             // n >= 2 means c has at least one partner. Every radio button is assumed to have a
             // group property, since at() throws otherwise.
             if (c.cls != "GtkRadioButton")
                 return false;
             int n = 0;
             for (const auto &o : controls)
                 n += o.second->cls == "GtkRadioButton" && o.second->props.at("group") == c.props.at("group");
             return n >= 2;
         }},
    };
    for (const auto &f : features)
        EXPECT_TRUE(any(f.pred)) << "no screen has " << f.what;

    // Structures that need a look at the children.
    bool comboEntry = false, simpleTitle = false, compositeTitle = false, notebookTabs = false;
    for (const auto &s : all)
        for (const auto &c : s.second.controls) {
            // A combo counts when its entry child, of either entry class, carries the child_name
            // "GtkTovelCombo:entry".
            if (c.second.cls == "GtkTovelCombo")
                comboEntry = comboEntry || childOf(c.second, s.first, "GtkEntry", "GtkTovelCombo:entry") ||
                             childOf(c.second, s.first, "GtkTovelEntry", "GtkTovelCombo:entry");
            // Column-list titles come either as a plain label or as a fixed container, both named
            // "CList:title"; each form must appear somewhere.
            if (c.second.cls == "GtkTovelCList") {
                simpleTitle = simpleTitle || childOf(c.second, s.first, "GtkLabel", "CList:title");
                compositeTitle = compositeTitle || childOf(c.second, s.first, "GtkFixed", "CList:title");
            }
            if (c.second.cls == "GtkNotebook") {
                // Pages and their tab buttons alternate.
                const auto &k = c.second.children;
                // Needs at least two pages, so at least four children, and an even count. For
                // example, Fixed, Button, Fixed, Button passes, while Fixed, Button, Fixed fails
                // on size and Fixed, Fixed fails on the second child.
                bool ok = k.size() >= 4 && k.size() % 2 == 0;
                for (size_t i = 0; ok && i < k.size(); ++i) {
                    const Control &child = s.second.controls.at(k[i]);
                    // Even positions must be page containers and odd positions tab buttons named
                    // "Notebook:tab"; the first mismatch ends the loop with ok false.
                    ok = i % 2 == 0 ? child.cls == "GtkFixed"
                                    : child.cls == "GtkButton" && child.props.count("child_name") &&
                                          child.props.at("child_name") == "Notebook:tab";
                }
                notebookTabs = notebookTabs || ok;
            }
        }
    EXPECT_TRUE(comboEntry) << "a combo box with an entry child";
    EXPECT_TRUE(simpleTitle) << "a column list with simple titles";
    EXPECT_TRUE(compositeTitle) << "a column list with a composite title";
    EXPECT_TRUE(notebookTabs) << "a notebook whose pages alternate with tab buttons";
}

// Every key the application sends names a control of that screen and a
// part that control reads, with the value type it expects; every focus
// request names a widget of the screen.
TEST(DemoScreenFiles, ApplicationDataMatchesTheScreens)
{
    // A class missing from the parts map below, such as GtkWindow or GtkFixed, must receive no
    // data at all.
    auto all = LoadAll();
    // class -> part -> required kind ("int", "bool", "dec", "text", "bin", "array")
    const std::map<std::string, std::map<std::string, std::string>> parts = {
        {"GtkButton", {{"label", "text"}, {"style", "text"}, {"state", "int"}}},
        {"GtkToggleButton", {{"label", "text"}, {"value", "bool"}, {"state", "int"}}},
        {"GtkLabel", {{"value", "text"}, {"style", "text"}, {"state", "int"}}},
        {"GtkEntry", {{"value", "text"}, {"state", "int"}}},
        {"GtkTovelEntry", {{"value", "text"}, {"state", "int"}}},
        {"GtkNumberEntry", {{"value", "dec"}, {"state", "int"}}},
        {"GtkTovelText", {{"value", "text"}, {"state", "int"}}},
        {"GtkTovelCombo", {{"count", "int"}, {"item", "array"}, {"state", "int"}}},
        {"GtkTovelCList", {{"count", "int"}, {"item", "array"}, {"select", "array"}, {"state", "int"}}},
        {"GtkCheckButton", {{"label", "text"}, {"value", "bool"}, {"state", "int"}}},
        {"GtkRadioButton", {{"value", "bool"}, {"state", "int"}}},
        {"GtkNotebook", {{"pageno", "int"}, {"state", "int"}}},
        {"GtkCalendar", {{"year", "int"}, {"month", "int"}, {"day", "int"}}},
        {"GtkProgressBar", {{"value", "int"}}},
        {"GtkTovelTimer", {{"value", "int"}}},
        {"GtkTovelPS", {{"objectdata", "bin"}}},
    };
    // Order matters: exact codes for int, bool and decimal are tested first, then IsText and
    // IsBinary, which accept several codes (kText21 and kText24 alike). Anything left over that is
    // not an array is reported as "record".
    auto kind = [](const ZVDemo::Value &v) -> std::string {
        if (v.code == ZVDemo::kInt) return "int";
        if (v.code == ZVDemo::kBool) return "bool";
        if (v.code == ZVDemo::kDecimal) return "dec";
        if (v.IsText()) return "text";
        if (v.IsBinary()) return "bin";
        if (v.code == ZVDemo::kArray) return "array";
        return "record";
    };

    ZVDemo::Database db;
    ZVDemo::DemoApp app(db, ZV_DEMO_DATA, "demo");
    // The actions from Start and from every later event are pooled and checked together after the
    // walk.
    std::vector<ZVDemo::Action> actions = app.Start();
    // Applies the upload before the event, in the order the client sends them, so the handler sees
    // the uploaded values.
    auto run = [&](const char *w, const char *widget, const char *event,
                   std::vector<ZVDemo::UploadItem> items = {}) {
        app.ApplyUpload(w, items);
        auto more = app.HandleEvent(w, widget, event);
        actions.insert(actions.end(), more.begin(), more.end());
    };
    // The walk opens each of the six screens at least once. The save with an empty name drives the
    // refusal path, so the error message and focus actions get checked too.
    run("menu", "b_cust", "CLICKED");
    run("custlist", "clist1", "SELECT", {{"custlist.fixed1.scroll1.clist1.select[2]", ZVDemo::Value::Bool(true)}});
    run("custlist", "edit", "CLICKED");
    run("custedit", "save", "CLICKED", {{"custedit.fixed1.note1.page1.name.value", ZVDemo::Value::Text("")}});
    run("custedit", "cancel", "CLICKED");
    run("custlist", "invoice", "CLICKED");
    run("invoice", "back", "CLICKED");
    run("custlist", "back", "CLICKED");
    run("menu", "b_status", "CLICKED");
    run("status", "timer1", "CLICKED");
    run("status", "back", "CLICKED");
    run("menu", "b_help", "CLICKED");
    run("help", "back", "CLICKED");
    run("menu", "b_new", "CLICKED");

    std::set<std::string> windowsWithData;
    for (const auto &a : actions) {
        SCOPED_TRACE(a.window);
        // An announcement lists screen names rather than a single window; each name must be a
        // loaded screen.
        if (a.type == ZVDemo::Action::kAnnounce) {
            for (const auto &s : a.screens)
                EXPECT_TRUE(all.count(s)) << "announces " << s;
            continue;
        }
        ASSERT_TRUE(all.count(a.window)) << "no screen named " << a.window;
        const ScreenDef &screen = all.at(a.window);
        // A focus target is matched against the "name" property of any control on the screen, not
        // against its path.
        if (a.type == ZVDemo::Action::kFocus) {
            bool found = false;
            for (const auto &c : screen.controls)
                found = found || (c.second.props.count("name") && c.second.props.at("name") == a.widget);
            EXPECT_TRUE(found) << "focus on " << a.widget;
        }
        if (a.type != ZVDemo::Action::kData)
            continue;
        windowsWithData.insert(a.window);
        // Flatten yields dotted leaf keys with pointers to their values; arrays are leaves, not
        // descended into. The last dot splits the key, so "fixed1.scroll1.clist1.count" gives path
        // "fixed1.scroll1.clist1" and part "count".
        for (const auto &kv : ZVDemo::Flatten(a.data)) {
            const std::string &key = kv.first;
            size_t dot = key.rfind('.');
            ASSERT_NE(dot, std::string::npos) << key;
            std::string path = key.substr(0, dot), part = key.substr(dot + 1);
            // The path must be a control key of the window the data was sent to.
            auto c = screen.controls.find(path);
            ASSERT_NE(c, screen.controls.end()) << key << ": no such control";
            std::string cls = c->second.cls;
            // The text of a combo box is addressed through its entry child.
            if ((cls == "GtkEntry" || cls == "GtkTovelEntry") && c->second.props.count("child_name") &&
                c->second.props.at("child_name") == "GtkTovelCombo:entry")
                cls = "GtkEntry";
            auto p = parts.find(cls);
            ASSERT_NE(p, parts.end()) << key << ": a " << cls << " takes no data";
            auto want = p->second.find(part);
            ASSERT_NE(want, p->second.end()) << key << ": a " << cls << " does not read ." << part;
            // The value's kind must equal what the part requires, for example "int" for a CList
            // count.
            EXPECT_EQ(kind(*kv.second), want->second) << key;
            // Array elements are checked further: CList rows must be records and selection flags
            // must be bools. Combo items are not checked here.
            for (const auto &row : kv.second->items) {
                if (cls == "GtkTovelCList" && part == "item") {
                    EXPECT_EQ(kind(row), "record") << key;
                } else if (part == "select") {
                    EXPECT_EQ(kind(row), "bool") << key;
                }
            }
        }
    }
    // Exactly six windows received data, which matches the six screens the first test loads.
    EXPECT_EQ(windowsWithData.size(), 6u) << "the walk filled every screen";
}


// What the client uploads, under the keys the screens give, reaches the
// application: a customer edited in every field is stored with every field.
TEST(DemoApplication, TakesEveryUploadedFieldUnderTheScreensKeys)
{
    auto all = LoadAll();
    // These are references into all, which lives for the whole test.
    const ScreenDef &list = all.at("custlist"), &edit = all.at("custedit"), &status = all.at("status");
    ZVDemo::Database db;
    ZVDemo::DemoApp app(db, ZV_DEMO_DATA, "demo");
    app.Start();
    using ZVDemo::Value;
    // Returns the actions of the event so callers can inspect what it opened or hid.
    auto act = [&](const ScreenDef &s, const char *widget, const char *event,
                   std::vector<ZVDemo::UploadItem> items) {
        app.ApplyUpload(s.name, items);
        return app.HandleEvent(s.name, widget, event);
    };
    act(all.at("menu"), "b_cust", "CLICKED", {});

    // KeyOf builds the upload key for a widget's part as that screen names it, so the test depends
    // on the screen files rather than on hand-written paths. The search text is kana and must
    // match exactly one customer.
    act(list, "search", "ACTIVATE", {{KeyOf(list, "search", "value"), Value::Text(U("グリーン"))}});
    // Render returns the screen's current data as a record; Get returns null for a missing path,
    // hence the ASSERT before dereferencing.
    ZVDemo::Value shown = app.Render("custlist");
    ASSERT_NE(shown.Get("fixed1.scroll1.clist1.count"), nullptr);
    EXPECT_EQ(shown.Get("fixed1.scroll1.clist1.count")->number, 1) << "the search by kana found one";

    // Row 0 is selected because the search left a single row.
    act(list, "clist1", "SELECT", {{KeyOf(list, "clist1", "select[0]"), Value::Bool(true)}});
    auto opened = act(list, "edit", "CLICKED", {});
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened[0].window, "custedit");

    // One upload per editable field of the form, spanning text, decimal, bool, calendar parts and
    // the notebook page. Each stored field below must come back as sent.
    std::vector<ZVDemo::UploadItem> fields = {
        {KeyOf(edit, "name", "value"), Value::Text(U("グリーンリーフ商会"))},
        {KeyOf(edit, "kana", "value"), Value::Text(U("グリーンリーフショウカイ"))},
        {KeyOf(edit, "phone", "value"), Value::Text("03-0000-1111")},
        {KeyOf(edit, "pref_entry", "value"), Value::Text(U("沖縄県"))},
        {KeyOf(edit, "credit", "value"), Value::Decimal(9, 0, "000123456")},
        {KeyOf(edit, "active", "value"), Value::Bool(false)},
        {KeyOf(edit, "mail", "value"), Value::Bool(true)},
        {KeyOf(edit, "memo", "value"), Value::Text(U("一行目\n二行目"))},
        {KeyOf(edit, "visit", "year"), Value::Int(2027)},
        {KeyOf(edit, "visit", "month"), Value::Int(2)},
        {KeyOf(edit, "visit", "day"), Value::Int(3)},
        {KeyOf(edit, "rank_b", "value"), Value::Bool(false)},
        {KeyOf(edit, "rank_c", "value"), Value::Bool(true)},
        {KeyOf(edit, "note1", "pageno"), Value::Int(1)},
    };
    // The first action of a successful save hides custedit.
    auto saved = act(edit, "save", "CLICKED", fields);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0].window, "custedit");
    EXPECT_EQ(saved[0].command, ZVDemo::kHide) << "a complete form closes";

    ZVDemo::Customer c;
    // The edited customer is read back under key 10.
    ASSERT_TRUE(db.Get(10, c));
    EXPECT_EQ(Utf8(c.name), Utf8(U("グリーンリーフ商会")));
    EXPECT_EQ(Utf8(c.kana), Utf8(U("グリーンリーフショウカイ")));
    EXPECT_EQ(Utf8(c.phone), "03-0000-1111");
    EXPECT_EQ(Utf8(c.pref), Utf8(U("沖縄県")));
    // The decimal has 9 digits, scale 0 and digits "000123456", which stores as the integer
    // 123456.
    EXPECT_EQ(c.credit, 123456);
    EXPECT_FALSE(c.active);
    EXPECT_TRUE(c.mail);
    EXPECT_EQ(Utf8(c.memo), Utf8(U("一行目\n二行目")));
    // The date is packed as year*10000 + month*100 + day: 2027*10000 + 2*100 + 3 = 20270203.
    EXPECT_EQ(c.visitYear * 10000 + c.visitMonth * 100 + c.visitDay, 20270203);
    // With rank_b cleared and rank_c set, the stored rank is 2.
    EXPECT_EQ(c.rank, 2);

    // The status screen's toggle stops its timer.
    act(all.at("custlist"), "back", "CLICKED", {});
    act(all.at("menu"), "b_status", "CLICKED", {});
    // The toggle's new value is uploaded before its click, and the rendered timer value must then
    // be 0.
    act(status, "auto", "CLICKED", {{KeyOf(status, "auto", "value"), Value::Bool(false)}});
    EXPECT_EQ(app.Render("status").Get("fixed1.timer1.value")->number, 0);
}

TEST(DemoApplication, RefusesAFormWithoutAName)
{
    auto all = LoadAll();
    const ScreenDef &edit = all.at("custedit");
    ZVDemo::Database db;
    ZVDemo::DemoApp app(db, ZV_DEMO_DATA, "demo");
    app.Start();
    // New opens a blank custedit form, so no existing customer is touched.
    app.HandleEvent("menu", "b_new", "CLICKED");
    // A name of only spaces must count as missing. Page 2 is uploaded so the test can see the form
    // being sent back to page 0.
    app.ApplyUpload("custedit", {{KeyOf(edit, "name", "value"), ZVDemo::Value::Text("  ")},
                                 {KeyOf(edit, "note1", "pageno"), ZVDemo::Value::Int(2)}});
    // The three answers are the show of custedit, the data with page 0 and a message, then focus
    // on the "name" widget.
    auto answer = app.HandleEvent("custedit", "save", "CLICKED");
    // The form stays, back on its first page, with a message and the focus
    // in the name field; nothing is stored.
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_EQ(answer[0].window, "custedit");
    EXPECT_EQ(answer[0].command, ZVDemo::kShow);
    EXPECT_EQ(answer[1].data.Get("fixed1.note1.pageno")->number, 0);
    EXPECT_FALSE(answer[1].data.Get("fixed1.message.value")->text.empty());
    EXPECT_EQ(answer[2].widget, "name");
    // The count is unchanged from what Start leaves, so the refused form stored nothing.
    EXPECT_EQ(db.Customers().size(), 10u);
}
