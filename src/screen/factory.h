#pragma once
#include <map>
#include <set>
#include <vector>

#include <wx/string.h>

#include "ctrl/ctrlbase.h"

class Configuration;
class wxXmlNode;

namespace ZVCtrl {

class BaseWindow;

// Builds the control tree of one screen from its definition (the children
// of the screen's widget element). Lives for one build: identifiers are
// handed out in document pre-order starting after firstId.
class ZVCtrlFactory {
public:
    explicit ZVCtrlFactory(int firstId);

    // Builds the control of the widget element whose first child node is
    // children, and everything nested in it. The window manager passes
    // itself and no parent; nested calls pass no manager.
    CtrlBase *Build(BaseWindow *manager, CtrlBase *parent, wxXmlNode *children,
                    Configuration *configuration);
    int GetLastId() const { return m_counter; }

    // Class code of className (case-insensitive), 0 when the table has none.
    static int GetClassCode(CtrlBase *parent, const wxString &className);
    // Toolkit key code of an accelerator key name, 0 when unknown.
    int GetKeyCode(const wxString &keyName) const;
    // One widget element's children: its known properties (plus "quit"),
    // its nested widget elements (their first child nodes, empty ones
    // included) and its accelerator (the last one decides).
    void ReadElement(wxXmlNode *children, PropertyMap &props, std::vector<wxXmlNode *> &nested,
                     int &key, int &modifiers) const;
    bool IsKnownProperty(const wxString &name) const { return m_known.count(name) != 0; }

private:
    CtrlBase *CreateControl(int id, CtrlBase *parent, PropertyMap &props, int childCount,
                            Configuration *configuration);
    static bool HasQuitHandler(wxXmlNode *children);
    void ParseAccelerator(wxXmlNode *children, int &key, int &modifiers) const;

    int m_counter;
    std::map<wxString, int> m_keyNames;
    std::set<wxString> m_known;
    BaseWindow *m_manager = nullptr;
    wxString m_windowName;
    int m_depth = 0;
};

// The element's text: its first child node's content when that is text.
wxString GetNodeText(wxXmlNode *node);

} // namespace ZVCtrl
