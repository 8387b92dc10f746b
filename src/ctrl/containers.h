#pragma once
#include <vector>

#include "ctrl/ctrlbase.h"

namespace ZVCtrl {

// A screen's root: a panel inside the window manager's frame, or, for
// "GTK_WINDOW_DIALOG", a caption-only floating frame of its own.
class Window : public CtrlBase {
public:
    const wxString &GetTitle() override { return m_title; }
    bool IsDialog() override { return m_isDialog; }
    bool CreateWidget(PropertyMap &props) override;

protected:
    wxString m_title;
    bool m_isDialog = false;
};

// Absolute-position container. Inside a column list with the child name
// "CList:title" it is instead a composite column title without a widget.
class FixedPanel : public CtrlBase {
public:
    bool CreateWidget(PropertyMap &props) override;

    // One label piece of a composite column title (x, width unscaled).
    void AddTitlePart(const wxString &text, int x, int width);
    bool IsColumnTitle() const { return m_childName == "CList:title"; }
    const wxString &GetTitleText() const { return m_titleText; }
    int GetColumnIndex() const { return m_columnIndex; }
    void SetColumnIndex(int index) { m_columnIndex = index; }

protected:
    struct TitlePart {
        wxString text;
        int x;
        int width;
    };
    wxString m_titleText;
    std::vector<TitlePart> m_titleParts;
    int m_columnIndex = -1;
};

// A plain panel (it does not scroll).
class ScrolledWindow : public CtrlBase {
public:
    bool CreateWidget(PropertyMap &props) override;
};

class Viewport : public CtrlBase {
public:
    bool CreateWidget(PropertyMap &props) override;
};

// A borderless control used as a container; its label is not shown.
class Frame : public CtrlBase {
public:
    bool CreateWidget(PropertyMap &props) override;
};

class HSeparator : public CtrlBase {
public:
    bool CreateWidget(PropertyMap &props) override;
};

class VSeparator : public CtrlBase {
public:
    bool CreateWidget(PropertyMap &props) override;
};

} // namespace ZVCtrl
