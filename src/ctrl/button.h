#pragma once
#include "ctrl/ctrlbase.h"

namespace ZVCtrl {

// "GtkButton": tells the server "CLICKED" on a click, on Return or keypad
// Enter while focused, and on its function key. A quit button closes the
// connection instead. A button whose child name is "Notebook:tab" is the tab
// of a notebook page and has no widget.
class Button : public CtrlBase {
public:
    bool CreateWidget(PropertyMap &props) override;
    void SetData(ZVTerm::ValueTable &values) override;
    void OnAccelerator() override;

    bool IsTab() const { return m_isTab; }
    int GetTabIndex() const { return m_tabIndex; }
    void SetTabIndex(int index) { m_tabIndex = index; }
    bool IsQuit() const { return m_quit; }

protected:
    void OnClicked(wxCommandEvent &event);
    void OnKeyDown(wxKeyEvent &event);
    void Click();

    bool m_isTab = false;
    int m_tabIndex = -1;
    bool m_quit = false;

    wxDECLARE_EVENT_TABLE();
};

// "GtkToggleButton": sends its new state with "CLICKED" whenever the user
// toggles it.
class ToggleButton : public CtrlBase {
public:
    bool CreateWidget(PropertyMap &props) override;
    void SetData(ZVTerm::ValueTable &values) override;

protected:
    void OnClicked(wxCommandEvent &event);

    wxDECLARE_EVENT_TABLE();
};

} // namespace ZVCtrl
