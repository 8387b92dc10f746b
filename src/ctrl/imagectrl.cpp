#include "ctrl/imagectrl.h"

#include <cstring>

#include <wx/dcclient.h>
#include <wx/ffile.h>
#include <wx/log.h>

#include "screen/basewindow.h"

wxBEGIN_EVENT_TABLE(ImageCtrl, wxScrolledWindow)
    EVT_SCROLLWIN_THUMBTRACK(ImageCtrl::OnThumbTrack)
    EVT_SCROLLWIN_THUMBRELEASE(ImageCtrl::OnThumbRelease)
wxEND_EVENT_TABLE()

ImageCtrl::ImageCtrl(bool scrollable) : m_scrollable(scrollable) {}

ImageCtrl::~ImageCtrl() = default;

namespace {
// Whether a PNG file announces more than maxPixels in its header. Pictures
// come from the server (print pages): one that claims a huge size is refused
// before the decoder allocates memory for it.
bool PngTooLarge(const wxString &path, long long maxPixels)
{
    wxLogNull quiet; // a missing file is reported by the real load
    wxFFile f(path, "rb");
    unsigned char h[24];
    if (!f.IsOpened() || f.Read(h, sizeof h) != sizeof h)
        return false;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (memcmp(h, signature, 8) != 0 || memcmp(h + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [](const unsigned char *p) {
        return (unsigned long long)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    return be32(h + 16) * be32(h + 20) > (unsigned long long)maxPixels;
}
} // namespace

bool ImageCtrl::LoadFile(const wxString &path, wxBitmapType type)
{
    m_image.reset(new wxImage);
    if (type == wxBITMAP_TYPE_PNG && PngTooLarge(path, kMaxPixels))
        return false;
    if (!m_image->LoadFile(path, type))
        return false;
    Rebuild();
    return true;
}

void ImageCtrl::SetScale(int n)
{
    m_scale = n < 1 ? 1 : n;
    Rebuild();
}

void ImageCtrl::Rebuild()
{
    if (!m_image || !m_image->IsOk())
        return;
    const long long w = (long long)m_image->GetWidth() * m_scale;
    const long long h = (long long)m_image->GetHeight() * m_scale;
    if (w <= 0 || h <= 0 || w * h > kMaxPixels)
        return;
    const int W = (int)w;
    const int H = (int)h;

    m_bitmap.reset();
    wxImage scaled = (m_scale == 1) ? *m_image : m_image->Scale(W, H);

    if (m_scrollable) {
        int vx = 0, vy = 0;
        GetViewStart(&vx, &vy);
        SetScrollbars(10, 10, W / 10, H / 10, 0, 0);
        // Same page size (next page of a preview): stay where the user was.
        if (W == m_lastWidth && H == m_lastHeight)
            Scroll(vx, vy);
        m_lastWidth = W;
        m_lastHeight = H;
    } else {
        SetScrollbars(0, 0, 0, 0);
    }

    m_bitmap.reset(new wxBitmap(scaled));
    Refresh(true);
}

void ImageCtrl::OnDraw(wxDC &dc)
{
    if (m_bitmap && m_bitmap->IsOk())
        dc.DrawBitmap(*m_bitmap, 0, 0, true);
}

void ImageCtrl::OnThumbTrack(wxScrollWinEvent &event)
{
    if (m_manager && !m_dragging) {
        // The connection is waiting for the server: hold the picture still.
        if (m_manager->IsBusy())
            return;
        m_dragging = true;
        m_manager->SetBusy(true);
    }
    event.Skip();
}

void ImageCtrl::OnThumbRelease(wxScrollWinEvent &event)
{
    if (m_manager && m_dragging) {
        m_manager->SetBusy(false);
        m_dragging = false;
    }
    event.Skip();
}
