/*
 * Implements the shared control wrapper. Create fills the common fields (ids, full dotted name,
 * clamped geometry, sensitivity, style), then calls the subclass's CreateWidget, enables the
 * widget and applies its style. Update walks the wrapper tree, applying each control's ".state"
 * value and then its data, parent before children. PushSelf, ReleaseWidgets and the destructor
 * share m_pushed and the weak m_pushedOn, so a wrapper leaves a widget's handler chain only while
 * that widget still exists. The event table gives pushed controls Tab traversal, function-key
 * commands and focus recording.
 */
#include "ctrl/ctrlbase.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/window.h>

#include "app/trace.h"
#include "screen/basewindow.h"
#include "settings/configuration.h"

namespace ZVCtrl {

namespace {
// Geometry from a definition is clamped so that scaling by any zoom stays
// far inside int range.
const long kGeometryLimit = 1000000;

// Saturates rather than truncating a long to int: 5000000 becomes 1000000, and -2000000000 becomes
// -1000000.
int ClampGeometry(long v)
{
    if (v > kGeometryLimit)
        return kGeometryLimit;
    if (v < -kGeometryLimit)
        return -kGeometryLimit;
    return static_cast<int>(v);
}
} // namespace

const wxString &PropertyMap::Get(const wxString &key) const
{
    // Static, so the reference returned for an absent key stays valid after the call.
    static const wxString empty;
    const_iterator it = find(key);
    return it == end() ? empty : it->second;
}

wxBEGIN_EVENT_TABLE(CtrlBase, wxEvtHandler)
    EVT_KEY_DOWN(CtrlBase::OnKeyDown)
    EVT_MENU(wxID_ANY, CtrlBase::OnAccelCommand)
    EVT_SET_FOCUS(CtrlBase::OnSetFocus)
wxEND_EVENT_TABLE()

CtrlBase::CtrlBase() = default;

// Child wrappers are owned and deleted here; the widget itself is left to the window tree.
CtrlBase::~CtrlBase()
{
    for (CtrlBase *child : m_children)
        delete child;
    m_children.clear();
    if (m_pushed) {
        // A live weak reference means the widget still exists and can unlink this wrapper;
        // otherwise only this wrapper's own link is cleared.
        if (m_pushedOn)
            m_pushedOn->RemoveEventHandler(this);
        else
            SetNextHandler(nullptr); // the widget is gone: do not unlink from it
        m_pushed = false;
    }
}

long CtrlBase::ToLong(const wxString &text)
{
    const wxScopedCharBuffer buf = text.utf8_str();
    // strtol sets errno only on failure, so it is reset first. "12abc" gives 12, "abc" gives 0,
    // and overflow saturates to LONG_MIN or LONG_MAX.
    errno = 0;
    long v = strtol(buf.data(), nullptr, 10);
    if (errno == ERANGE)
        v = v < 0 ? LONG_MIN : LONG_MAX;
    return v;
}

void CtrlBase::SetConfiguration(Configuration *config) { m_config = config; }
void CtrlBase::SetBaseWindow(BaseWindow *baseWindow) { m_baseWindow = baseWindow; }
void CtrlBase::SetType(int type) { m_type = type; }
int CtrlBase::GetType() { return m_type; }
void CtrlBase::AddChild(CtrlBase *child) { m_children.push_back(child); }
void CtrlBase::SetWindowName(const wxString &name) { m_windowName = name; }
const wxString &CtrlBase::GetWindowName() { return m_windowName; }
const wxString &CtrlBase::GetName() { return m_name; }
const wxString &CtrlBase::GetFullName() { return m_fullName; }
void CtrlBase::SetChildCount(int count) { m_childCount = count; }
int CtrlBase::GetWidth() { return m_width; }
void CtrlBase::SetWidth(int width) { m_width = width; }
int CtrlBase::GetHeight() { return m_height; }
void CtrlBase::SetHeight(int height) { m_height = height; }
const wxString &CtrlBase::GetTitle() { return m_name; }
bool CtrlBase::IsDialog() { return false; }
void CtrlBase::Rezoom() {}
const wxString &CtrlBase::GetChildName() { return m_childName; }
void CtrlBase::SetChecked(bool) {}
void CtrlBase::OnAccelerator() {}
void CtrlBase::OnIdleDeferred() {}
void CtrlBase::OnPacketsDone() {}
bool CtrlBase::CreateWidget(PropertyMap &) { return true; }
void CtrlBase::SetData(ZVTerm::ValueTable &) {}

bool CtrlBase::Create(int id, CtrlBase *parent, PropertyMap &props)
{
    m_id = id;
    m_parent = parent;
    m_name = props.Get("name");
    m_fullName.clear();
    // A parent full name "win.box" and the name "ok" give "win.box.ok"; a parent with an empty
    // full name gives just "ok".
    if (parent) {
        m_fullName = parent->GetFullName();
        if (!m_fullName.empty())
            m_fullName += ".";
    }
    m_fullName += m_name;
    m_x = ClampGeometry(ToLong(props.Get("x")));
    m_y = ClampGeometry(ToLong(props.Get("y")));
    m_width = ClampGeometry(ToLong(props.Get("width")));
    m_height = ClampGeometry(ToLong(props.Get("height")));
    // Anything but exactly "False", the empty text included, leaves the control sensitive.
    m_sensitive = props.Get("sensitive") != "False";
    m_styleName = props.Get("style");

    // Runs after the fields above are set, because subclasses read m_name, m_parent and the
    // geometry. Its result is returned even though enabling and styling still run.
    bool r = CreateWidget(props);
    if (m_widget)
        m_widget->Enable(m_sensitive);
    ApplyStyle();
    return r;
}

void CtrlBase::Update(ZVTerm::ValueTable &values)
{
    // IsUpdating() stays true while this control's data and its whole subtree are applied.
    m_updating = true;
    UpdateState(values);
    SetData(values);
    for (CtrlBase *child : m_children)
        child->Update(values);
    m_updating = false;
}

void CtrlBase::UpdateState(ZVTerm::ValueTable &values)
{
    if (!m_widget)
        return;
    // An unset entry leaves sensitivity unchanged. Only the value 4 disables: "4" disables, while
    // "0" or "abc" enables.
    const ZVTerm::ControlData &d = ZVTerm::LookupValue(values, m_fullName + ".state");
    if (!d.IsSet())
        return;
    const wxVariant &v = d.GetValue();
    long n = 0;
    if (v.GetType() == "long")
        n = v.GetLong();
    else if (v.GetType() == "string")
        n = ToLong(v.GetString());
    m_sensitive = (n != 4);
    ZV_TRACE("change state: %s -> %s", m_name, m_sensitive ? "enable" : "disable");
    m_widget->Enable(m_sensitive);
}

wxWindow *CtrlBase::GetContainer()
{
    if (m_widget)
        return m_widget;
    // Recurses upward, so a control without a widget resolves to the nearest ancestor's widget.
    return m_parent ? m_parent->GetContainer() : nullptr;
}

void CtrlBase::ApplyStyle()
{
    if (!m_widget || !m_config)
        return;
    // A column list always takes the "clist" style, whatever its own style name. An HTML control
    // gets only the colour, not the font.
    ControlStyle *style = m_config->GetStyle(m_type == ZV_CLIST ? wxString("clist") : m_styleName);
    if (!style)
        return;
    if (m_type != ZV_HTML)
        m_widget->SetFont(*style->GetFont());
    m_widget->SetForegroundColour(style->GetForeground());
}

void CtrlBase::SetStyle(const wxString &styleName)
{
    m_styleName = styleName;
    ApplyStyle();
}

void CtrlBase::Enable(bool enable)
{
    // Without a widget, m_sensitive is not changed either.
    if (!m_widget)
        return;
    m_sensitive = enable;
    m_widget->Enable(enable);
}

void CtrlBase::Show(bool show)
{
    if (m_widget)
        m_widget->Show(show);
}

bool CtrlBase::IsActive()
{
    // The container may be an ancestor's widget, so a control without a widget is judged by that
    // widget.
    wxWindow *w = GetContainer();
    if (w && !w->IsThisEnabled())
        return false;
    return m_parent ? m_parent->IsActive() : true;
}

void CtrlBase::ReleaseWidgets()
{
    for (CtrlBase *child : m_children)
        child->ReleaseWidgets();
    // If the widget is already gone, m_pushed stays set and the destructor clears only this
    // wrapper's link.
    if (m_pushed && m_pushedOn) {
        m_pushedOn->RemoveEventHandler(this);
        m_pushed = false;
    }
}

int CtrlBase::Scale(int v) const
{
    return m_config ? m_config->Scale(v) : v;
}

wxPoint CtrlBase::ScaledPosition() const
{
    return wxPoint(Scale(m_x), Scale(m_y));
}

wxSize CtrlBase::ScaledSize() const
{
    return wxSize(Scale(m_width), Scale(m_height));
}

wxWindow *CtrlBase::GetParentContainer()
{
    return m_parent ? m_parent->GetContainer() : nullptr;
}

wxPoint CtrlBase::FocusPosition()
{
    // The container's client-to-screen conversion, made by hand relative to
    // the top-level window: the toolkit cannot convert for a window that is
    // not shown yet, which is when screens are built. Tab order only compares
    // positions within one screen, so the missing window origin is the same
    // for all of them.
    wxPoint p(m_x, m_y);
    // Stops below the top-level window, leaving out its origin. A control at (10,5) in a panel at
    // (20,30) with client origin (0,0) yields (30,35).
    for (wxWindow *w = GetParentContainer(); w && !w->IsTopLevel(); w = w->GetParent())
        p += w->GetPosition() + w->GetClientAreaOrigin();
    return p;
}

void CtrlBase::RegisterFocus()
{
    if (m_baseWindow)
        m_baseWindow->AddFocusEntry(m_windowName, FocusPosition(), this);
}

void CtrlBase::PushSelf()
{
    // Prevents pushing the same wrapper twice on one chain.
    if (!m_widget || m_pushed)
        return;
    m_widget->PushEventHandler(this);
    m_pushed = true;
    m_pushedOn = m_widget;
}

void CtrlBase::OnKeyDown(wxKeyEvent &event)
{
    // Only Tab is consumed here; every other key is skipped on to the widget. Shift+Tab moves
    // focus backwards.
    if (event.GetKeyCode() != WXK_TAB || !m_baseWindow) {
        event.Skip();
        return;
    }
    ZV_TRACE("keydown tab: %s, %s", m_windowName, m_name);
    if (event.ShiftDown())
        m_baseWindow->FocusPrevious();
    else
        m_baseWindow->FocusNext();
}

void CtrlBase::OnAccelCommand(wxCommandEvent &event)
{
    ZV_TRACE("accel: %d", event.GetId());
    // Ids below ZV_ACCEL_BASE are ordinary menu commands and are passed on.
    if (event.GetId() < ZV_ACCEL_BASE || !m_baseWindow) {
        event.Skip();
        return;
    }
    // Queued, not processed now: the handler may end up closing the screen.
    m_baseWindow->GetEventHandler()->AddPendingEvent(event);
}

void CtrlBase::OnSetFocus(wxFocusEvent &event)
{
    if (m_baseWindow)
        m_baseWindow->SetFocusedControl(this);
    // Skipped so the widget still gets its default focus handling.
    event.Skip();
}

} // namespace ZVCtrl
