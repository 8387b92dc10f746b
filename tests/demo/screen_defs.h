/*
 * Loads each screen definition of the demo data and flattens its widget tree into a map of
 * controls keyed by dotted path. LoadAll scans the screens directory and calls LoadScreen for each
 * .xml file. LoadScreen decodes the EUC-JP bytes, re-encodes them as UTF-8 for wxXmlDocument, and
 * hands the first top-level widget element to Walk. Walk recurses through nested widgets,
 * recording each control's properties, accelerators, quit flag and child paths. KeyOf then
 * searches the flattened controls by name to build the data key the client would form.
 */
#pragma once
// The demo's screen definitions as the tests see them: read from EUC-JP,
// parsed, and flattened into controls by their path below the window.
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/strconv.h>
#include <wx/xml/xml.h>

#include "demo_store.h"
#include "raw_client.h"

namespace DemoTest {

// A widget's own settings. Every non-widget child element becomes a property keyed by its tag,
// except signal and accelerator elements.
struct Control {
    std::string cls;
    std::map<std::string, std::string> props;
    std::vector<std::string> accelerators; // modifier texts
    // Set when any signal of the widget has the handler window_destroy.
    bool quit = false;
    std::vector<std::string> children;     // relative paths
};

// One screen: its controls by dotted path below the window ("fixed1.b1"),
// the window itself under "".
struct ScreenDef {
    std::string name;
    std::map<std::string, Control> controls;
    // Set only once a top-level widget element is found; stays false when the file is missing, is
    // not valid EUC-JP, or is not well-formed XML.
    bool parsed = false;
    // True when any decoded character is at or above U+3000, where CJK punctuation and the kana
    // blocks begin.
    bool hasJapanese = false;
};

// Returns the element's first child when that child is a text node. Returns an empty string for
// empty elements, and for elements whose first child is an element or a comment.
inline std::string Text(const wxXmlNode *n)
{
    const wxXmlNode *c = n->GetChildren();
    return c && c->GetType() == wxXML_TEXT_NODE ? Utf8(c->GetContent()) : std::string();
}

inline void Walk(const wxXmlNode *widget, const std::string &parentPath, bool root, ScreenDef &out,
          std::string *pathOut)
{
    Control c;
    // Nested widgets are walked only after this widget's name is known, because their paths are
    // built from it.
    std::vector<const wxXmlNode *> nested;
    for (const wxXmlNode *n = widget->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        std::string tag = Utf8(n->GetName());
        if (tag == "widget") {
            nested.push_back(n);
        } else if (tag == "signal") {
            for (const wxXmlNode *s = n->GetChildren(); s; s = s->GetNext())
                if (s->GetName() == "handler" && Text(s) == "window_destroy")
                    c.quit = true;
        } else if (tag == "accelerator") {
            std::string mods;
            for (const wxXmlNode *s = n->GetChildren(); s; s = s->GetNext())
                if (s->GetName() == "modifiers")
                    mods = Text(s);
            c.accelerators.push_back(mods);
        } else {
            // If a tag repeats, only its last value is kept.
            c.props[tag] = Text(n);
        }
    }
    // operator[] inserts empty class and name entries when they are absent, so such a control
    // carries them as empty strings.
    c.cls = c.props["class"];
    std::string name = c.props["name"];
    // The window is stored under "", its direct children under their bare names, and deeper
    // widgets as parent.child; for example, b1 inside fixed1 becomes "fixed1.b1". Two siblings
    // with the same name share one path, and the later one overwrites the earlier.
    std::string path = root ? "" : (parentPath.empty() ? name : parentPath + "." + name);
    if (root)
        out.name = name;
    for (const wxXmlNode *n : nested) {
        std::string child;
        Walk(n, path, false, out, &child);
        c.children.push_back(child);
    }
    // Children are inserted during the recursion above, so each child is stored before its parent.
    out.controls[path] = c;
    if (pathOut)
        *pathOut = path;
}

inline ScreenDef LoadScreen(const std::string &file)
{
    ScreenDef def;
    std::string bytes;
    if (!ZVDemo::ReadWholeFile(file, bytes))
        return def;
    wxCSConv euc("EUC-JP");
    // If the bytes are not valid EUC-JP, the buffer is null and the definition stays unparsed.
    wxWCharBuffer wide = euc.cMB2WC(bytes.data(), bytes.size(), nullptr);
    if (!wide.data())
        return def;
    wxString text(wide.data());
    for (wxUniChar ch : text)
        def.hasJapanese = def.hasJapanese || ch.GetValue() >= 0x3000;
    wxScopedCharBuffer utf8 = text.utf8_str();
    wxMemoryInputStream in(utf8.data(), utf8.length());
    wxXmlDocument doc;
    if (!doc.Load(in) || !doc.GetRoot())
        return def;
    // Only the first widget element directly under the root is walked, with the tag matched
    // case-insensitively.
    for (const wxXmlNode *n = doc.GetRoot()->GetChildren(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName().IsSameAs("widget", false)) {
            Walk(n, "", true, def, nullptr);
            def.parsed = true;
            break;
        }
    return def;
}

inline std::map<std::string, ScreenDef> LoadAll()
{
    std::map<std::string, ScreenDef> all;
    // Keys are file names without .xml, so menu.xml becomes "menu"; a bare ".xml" is skipped by
    // the length check. A missing directory gives an empty map.
    std::string dir = std::string(ZV_DEMO_DATA) + "/screens";
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".xml") == 0)
                all[n.substr(0, n.size() - 4)] = LoadScreen(dir + "/" + n);
        }
        closedir(d);
    }
    return all;
}

// The full data key of the widget named widget in a screen, as the client
// forms it from the definition.
inline std::string KeyOf(const ScreenDef &s, const std::string &widget, const std::string &part)
{
    // The first control in path order with a matching name wins. For example, widget search at
    // fixed1.search in screen custlist with part value gives custlist.fixed1.search.value; the
    // window itself gives the screen name plus part.
    for (const auto &c : s.controls)
        if (c.second.props.count("name") && c.second.props.at("name") == widget)
            return s.name + (c.first.empty() ? "" : "." + c.first) + "." + part;
    // Records a nonfatal failure and returns an empty key, so the calling test keeps running.
    ADD_FAILURE() << "no widget " << widget << " in " << s.name;
    return "";
}

} // namespace DemoTest
