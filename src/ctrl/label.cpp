/*
 * Builds a static text control from a screen definition's properties and later replaces its text
 * and style with server data. JustificationOf turns the "justify" property into a code, and
 * TextStyleOf turns that code into a toolkit style. CreateWidget skips column titles and sizes
 * left and centred labels to their measured text. SetData sets the new text, restyles the label
 * and refits it through FitToText, which measures in the font SetStyle has just applied. In screen
 * "F01", CHKMSG labels also enable or disable a matching check button.
 */
#include "ctrl/label.h"

#include <wx/control.h>
#include <wx/dcscreen.h>
#include <wx/stattext.h>

#include "app/trace.h"
#include "ctrl/controlvalue.h"
#include "settings/configuration.h"

namespace ZVCtrl {

// Any other value, including an empty or missing property, gives JustifyLeft.
int Label::JustificationOf(const wxString &justify)
{
    if (justify == "GTK_JUSTIFY_CENTER")
        return JustifyCentre;
    if (justify == "GTK_JUSTIFY_RIGHT")
        return JustifyRight;
    return JustifyLeft;
}

long Label::TextStyleOf(int justification)
{
    // Left labels get style 0, so the toolkit resizes them with their text; centred and right
    // labels get wxST_NO_AUTORESIZE, so they keep the size they were given.
    switch (justification) {
    case JustifyCentre:
        return wxALIGN_CENTRE | wxST_NO_AUTORESIZE;
    case JustifyRight:
        return wxALIGN_RIGHT | wxST_NO_AUTORESIZE;
    default:
        return 0;
    }
}

bool Label::IsColumnTitle()
{
    if (m_childName == "CList:title")
        return true;
    // A label counts as a column title either through its own child name or when its parent is a
    // ZV_FIXED container that carries that child name.
    return m_parent && m_parent->GetType() == ZV_FIXED &&
           m_parent->GetChildName() == "CList:title";
}

bool Label::CreateWidget(PropertyMap &props)
{
    m_childName = props.Get("child_name");
    m_justification = JustificationOf(props.Get("justify"));
    ZV_TRACE("CreateLabel: %s, child_name = %s", m_name, m_childName);

    // Column titles are made by the enclosing column list.
    if (IsColumnTitle())
        return true;

    wxWindow *parent = GetParentContainer();
    if (!parent)
        return true;

    const wxString text = props.Get("label");
    wxPoint pos = ScaledPosition();
    wxSize size = ScaledSize();
    // Right-justified labels and empty texts keep the declared scaled position and size.
    if (!text.empty() && m_justification != JustifyRight) {
        // Left and centred labels are as large as their text; the declared
        // width only serves to centre it.
        wxScreenDC dc;
        // Without a configuration, the text is measured in the screen context's default font.
        wxFont *font = m_config ? m_config->GetStyle(m_styleName)->GetFont() : nullptr;
        if (font)
            dc.SetFont(*font);
        wxCoord w = 0, h = 0;
        dc.GetMultiLineTextExtent(text, &w, &h);
        if (m_justification == JustifyCentre)
            pos.x += (Scale(m_width) - w) / 2;
        size = wxSize(w, h);
    }
    // Escaping doubles each '&', so the text shows literally instead of marking a mnemonic.
    m_widget = new wxStaticText(parent, m_id, wxControl::EscapeMnemonics(text), pos, size,
                                TextStyleOf(m_justification), m_name);
    return true;
}

void Label::SetData(ZVTerm::ValueTable &values)
{
    const ZVTerm::ControlData &style = ZVTerm::LookupValue(values, m_fullName + ".style");
    const ZVTerm::ControlData &value = ZVTerm::LookupValue(values, m_fullName + ".value");
    // Labels without a widget (column titles, or labels with no parent container) and unset values
    // leave both text and style unchanged.
    if (!m_widget || !value.IsSet())
        return;

    const wxString text = ValueText(value);
    static_cast<wxStaticText *>(m_widget)->SetLabelText(text);
    ZV_TRACE("SetLabelData: %s, label = '%s'", m_name, text);

    // The check button follows the text that has just been set.
    if (m_windowName == "F01" && m_name.StartsWith("CHKMSG"))
        UpdateCheckButton(text);

    // An unset style is empty text: the label goes back to the default style.
    SetStyle(ValueText(style));
    // A longer text or a larger font must not be cut off.
    FitToText(text);
}

void Label::FitToText(const wxString &text)
{
    // These are the same exclusions CreateWidget makes, so a right-justified label keeps its size,
    // and so does an empty text.
    if (!m_widget || text.empty() || m_justification == JustifyRight)
        return;
    wxScreenDC dc;
    // This font is the one SetData's SetStyle call has just applied, so FitToText must run after
    // SetStyle.
    dc.SetFont(m_widget->GetFont());
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(text, &w, &h);
    wxPoint pos = ScaledPosition();
    if (m_justification == JustifyCentre)
        pos.x += (Scale(m_width) - w) / 2;
    m_widget->SetSize(pos.x, pos.y, w, h);
}

void Label::UpdateCheckButton(const wxString &text)
{
    wxWindow *scope = GetParentContainer();
    if (!scope)
        return;
    // Mid(6) drops the six letters "CHKMSG"; for example, CHKMSG3 tries CHKBTN3 first and then
    // CHKBTN03.
    const wxString suffix = m_name.Mid(6);
    wxString target = "CHKBTN" + suffix;
    // The search covers only the label's parent container and its descendants.
    wxWindow *button = wxWindow::FindWindowByName(target, scope);
    if (!button) {
        target = "CHKBTN0" + suffix;
        button = wxWindow::FindWindowByName(target, scope);
    }
    if (!button)
        return;
    const bool enable = !text.empty();
    ZV_TRACE("%s: %s -> %s", m_name, target, enable ? "enable" : "disable");
    button->Enable(enable);
}

} // namespace ZVCtrl
