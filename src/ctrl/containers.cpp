#include "ctrl/containers.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/statline.h>

#include "app/trace.h"
#include "screen/basewindow.h"

namespace ZVCtrl {

namespace {
// A composite title never grows beyond this many characters of padding,
// whatever x a definition gives its pieces.
const size_t kMaxTitleLength = 4096;

// A dialog screen's own frame. Only the server shows and hides it, and only
// its window manager destroys it: a close request (a window manager may
// send one to a frame without a close box) is refused, since destroying the
// frame would pull the widgets out from under the screen's controls.
class DialogScreenFrame : public wxFrame {
public:
    DialogScreenFrame(wxWindow *parent, int id, const wxString &title, const wxString &name)
        : wxFrame(parent, id, title, wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxFRAME_FLOAT_ON_PARENT, name)
    {
    }

private:
    void OnClose(wxCloseEvent &event)
    {
        if (event.CanVeto())
            event.Veto();
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(DialogScreenFrame, wxFrame)
    EVT_CLOSE(DialogScreenFrame::OnClose)
wxEND_EVENT_TABLE()
} // namespace

bool Window::CreateWidget(PropertyMap &props)
{
    m_title = props.Get("title");
    m_isDialog = props.Get("type") == "GTK_WINDOW_DIALOG";
    if (!m_baseWindow)
        return false;
    if (m_isDialog) {
        wxFrame *frame = new DialogScreenFrame(m_baseWindow, m_id, m_title, m_name);
        frame->SetClientSize(Scale(m_width), Scale(m_height));
        frame->Centre(wxBOTH);
        m_widget = frame;
    } else {
        wxPanel *panel = new wxPanel(m_baseWindow, m_id, ScaledPosition(), ScaledSize(), 0, m_name);
        // Stays hidden until the server shows this screen, so screens built
        // but not shown never overlap the current one.
        panel->Hide();
        m_baseWindow->SetTitle(m_title);
        m_widget = panel;
    }
    if (!m_isDialog && m_width > 0 && m_height > 0)
        m_baseWindow->SetClientSize(Scale(m_width), Scale(m_height));
    return true;
}

bool FixedPanel::CreateWidget(PropertyMap &props)
{
    ZV_TRACE("CreateFixed: %s", m_name);
    m_childName = props.Get("child_name");
    if (IsColumnTitle()) {
        // Composite column title: the column list adds the column ("A") and
        // hands its index over with SetColumnIndex; no widget.
        m_titleText.clear();
        return true;
    }
    CtrlBase *p = m_parent;
    wxWindow *container = p ? p->GetContainer() : nullptr;
    if (!container)
        return false;
    wxSize size = ScaledSize();
    if (p->GetWidth() != 0 || p->GetHeight() != 0) {
        size = container->GetClientSize();
    } else {
        container->SetClientSize(size);
        if (p->GetType() == ZV_WINDOW) {
            p->SetWidth(m_width);
            p->SetHeight(m_height);
            // A dialog screen's own frame is its container; only a screen in
            // the window manager's frame resizes that frame.
            if (!p->IsDialog() && container->GetParent())
                container->GetParent()->SetClientSize(size);
        }
    }
    m_widget = new wxPanel(container, m_id, ScaledPosition(), size, 0, m_name);
    return true;
}

void FixedPanel::AddTitlePart(const wxString &text, int x, int width)
{
    m_titleParts.push_back(TitlePart{text, x, width});
    if (static_cast<int>(m_titleParts.size()) != m_childCount)
        return;
    std::stable_sort(m_titleParts.begin(), m_titleParts.end(),
                     [](const TitlePart &a, const TitlePart &b) { return a.x < b.x; });
    wxWindow *listWnd = m_parent ? m_parent->GetContainer() : nullptr;
    if (!listWnd)
        return;
    wxClientDC dc(listWnd);
    int m = 0;
    for (const TitlePart &part : m_titleParts) {
        while (part.x > m && m_titleText.length() < kMaxTitleLength) {
            m_titleText += " ";
            int next = dc.GetTextExtent(m_titleText + "      ").GetWidth();
            if (next <= m)
                break; // a font without width for blanks: stop padding
            m = next;
        }
        m_width = m + part.width;
        m_titleText += part.text;
    }
    wxListCtrl *list = dynamic_cast<wxListCtrl *>(listWnd);
    if (list && m_columnIndex >= 0 && m_columnIndex < list->GetColumnCount()) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
        item.SetText(m_titleText);
        item.SetWidth(m_width);
        list->SetColumn(m_columnIndex, item);
    }
}

bool ScrolledWindow::CreateWidget(PropertyMap &)
{
    wxWindow *container = GetParentContainer();
    if (!container)
        return false;
    m_widget = new wxPanel(container, m_id, ScaledPosition(), ScaledSize(), 0, m_name);
    return true;
}

bool Viewport::CreateWidget(PropertyMap &)
{
    wxWindow *container = GetParentContainer();
    if (!container)
        return false;
    m_widget = new wxPanel(container, m_id, ScaledPosition(), ScaledSize(), 0, m_name);
    return true;
}

bool Frame::CreateWidget(PropertyMap &)
{
    wxWindow *container = GetParentContainer();
    if (!container)
        return false;
    m_widget = new wxControl(container, m_id, ScaledPosition(), ScaledSize(), 0,
                             wxDefaultValidator, m_name);
    return true;
}

bool HSeparator::CreateWidget(PropertyMap &)
{
    wxWindow *container = GetParentContainer();
    if (!container)
        return false;
    wxPoint pos(Scale(m_x), Scale(m_y + m_height / 2 - 2));
    wxSize size(Scale(m_width), Scale(2));
    m_widget = new wxStaticLine(container, m_id, pos, size, wxLI_HORIZONTAL, m_name);
    return true;
}

bool VSeparator::CreateWidget(PropertyMap &)
{
    wxWindow *container = GetParentContainer();
    if (!container)
        return false;
    wxPoint pos(Scale(m_x + m_width / 2 - 1), Scale(m_y));
    wxSize size(Scale(2), Scale(m_height));
    m_widget = new wxStaticLine(container, m_id, pos, size, wxLI_VERTICAL, m_name);
    return true;
}

} // namespace ZVCtrl
