/*
 * Turns a screen definition, a tree of widget elements, into a tree of controls. Build reads one
 * element with ReadElement, which gathers its known properties, nested widget elements and
 * accelerator. CreateControl then maps the class to a code and makes and sets up the control, and
 * Build recurses into the nested elements with that control as parent. Across the recursion the
 * factory shares the identifier counter, the manager from the first call, the root control's name
 * and the nesting depth.
 */
#include "screen/factory.h"

#include <wx/xml/xml.h>

#include "app/trace.h"
#include "ctrl/button.h"
#include "ctrl/containers.h"
#include "ctrl/label.h"
#include "screen/basewindow.h"

namespace ZVCtrl {

namespace {

struct ClassEntry {
    const char *name;
    int code;
};

// Tested in this order; names compared ignoring case.
const ClassEntry kClassTable[] = {
    {"GtkWindow", ZV_WINDOW},
    {"GtkFixed", ZV_FIXED},
    {"GtkButton", ZV_BUTTON},
    {"GtkLabel", ZV_LABEL},
    {"GtkNumberEntry", ZV_NUMBERENTRY},
    {"GtkTovelEntry", ZV_TOVELENTRY},
    {"GtkEntry", ZV_ENTRY},
    {"GtkScrolledWindow", ZV_SCROLLEDWINDOW},
    {"GtkTovelCombo", ZV_COMBO},
    {"GtkTovelCList", ZV_CLIST},
    {"GtkNotebook", ZV_NOTEBOOK},
    {"GtkRadioButton", ZV_RADIOBUTTON},
    {"GtkCheckButton", ZV_CHECKBOX},
    {"GtkHSeparator", ZV_HSEPARATOR},
    {"GtkVSeparator", ZV_VSEPARATOR},
    {"GtkToggleButton", ZV_TOGGLEBUTTON},
    {"GtkProgressBar", ZV_PROGRESSBAR},
    {"GtkCalendar", ZV_CALENDAR},
    {"GtkViewport", ZV_VIEWPORT},
    {"GtkTovelText", ZV_TEXT},
    {"GtkTovelPS", ZV_PRINTPREVIEW},
    {"GtkFrame", ZV_FRAME},
    {"GtkTovelTimer", ZV_TIMER},
    {"GtkTovelHTML", ZV_HTML},
};

// Only child elements with these names become properties; any other name is dropped unless
// ReadElement handles it as widget, signal or accelerator.
const char *const kKnownProperties[] = {
    "name", "class", "x", "y", "width", "height", "sensitive", "type", "group",
    "accelerator", "title", "label", "text", "justify", "editable", "text_visible",
    "text_max_length", "input_mode", "xim_enabled", "format", "child_name",
    "column_widths", "upper", "lower", "duration", "uri",
};

// Deeper nesting than any real screen has; beyond it elements are skipped
// so a hostile definition cannot exhaust the stack.
const int kMaxDepth = 200;

bool IsElement(wxXmlNode *node, const char *name)
{
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

// ---------------------------------------------------------------------------
// The control class of each code. Classes whose wrappers do not exist yet
// get a plain CtrlBase placeholder (name, full name, children, no widget);
// each control family adds its case here.
// ---------------------------------------------------------------------------
CtrlBase *NewControl(int code)
{
    // Every code GetClassCode returns, ZV_NOTEBOOKPAGE included, has a case here, so from
    // CreateControl the null default is not reached.
    switch (code) {
    case ZV_WINDOW:
        return new Window();
    case ZV_FIXED:
        return new FixedPanel();
    case ZV_SCROLLEDWINDOW:
        return new ScrolledWindow();
    case ZV_VIEWPORT:
        return new Viewport();
    case ZV_FRAME:
        return new Frame();
    case ZV_HSEPARATOR:
        return new HSeparator();
    case ZV_VSEPARATOR:
        return new VSeparator();
    case ZV_BUTTON:
        return new Button();
    case ZV_TOGGLEBUTTON:
        return new ToggleButton();
    case ZV_LABEL:
        return new Label();
    // Not built yet: placeholders until their wrappers exist.
    case ZV_NOTEBOOK:
    case ZV_NOTEBOOKPAGE:
    case ZV_ENTRY:
    case ZV_TOVELENTRY:
    case ZV_NUMBERENTRY:
    case ZV_CLIST:
    case ZV_COMBO:
    case ZV_CHECKBOX:
    case ZV_RADIOBUTTON:
    case ZV_CALENDAR:
    case ZV_TIMER:
    case ZV_PROGRESSBAR:
    case ZV_TEXT:
    case ZV_PRINTPREVIEW:
    case ZV_HTML:
        return new CtrlBase();
    default:
        return nullptr;
    }
}

} // namespace

wxString GetNodeText(wxXmlNode *node)
{
    // Only the first child counts: <label>ab<b/>cd</label> gives "ab", while an empty element, one
    // starting with a child element, or a null node gives empty text.
    wxXmlNode *first = node ? node->GetChildren() : nullptr;
    if (first && (first->GetType() == wxXML_TEXT_NODE || first->GetType() == wxXML_CDATA_SECTION_NODE))
        return first->GetContent();
    return wxString();
}

ZVCtrlFactory::ZVCtrlFactory(int firstId) : m_counter(firstId)
{
    for (const char *p : kKnownProperties)
        m_known.insert(p);
    // Both spellings share a code: GDK_F5 and GDK_F05 each give ZV_KEY_F1 + 4. F10 to F12 have
    // only the two-digit form.
    for (int i = 1; i <= 9; ++i) {
        m_keyNames[wxString::Format("GDK_F%d", i)] = ZV_KEY_F1 + i - 1;
        m_keyNames[wxString::Format("GDK_F0%d", i)] = ZV_KEY_F1 + i - 1;
    }
    for (int i = 10; i <= 12; ++i)
        m_keyNames[wxString::Format("GDK_F%d", i)] = ZV_KEY_F1 + i - 1;
}

int ZVCtrlFactory::GetClassCode(CtrlBase *parent, const wxString &className)
{
    for (const ClassEntry &e : kClassTable) {
        if (className.CmpNoCase(e.name) != 0)
            continue;
        // A GtkFixed directly under a notebook becomes a notebook page; elsewhere, or with no
        // parent, it stays ZV_FIXED.
        if (e.code == ZV_FIXED && parent && parent->GetType() == ZV_NOTEBOOK)
            return ZV_NOTEBOOKPAGE;
        return e.code;
    }
    return 0;
}

int ZVCtrlFactory::GetKeyCode(const wxString &keyName) const
{
    std::map<wxString, int>::const_iterator it = m_keyNames.find(keyName);
    return it == m_keyNames.end() ? 0 : it->second;
}

bool ZVCtrlFactory::HasQuitHandler(wxXmlNode *children)
{
    for (wxXmlNode *n = children; n; n = n->GetNext())
        if (IsElement(n, "handler") && GetNodeText(n) == "window_destroy")
            return true;
    return false;
}

void ZVCtrlFactory::ParseAccelerator(wxXmlNode *children, int &key, int &modifiers) const
{
    key = 0;
    modifiers = 0;
    for (wxXmlNode *n = children; n; n = n->GetNext()) {
        if (IsElement(n, "key")) {
            key = GetKeyCode(GetNodeText(n));
        } else if (IsElement(n, "modifiers")) {
            const wxString text = GetNodeText(n);
            // Flags are matched as substrings, so "GDK_CONTROL_MASK | GDK_SHIFT_MASK" gives 2 + 4
            // = 6, and text naming none leaves 0.
            if (text.Contains("GDK_CONTROL_MASK"))
                modifiers += 2;
            if (text.Contains("GDK_SHIFT_MASK"))
                modifiers += 4;
            if (text.Contains("GDK_MOD1_MASK"))
                modifiers += 1;
        }
    }
}

void ZVCtrlFactory::ReadElement(wxXmlNode *children, PropertyMap &props,
                                std::vector<wxXmlNode *> &nested, int &key, int &modifiers) const
{
    key = 0;
    modifiers = 0;
    for (wxXmlNode *n = children; n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString &name = n->GetName();
        if (name == "widget") {
            // This is null for an empty <widget/>. Build skips null entries, but they stay in the
            // list and so count toward the child count handed to CreateControl.
            nested.push_back(n->GetChildren());
        } else if (name == "signal") {
            if (HasQuitHandler(n->GetChildren()))
                props.Set("quit", "true");
        } else if (name == "accelerator") {
            ParseAccelerator(n->GetChildren(), key, modifiers);
        } else if (m_known.count(name)) {
            props.Set(name, GetNodeText(n));
        }
    }
}

CtrlBase *ZVCtrlFactory::Build(BaseWindow *manager, CtrlBase *parent, wxXmlNode *children,
                               Configuration *configuration)
{
    // Nested calls pass no manager, so the one from the top-level call stays in use for the whole
    // tree.
    if (manager)
        m_manager = manager;
    // The counter advances first, so identifiers run in pre-order: with firstId 100, the root gets
    // 101, its first child 102, that child's child 103 and the root's second child 104. An element
    // of unknown class still uses one up.
    ++m_counter;
    const int id = m_counter;

    PropertyMap props;
    std::vector<wxXmlNode *> nested;
    int key = 0;
    int modifiers = 0;
    ReadElement(children, props, nested, key, modifiers);

    CtrlBase *control = CreateControl(id, parent, props, static_cast<int>(nested.size()), configuration);
    // A rejected element's nested widgets are never visited, so its whole subtree is dropped.
    if (!control)
        return nullptr;
    if (parent)
        parent->AddChild(control);
    if (key != 0 && m_manager)
        m_manager->RegisterAccelerator(control, modifiers, key);

    ++m_depth;
    for (wxXmlNode *child : nested) {
        if (child && m_depth < kMaxDepth)
            Build(nullptr, control, child, configuration);
    }
    --m_depth;
    return control;
}

CtrlBase *ZVCtrlFactory::CreateControl(int id, CtrlBase *parent, PropertyMap &props, int childCount,
                                       Configuration *configuration)
{
    // Only the root call sets the window name; every later control of the build gets the root's
    // name.
    if (!parent)
        m_windowName = props.Get("name");
    const int code = GetClassCode(parent, props.Get("class"));
    if (code == 0) {
        ZV_TRACE("unknown class: %s", props.Get("class"));
        return nullptr;
    }
    CtrlBase *control;
    // Labels are made even under a parent without a container. Any other class there, or a root
    // that is not a window, becomes a bare CtrlBase.
    if (code != ZV_LABEL && parent && !parent->GetContainer())
        control = new CtrlBase(); // nowhere to put a widget
    else if (!parent && code != ZV_WINDOW)
        control = new CtrlBase(); // every other class needs a parent
    else
        control = NewControl(code);
    if (!control)
        return nullptr;
    // These setters run before Create, so all of this is in place when Create sees the properties.
    control->SetConfiguration(configuration);
    control->SetBaseWindow(m_manager);
    control->SetWindowName(m_windowName);
    control->SetType(code);
    control->SetChildCount(childCount);
    control->Create(id, parent, props);
    return control;
}

} // namespace ZVCtrl
