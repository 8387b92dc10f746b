#include "settings/controlstyle.h"

namespace ZVCtrl {

namespace {

const long long kMaxPoints = 10000;

} // namespace

void ControlStyle::SetFont(const wxString &face, bool fixed, int size)
{
    m_family = fixed ? wxFONTFAMILY_MODERN : wxFONTFAMILY_ROMAN;
    // The styles file gives the size as the server's screens were laid out:
    // one point per pixel of the definition. It is used as the point size.
    m_size = size;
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
