#pragma once
#include <memory>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/string.h>

namespace ZVCtrl {

// A named font and text colour that follows the connection's zoom.
class ControlStyle {
public:
    ControlStyle() = default;
    virtual ~ControlStyle() = default;

    void SetFont(const wxString &face, bool fixed, int size);
    void SetZoom(int zoom);
    // Built on first use; valid until the next SetFont/SetZoom. Never null.
    wxFont *GetFont();
    const wxString &GetFace() const { return m_face; }
    int GetSize() const { return m_size; }
    int GetFamily() const { return m_family; }
    int GetZoom() const { return m_zoom; }
    void SetForeground(const wxColour &colour) { m_foreground = colour; }
    wxColour GetForeground() const { return m_foreground; }

private:
    wxString m_face;
    int m_size = 12;
    int m_family = wxFONTFAMILY_MODERN;
    std::unique_ptr<wxFont> m_font;
    wxColour m_foreground;
    int m_zoom = 100;
};

} // namespace ZVCtrl
