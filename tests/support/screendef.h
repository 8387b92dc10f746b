/*
 * Builds screen definition XML for tests from a tree of Widget values. Each Widget holds a class,
 * a name, ordered property pairs, children, and an extra string of raw signal or accelerator
 * elements. Xml writes them recursively, indenting each level by two more spaces, and ScreenDef
 * wraps the root's text in the XML prolog and a GTK-Interface element.
 */
#pragma once
// Screen definitions for tests, written the way the server's files look:
//
//     std::string xml = ScreenDef(Widget("GtkWindow", "win1", {{"title", "Demo"}},
//         {Widget("GtkFixed", "fixed1", {},
//             {Widget("GtkButton", "ok", {{"x", "10"}, {"label", "OK"}})
//                  .Quit().Accel("GDK_F1")})}));
#include <string>
#include <utility>
#include <vector>

namespace ZVTest {

struct Widget {
    // A vector rather than a map keeps properties in the order given and lets a name appear more
    // than once.
    typedef std::vector<std::pair<std::string, std::string>> Props;

    Widget(const std::string &cls, const std::string &name, Props props = {},
           std::vector<Widget> children = {})
        : cls(cls), name(name), props(std::move(props)), children(std::move(children))
    {
    }
    // A "window_destroy" signal handler: the loader marks the widget "quit".
    Widget &Quit()
    {
        // Quit and Accel append to extra, so calling them several times emits several elements, in
        // call order.
        extra += "<signal><name>clicked</name><handler>window_destroy</handler></signal>";
        return *this;
    }
    Widget &Accel(const std::string &key, const std::string &modifiers = "")
    {
        // The modifiers element is always written, and is left empty when no modifiers are given.
        extra += "<accelerator><modifiers>" + modifiers + "</modifiers><key>" + key +
                 "</key><signal>clicked</signal></accelerator>";
        return *this;
    }

    std::string Xml(const std::string &indent = "") const
    {
        std::string s = indent + "<widget>\n";
        s += indent + "  <class>" + cls + "</class>\n";
        s += indent + "  <name>" + name + "</name>\n";
        for (const auto &p : props)
            s += indent + "  <" + p.first + ">" + Escape(p.second) + "</" + p.first + ">\n";
        if (!extra.empty())
            s += indent + "  " + extra + "\n";
        for (const Widget &c : children)
            s += c.Xml(indent + "  ");
        s += indent + "</widget>\n";
        return s;
    }

    static std::string Escape(const std::string &t)
    {
        std::string r;
        for (char ch : t) {
            switch (ch) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            // Quotes pass through unchanged, since values are written only as element text and
            // never inside attributes.
            default: r += ch;
            }
        }
        return r;
    }

    std::string cls, name;
    Props props;
    std::vector<Widget> children;
    std::string extra;
};

inline std::string ScreenDef(const Widget &root)
{
    return "<?xml version=\"1.0\"?>\n<GTK-Interface>\n" + root.Xml("") + "</GTK-Interface>\n";
}

} // namespace ZVTest
