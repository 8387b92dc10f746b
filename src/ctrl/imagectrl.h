#pragma once
#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

namespace ZVCtrl {
class BaseWindow;
}

// A scrolled view of one picture at an integer magnification: the login
// dialog's logo (not scrollable) and the pages of a print preview
// (scrollable). A plain window, not a control wrapper.
class ImageCtrl : public wxScrolledWindow {
public:
    explicit ImageCtrl(bool scrollable);
    ~ImageCtrl() override;

    // Loads the first picture of the file. On failure the picture on screen
    // stays as it was and false is returned.
    bool LoadFile(const wxString &path, wxBitmapType type);

    // Magnification factor, at least 1.
    void SetScale(int n);
    int GetScale() const { return m_scale; }

    // The preview's window manager: while a scroll thumb is dragged it is
    // marked busy. Not owned; null for the logo.
    void SetWindowManager(ZVCtrl::BaseWindow *manager) { m_manager = manager; }

    bool IsScrollable() const { return m_scrollable; }
    bool IsDragging() const { return m_dragging; }
    // The picture as displayed (invalid before the first successful load).
    const wxBitmap *GetDisplayBitmap() const { return m_bitmap.get(); }

    void OnDraw(wxDC &dc) override;

    // A scaled picture above this many pixels is not built: the previous
    // one stays, so a hostile page size or factor cannot exhaust memory.
    static const long long kMaxPixels = 64LL * 1024 * 1024;

private:
    void Rebuild();
    void OnThumbTrack(wxScrollWinEvent &event);
    void OnThumbRelease(wxScrollWinEvent &event);

    std::unique_ptr<wxImage> m_image;
    std::unique_ptr<wxBitmap> m_bitmap;
    int m_scale = 1;
    bool m_scrollable;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    bool m_dragging = false;
    ZVCtrl::BaseWindow *m_manager = nullptr;

    wxDECLARE_EVENT_TABLE();
};
