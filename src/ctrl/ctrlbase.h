#pragma once
#include <map>
#include <vector>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "term/controldata.h"

class Configuration;

namespace ZVCtrl {

class BaseWindow;

// The properties of one widget element of a screen definition, name to text.
// Absent properties read as empty text.
class PropertyMap : public std::map<wxString, wxString> {
public:
    const wxString &Get(const wxString &key) const;
    void Set(const wxString &key, const wxString &value) { (*this)[key] = value; }
    bool Has(const wxString &key) const { return find(key) != end(); }
};

// Class codes of the widget classes a screen definition can name.
enum ClassCode {
    ZV_WINDOW = 1,
    ZV_BUTTON = 2,
    ZV_CALENDAR = 3,
    ZV_CHECKBOX = 4,
    ZV_ENTRY = 5,
    ZV_FIXED = 6,
    ZV_FRAME = 7,
    ZV_HSEPARATOR = 8,
    ZV_HTML = 9,
    ZV_LABEL = 10,
    ZV_NOTEBOOK = 12,
    ZV_NOTEBOOKPAGE = 13,
    ZV_NUMBERENTRY = 14,
    ZV_CLIST = 15,
    ZV_COMBO = 16,
    ZV_TOVELENTRY = 17,
    ZV_PRINTPREVIEW = 18,
    ZV_TEXT = 19,
    ZV_TIMER = 20,
    ZV_PROGRESSBAR = 21,
    ZV_RADIOBUTTON = 22,
    ZV_SCROLLEDWINDOW = 23,
    ZV_TOGGLEBUTTON = 25,
    ZV_VIEWPORT = 27,
    ZV_VSEPARATOR = 28
};

// Base of every control wrapper: one widget element of a screen definition.
// An event handler, not a window: it may hold the toolkit widget it created
// (never deletes it: the widget belongs to the window tree) and owns its
// child wrappers.
//
// Life cycle, driven by the factory: construct, SetConfiguration,
// SetBaseWindow, SetWindowName, SetType, SetChildCount, Create (which reads
// the common properties and calls CreateWidget). Only then is the control
// added to its parent and are its nested elements built.
//
// A subclass that takes keyboard input calls RegisterFocus() and PushSelf()
// in its CreateWidget; it then gets Tab traversal, function-key commands and
// focus recording from this class's event table (its own table chains here
// and must Skip() what it does not handle).
class CtrlBase : public wxEvtHandler {
public:
    CtrlBase();
    virtual ~CtrlBase();

    virtual void SetConfiguration(Configuration *config);
    virtual void SetBaseWindow(BaseWindow *baseWindow);
    virtual void SetType(int type);
    virtual int GetType();
    virtual void AddChild(CtrlBase *child);
    virtual void SetWindowName(const wxString &name);
    virtual const wxString &GetWindowName();
    virtual const wxString &GetName();
    virtual const wxString &GetFullName();
    virtual bool Create(int id, CtrlBase *parent, PropertyMap &props);
    virtual void Update(ZVTerm::ValueTable &values);
    virtual void UpdateState(ZVTerm::ValueTable &values);
    virtual void SetChildCount(int count);
    virtual int GetWidth();
    virtual void SetWidth(int width);
    virtual int GetHeight();
    virtual void SetHeight(int height);
    // Own widget, else the nearest ancestor's; null when none has one.
    virtual wxWindow *GetContainer();
    virtual void ApplyStyle();
    virtual void SetStyle(const wxString &styleName);
    virtual const wxString &GetTitle();
    virtual bool IsDialog();
    virtual void Enable(bool enable);
    virtual void Show(bool show);
    virtual void Rezoom();
    // False when this control's container or any ancestor's is disabled.
    virtual bool IsActive();
    virtual const wxString &GetChildName();
    virtual void SetChecked(bool checked);
    virtual void OnAccelerator();
    virtual void OnIdleDeferred();
    virtual void OnPacketsDone();
    virtual bool CreateWidget(PropertyMap &props);
    virtual void SetData(ZVTerm::ValueTable &values);

    // Plain accessors (not part of the overridable interface).
    BaseWindow *GetBaseWindow() const { return m_baseWindow; }
    Configuration *GetConfiguration() const { return m_config; }
    wxWindow *GetWidget() const { return m_widget; }
    CtrlBase *GetParentCtrl() const { return m_parent; }
    const std::vector<CtrlBase *> &GetChildren() const { return m_children; }
    int GetId() const { return m_id; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    bool IsSensitive() const { return m_sensitive; }
    const wxString &GetStyleName() const { return m_styleName; }
    int GetChildCount() const { return m_childCount; }
    bool IsUpdating() const { return m_updating; }

    // Takes this control and its subtree off their widgets' handler chains.
    // The window manager calls it on every screen before the widgets are
    // destroyed, so that no widget dies with a wrapper still pushed on it.
    void ReleaseWidgets();

    // atol(): the leading decimal integer of text, 0 when there is none.
    static long ToLong(const wxString &text);

protected:
    // Geometry scaled by the connection's zoom (unscaled without one).
    int Scale(int v) const;
    wxPoint ScaledPosition() const;
    wxSize ScaledSize() const;
    // The unscaled (x, y) converted from the parent's container to the
    // coordinates of the top-level window: the position a control enters
    // the tab order with.
    wxPoint FocusPosition();
    // AddFocusEntry(window name, FocusPosition(), this) on the window manager.
    void RegisterFocus();
    // Pushes this wrapper onto its widget's event-handler chain.
    void PushSelf();
    // The parent's container: toolkit parent for this control's widget.
    wxWindow *GetParentContainer();

    void OnKeyDown(wxKeyEvent &event);
    void OnAccelCommand(wxCommandEvent &event);
    void OnSetFocus(wxFocusEvent &event);

    BaseWindow *m_baseWindow = nullptr;
    wxWindow *m_widget = nullptr;
    CtrlBase *m_parent = nullptr;
    Configuration *m_config = nullptr;
    std::vector<CtrlBase *> m_children;
    int m_type = 0;
    wxString m_name;
    wxString m_fullName;
    wxString m_windowName;
    wxString m_childName;
    int m_id = 0;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_sensitive = true;
    wxString m_styleName;
    int m_childCount = 0;
    bool m_updating = false;

private:
    bool m_pushed = false;
    // Tracks the widget this wrapper is pushed on, so a wrapper outliving
    // its widget never touches the dead window.
    wxWeakRef<wxWindow> m_pushedOn;

    wxDECLARE_EVENT_TABLE();
};

} // namespace ZVCtrl
