#pragma once
#include "ctrl/ctrlbase.h"

namespace ZVCtrl {

// "GtkLabel": a static text the server can replace. Takes no input, so it
// is not pushed onto its widget and has no event table of its own.
class Label : public CtrlBase {
public:
    enum Justification { JustifyLeft = 0, JustifyCentre = 1, JustifyRight = 2 };

    bool CreateWidget(PropertyMap &props) override;
    void SetData(ZVTerm::ValueTable &values) override;

    int GetJustification() const { return m_justification; }
    int GetColumnIndex() const { return m_columnIndex; }
    void SetColumnIndex(int index) { m_columnIndex = index; }
    // A column title of the enclosing column list: it has no widget.
    bool IsColumnTitle();

    // Justification code and toolkit text style of a "justify" property.
    static int JustificationOf(const wxString &justify);
    static long TextStyleOf(int justification);

private:
    // Left and centred labels are as large as their text in their current
    // font, centred ones within their declared width.
    void FitToText(const wxString &text);

    // In the screen "F01", a CHKMSG<n> label enables CHKBTN<n> (or
    // CHKBTN0<n>) exactly when its text is not empty.
    void UpdateCheckButton(const wxString &text);

    int m_justification = JustifyLeft;
    int m_columnIndex = -1;
};

} // namespace ZVCtrl
