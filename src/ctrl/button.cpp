/*
 * Push and toggle buttons connecting widget events to the session. A click, whether by mouse, the
 * Enter key or an accelerator, sends a CLICKED event and then the window's data through the base
 * window. SetData applies label, style, state or value entries from a received value table.
 * CreateWidget makes the toolkit widget only when a parent container exists, then calls
 * RegisterFocus and PushSelf. Notebook tab buttons create no widget, so the other methods must
 * cope with a null m_widget. A quit button closes the connection instead of sending anything.
 */
#include "ctrl/button.h"

#include <wx/button.h>
#include <wx/control.h>
#include <wx/tglbtn.h>

#include "app/trace.h"
#include "ctrl/controlvalue.h"
#include "screen/basewindow.h"

namespace ZVCtrl {

wxBEGIN_EVENT_TABLE(Button, CtrlBase)
    EVT_BUTTON(wxID_ANY, Button::OnClicked)
    EVT_KEY_DOWN(Button::OnKeyDown)
wxEND_EVENT_TABLE()

bool Button::CreateWidget(PropertyMap &props)
{
    // Properties are compared as text, so anything other than exactly "true" leaves m_quit false.
    m_quit = props.Get("quit") == "true";
    m_isTab = props.Get("child_name") == "Notebook:tab";
    // The notebook makes its tabs.
    if (m_isTab)
        return true;

    wxWindow *parent = GetParentContainer();
    // With no parent container the button still reports success but has no widget.
    if (!parent)
        return true;
    m_widget = new wxButton(parent, m_id, wxControl::EscapeMnemonics(props.Get("label")),
                            ScaledPosition(), ScaledSize(), 0, wxDefaultValidator, m_name);
    RegisterFocus();
    PushSelf();
    return true;
}

void Button::Click()
{
    ZV_TRACE("button: %s, %s", m_windowName, m_name);
    if (!m_baseWindow)
        return;
    if (m_quit) {
        // Ends the connection; nothing of it may be touched afterwards.
        m_baseWindow->CloseConnection();
        return;
    }
    m_baseWindow->SendEvent(m_windowName, m_name, "CLICKED");
    m_baseWindow->SendWindowData(m_windowName);
}

void Button::OnClicked(wxCommandEvent &)
{
    Click();
}

void Button::OnKeyDown(wxKeyEvent &event)
{
    const int key = event.GetKeyCode();
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        event.Skip(); // Tab and the rest go on to the base's handling
        return;
    }
    ZV_TRACE("[button]keydown enter: %s, %s", m_windowName, m_name);
    Click();
}

void Button::OnAccelerator()
{
    Click();
}

void Button::SetData(ZVTerm::ValueTable &values)
{
    // Each entry is applied only when IsSet, so keys absent from this update leave the button as
    // it is.
    const ZVTerm::ControlData &state = ZVTerm::LookupValue(values, m_fullName + ".state");
    const ZVTerm::ControlData &style = ZVTerm::LookupValue(values, m_fullName + ".style");
    const ZVTerm::ControlData &label = ZVTerm::LookupValue(values, m_fullName + ".label");

    if (m_widget && label.IsSet()) {
        const wxString text = ValueText(label);
        static_cast<wxButton *>(m_widget)->SetLabelText(text);
        ZV_TRACE("SetLabel: %s, label = '%s'", m_name, text);
    }
    if (m_widget && style.IsSet())
        SetStyle(ValueText(style));
    if (state.IsSet()) {
        const long n = ValueLong(state);
        ZV_TRACE("SetState: %s, state = '%d'", m_name, (int)n);
        // Any state with bit 2 set (4 to 7) makes a button insensitive.
        const bool sensitive = (n & 4) == 0;
        // Tabs and widgetless buttons ignore state. For example, state 5 gives 5 & 4 = 4 and
        // disables the button, while state 3 gives 0 and enables it.
        if (!m_isTab && m_widget)
            Enable(sensitive);
    }
}

wxBEGIN_EVENT_TABLE(ToggleButton, CtrlBase)
    EVT_TOGGLEBUTTON(wxID_ANY, ToggleButton::OnClicked)
wxEND_EVENT_TABLE()

bool ToggleButton::CreateWidget(PropertyMap &props)
{
    wxWindow *parent = GetParentContainer();
    if (!parent)
        return true;
    m_widget = new wxToggleButton(parent, m_id, wxControl::EscapeMnemonics(props.Get("label")),
                                  ScaledPosition(), ScaledSize(), 0, wxDefaultValidator, m_name);
    RegisterFocus();
    PushSelf();
    return true;
}

void ToggleButton::OnClicked(wxCommandEvent &)
{
    ZV_TRACE("togglebutton: %s, %s", m_windowName, m_name);
    if (!m_baseWindow || !m_widget)
        return;
    ZVTerm::ControlData data;
    // The widget's new checked state is staged as the .value entry before SendWindowData, so the
    // data sent right after the event carries it.
    data.SetValue(wxVariant(static_cast<wxToggleButton *>(m_widget)->GetValue()));
    data.SetIsSet(true);
    m_baseWindow->StageValue(wxString::Format("%s.value", m_fullName), data);
    m_baseWindow->SendEvent(m_windowName, m_name, "CLICKED");
    m_baseWindow->SendWindowData(m_windowName);
}

void ToggleButton::SetData(ZVTerm::ValueTable &values)
{
    // Without a widget there is nothing to update, so the whole table is ignored, the label
    // included.
    if (!m_widget)
        return;
    const ZVTerm::ControlData &label = ZVTerm::LookupValue(values, m_fullName + ".label");
    const ZVTerm::ControlData &value = ZVTerm::LookupValue(values, m_fullName + ".value");
    if (label.IsSet())
        static_cast<wxToggleButton *>(m_widget)->SetLabelText(ValueText(label));
    // Setting the state from here raises no toggle event.
    if (value.IsSet())
        static_cast<wxToggleButton *>(m_widget)->SetValue(ValueBool(value));
}

} // namespace ZVCtrl
