#include "settings/controlstyle.h"

#include <wx/app.h>
#include <wx/gdicmn.h>

namespace ZVCtrl {

namespace {

const long long kMaxPoints = 10000;

// Style sizes are pixels at the screen's resolution; fonts take points.
// Without a GUI (display-free tools and tests) nothing can be asked, and the
// sizes are taken as points.
int ScreenDpi()
{
    if (!wxTheApp || !wxTheApp->IsGUI())
        return 72;
    int dpi = wxGetDisplayPPI().y;
    return dpi > 0 ? dpi : 72;
}

} // namespace

void ControlStyle::SetFont(const wxString &face, bool fixed, int size)
{
    m_family = fixed ? wxFONTFAMILY_MODERN : wxFONTFAMILY_ROMAN;
    m_size = static_cast<int>(static_cast<long long>(size) * 72 / ScreenDpi());
    m_face = face;
    m_font.reset();
}

void ControlStyle::SetZoom(int zoom)
{
    m_zoom = zoom;
    m_font.reset();
}

wxFont *ControlStyle::GetFont()
{
    if (!m_font) {
        long long points = static_cast<long long>(m_size) * m_zoom / 100;
        // The toolkit rejects negative sizes (with an assertion) and the
        // text layer overflows on absurd ones; a styles file may hold either.
        if (points < 0)
            points = 0;
        else if (points > kMaxPoints)
            points = kMaxPoints;
        m_font.reset(new wxFont(static_cast<int>(points), static_cast<wxFontFamily>(m_family),
                                wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, m_face,
                                wxFONTENCODING_DEFAULT));
    }
    return m_font.get();
}

} // namespace ZVCtrl
