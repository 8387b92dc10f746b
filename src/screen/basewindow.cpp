/*
 * Runs the window manager of one connection: a frame that owns the session, the configuration and
 * every screen's control tree. Connect creates the frame with 48 function-key accelerators and
 * logs in. After that, the session drives it through LoadScreen, ShowWindow, DeliverData and
 * SetFocusTo, and a command event of type wxEVT_USER_FIRST with id 1 makes OnSocketData process
 * packets. Screens are parsed from XML definitions, built by the factory, and indexed by name with
 * their tab order, accelerator map and own-window flag. Controls call back to send events, stage
 * values, move focus and clear radio groups; m_busy blocks accelerators from a sent event until
 * data arrives. Every teardown path starts with Shutdown, so the session is disconnected before
 * any tree is freed.
 */
#include "screen/basewindow.h"

#include <algorithm>
#include <string>

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/mstream.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/xml/xml.h>

#include "app/trace.h"
#include "ctrl/ctrlbase.h"
#include "screen/factory.h"
#include "settings/configuration.h"
#include "term/session.h"

namespace ZVCtrl {

// The catch-all menu entry is last, so the zoom ids are matched by their own entries first; the
// accelerator commands arrive here as menu events.
wxBEGIN_EVENT_TABLE(BaseWindow, wxFrame)
    EVT_CLOSE(BaseWindow::OnClose)
    EVT_COMMAND(1, wxEVT_USER_FIRST, BaseWindow::OnSocketData)
    EVT_MENU(wxID_ZOOM_IN, BaseWindow::OnZoomIn)
    EVT_MENU(wxID_ZOOM_OUT, BaseWindow::OnZoomOut)
    EVT_IDLE(BaseWindow::OnIdle)
    EVT_MENU(wxID_ANY, BaseWindow::OnMenuCommand)
wxEND_EVENT_TABLE()

namespace {
// Modifier flags of the four function-key rows, in command order.
const int kAccelModifiers[4] = {wxACCEL_NORMAL, wxACCEL_SHIFT, wxACCEL_CTRL,
                                wxACCEL_CTRL | wxACCEL_SHIFT};

// Definitions are a few hundred kilobytes at most; this leaves ample room.
const wxFileOffset kMaxDefinitionBytes = 64 * 1024 * 1024;
// The XML tree is freed recursively, so a hostile file nested a hundred
// thousand levels deep would overflow the stack; real screens nest a few
// dozen levels.
const int kMaxNesting = 1000;

// A conservative look at the element nesting of an XML text (comments,
// CDATA, declarations and processing instructions skipped).
bool NestingTooDeep(const std::string &xml)
{
    // The depth goes up at each opening tag and down at each closing tag; self-closing tags leave
    // it unchanged. For example, "<a><b/></a>" goes 1, 1, 0.
    int depth = 0;
    const size_t n = xml.size();
    for (size_t i = 0; i < n; ++i) {
        if (xml[i] != '<' || i + 1 >= n)
            continue;
        const char next = xml[i + 1];
        // An unterminated comment or CDATA section is not judged too deep; the parser is left to
        // reject the file.
        if (xml.compare(i, 4, "<!--") == 0) {
            size_t end = xml.find("-->", i + 4);
            if (end == std::string::npos)
                return false;
            // Setting i to end + 2 makes the loop's ++i land just past the closing '>'.
            i = end + 2;
        } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
            size_t end = xml.find("]]>", i + 9);
            if (end == std::string::npos)
                return false;
            i = end + 2;
        } else if (next == '?' || next == '!') {
            continue;
        } else if (next == '/') {
            // Stray closing tags can push the depth below zero; this is a rough bound, not a
            // validation.
            --depth;
        } else {
            size_t end = xml.find('>', i + 1);
            if (end == std::string::npos)
                return false;
            // A tag ending in "/>", such as "<br/>", does not add to the depth.
            if (xml[end - 1] != '/' && ++depth > kMaxNesting)
                return true;
            i = end;
        }
    }
    return false;
}

// The "name" property of a screen's widget element (the last one counts).
wxString DefinitionName(wxXmlNode *definition)
{
    // When the sibling list holds several "name" elements, the last one wins.
    wxString name;
    for (wxXmlNode *n = definition; n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "name")
            name = GetNodeText(n);
    return name;
}
} // namespace

// The session is created before any frame exists, and its owner is set at once so its callbacks
// reach this window manager.
BaseWindow::BaseWindow() : m_session(new ZVTerm::Session())
{
    m_session->SetOwner(this);
}

BaseWindow::~BaseWindow()
{
    // The receiver thread is stopped before the socket closes; nothing is
    // queued to this window after this line.
    Shutdown();
    // Each tree's ReleaseWidgets runs while the child windows still exist; DestroyChildren then
    // removes the windows, and only after that are the trees deleted.
    for (auto &screen : m_screens)
        screen.second->ReleaseWidgets();
    DestroyChildren();
    FreeScreens();
    m_config.reset();
    m_session.reset();
    m_accelTable.reset();
}

void BaseWindow::FreeScreens()
{
    // Every raw pointer into the control trees is cleared before the trees are deleted, so none is
    // left dangling.
    m_pendingIdle = nullptr;
    m_pendingAfterPackets = nullptr;
    m_focused = nullptr;
    m_focusLists.clear();
    m_accelMaps.clear();
    m_pendingAccels.clear();
    m_radioGroups.clear();
    for (auto &screen : m_screens)
        delete screen.second;
    m_screens.clear();
    m_hasOwnWindow.clear();
}

void BaseWindow::Shutdown()
{
    if (m_shutDown)
        return;
    // Setting m_closing as well makes every later handler and service call return early.
    m_shutDown = true;
    m_closing = true;
    if (m_session)
        m_session->Disconnect();
}

void BaseWindow::SetConfiguration(Configuration *config)
{
    m_config.reset(config);
}

bool BaseWindow::Connect(wxWindow *parent)
{
    m_parentWnd = parent;
    // The frame is created even when there is no configuration, so after a failed Connect, Dispose
    // must Destroy a real frame.
    EnsureFrame(1);
    if (!m_config) {
        wxMessageBox(_("No configuration."), "zorvane/wx", wxOK | wxICON_EXCLAMATION | wxCENTRE, nullptr);
        return false;
    }
    m_session->SetServerEncoding(m_config->GetServerEncoding());
    if (m_session->Login(m_config->GetHostName(), m_config->GetPort(), m_config->GetApplication(),
                         m_config->GetUserName(), m_config->GetPassword())) {
        // The receiver starts only after a successful login.
        m_session->StartReceiver();
        return true;
    }
    wxMessageBox(m_session->GetErrorMessage(), "zorvane/wx", wxOK | wxICON_EXCLAMATION | wxCENTRE,
                 nullptr);
    return false;
}

void BaseWindow::Dispose()
{
    if (m_destroyScheduled)
        return;
    m_destroyScheduled = true;
    // A frame that was never created is not a toolkit window yet, so it can be deleted at once; a
    // created frame is deleted later through Destroy.
    if (!m_frameCreated) {
        delete this;
        return;
    }
    Shutdown();
    Hide();
    Destroy();
}

void BaseWindow::EnsureFrame(int id)
{
    if (!m_frameCreated) {
        m_frameCreated = true;
        wxFrame::Create(m_parentWnd, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN,
                        "frame");
        wxAcceleratorEntry entries[ZV_ACCEL_COUNT];
        int n = 0;
        for (int modifiers : kAccelModifiers) {
            // Four modifier rows of twelve keys give exactly ZV_ACCEL_COUNT entries. For example,
            // Ctrl+F3 is row 2, key 2, so n is 26: command ZV_ACCEL_BASE + 26 with key string
            // "<ctrl flag>:344".
            for (int key = 0; key < 12; ++key, ++n) {
                const int command = ZV_ACCEL_BASE + n;
                entries[n].Set(modifiers, WXK_F1 + key, command);
                // Key strings use ZV_KEY_F1-based codes, so they match the keys that definitions
                // register through RegisterAccelerator.
                m_accelKeys[command] = wxString::Format("%d:%d", modifiers, ZV_KEY_F1 + key);
            }
        }
        // The table is kept in a member so BuildScreen can install it on dialog screens later.
        m_accelTable.reset(new wxAcceleratorTable(ZV_ACCEL_COUNT, entries));
        SetAcceleratorTable(*m_accelTable);
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        Refresh();
    }
    // Each call, including the one from BuildScreen, makes the frame the current top window again.
    m_currentTop = this;
}

void BaseWindow::SetWindowTitle(const wxString &title)
{
    if (!m_currentTop)
        return;
    // For example, config name "prod" and title "Menu" give "[prod]  Menu".
    if (!m_configName.empty())
        m_currentTop->SetLabel(wxString::Format("[%s]  %s", m_configName, title));
    else
        m_currentTop->SetLabel(title);
}

bool BaseWindow::LoadScreen(const wxString &name, const wxString &path)
{
    // The current window name is set whether or not the screen had to be loaded.
    m_currentWindowName = name;
    if (m_screens.find(name) == m_screens.end())
        LoadScreenFile(path);
    return true;
}

bool BaseWindow::LoadScreenFile(const wxString &path)
{
    if (m_closing || !wxFileName::FileExists(path))
        return false;
    std::string bytes;
    {
        wxFFile file(path, "rb");
        wxFileOffset length = file.IsOpened() ? file.Length() : -1;
        // Files that cannot be opened or are larger than the limit are refused before anything is
        // read.
        if (length < 0 || length > kMaxDefinitionBytes)
            return false;
        bytes.resize(static_cast<size_t>(length));
        // A short read counts as a failure.
        if (length > 0 && file.Read(&bytes[0], bytes.size()) != bytes.size())
            return false;
    }
    // The nesting check runs before parsing, since building and freeing the XML tree recurse once
    // per level.
    if (NestingTooDeep(bytes)) {
        ZV_TRACE("screen definition nested too deeply: %s", path);
        return false;
    }
    wxXmlDocument doc;
    {
        wxLogNull quiet; // a broken definition builds nothing, silently
        wxMemoryInputStream in(bytes.data(), bytes.size());
        // Property texts are taken as written: a label of one blank is a
        // blank, not an empty label.
        if (!doc.Load(in, "UTF-8", wxXMLDOC_KEEP_WHITESPACE_NODES))
            return false;
    }
    wxXmlNode *root = doc.GetRoot();
    if (!root)
        return false;
    // Only the first "widget" element under the root is built, and m_busy blocks accelerators
    // while it is being built.
    bool built = false;
    m_busy = true;
    for (wxXmlNode *n = root->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName().CmpNoCase("widget") == 0) {
            BuildScreen(n->GetChildren());
            built = true;
            break;
        }
    }
    m_busy = false;
    return built;
}

void BaseWindow::BuildScreen(wxXmlNode *definition)
{
    // This id is used up even when the screen turns out to be a duplicate; it becomes the frame's
    // id only on first creation.
    const int id = m_nextId++;
    EnsureFrame(id);
    // A second definition under a name already built would orphan the first
    // tree and leave its tab order pointing at it: keep the first.
    const wxString expected = DefinitionName(definition);
    if (m_screens.find(expected) != m_screens.end()) {
        ZV_TRACE("screen already built: %s", expected);
        return;
    }
    // RegisterAccelerator calls made during the build collect here, so the map is emptied first
    // and after a failed build.
    m_pendingAccels.clear();
    // Factory ids start just after the frame id. For example, a frame id of 12500 and a last
    // factory id of 12530 leave m_nextId at 12531.
    ZVCtrlFactory factory(m_nextId);
    CtrlBase *root = factory.Build(this, nullptr, definition, m_config.get());
    m_nextId = factory.GetLastId() + 1;
    if (!root) {
        m_pendingAccels.clear();
        return;
    }
    const wxString name = root->GetName();
    m_screens[name] = root;
    m_hasOwnWindow[name] = root->IsDialog();
    // Dialog screens get the same function-key table, so the keys still work while focus is inside
    // them.
    if (root->IsDialog() && root->GetContainer() && m_accelTable)
        root->GetContainer()->SetAcceleratorTable(*m_accelTable);
    m_accelMaps[name] = m_pendingAccels;
    m_pendingAccels.clear();
    FocusList &list = m_focusLists[name];
    // The sort orders entries top to bottom, then left to right, and keeps ties in registration
    // order. For example, (10,50), (5,50), (0,20) becomes (0,20), (5,50), (10,50).
    std::stable_sort(list.begin(), list.end(), [](const FocusEntry &a, const FocusEntry &b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
}

bool BaseWindow::ShowWindow(const wxString &name, bool show)
{
    ZV_TRACE("ShowWindow: %s -> %s", name, show ? "show" : "hide");
    std::map<wxString, CtrlBase *>::iterator it = m_screens.find(name);
    // Unknown screens and calls made while closing are ignored but still report success.
    if (it == m_screens.end() || m_closing)
        return true;
    CtrlBase *root = it->second;
    // Screens without their own window live in this frame; the frame itself is centred and shown
    // on the first call for such a screen.
    if (!m_hasOwnWindow[name]) {
        if (show) {
            m_currentTop = this;
            wxFrame::Enable(true);
        }
        if (m_firstShow) {
            Centre(wxBOTH);
            wxFrame::Show(true);
            m_firstShow = false;
        }
    } else if (wxWindow *c = root->GetContainer()) {
        c->Centre(wxBOTH);
        if (show)
            m_currentTop = c;
    }
    // Hiding a screen leaves the title, the current name and the current top window as they were.
    if (show) {
        SetWindowTitle(root->GetTitle());
        m_currentWindowName = name;
        root->Enable(true);
    }
    root->Show(show);
    return true;
}

void BaseWindow::DeliverData(const wxString &window, ZVTerm::ValueTable &values)
{
    std::map<wxString, CtrlBase *>::iterator it = m_screens.find(window);
    if (it == m_screens.end()) {
        ZV_TRACE("data for an unknown screen dropped: %s", window);
        return;
    }
    it->second->Update(values);
    // This clears the busy flag that SendEvent set, so accelerators work again; data for an
    // unknown screen leaves it set.
    m_busy = false;
}

void BaseWindow::SetFocusTo(const wxString &window, const wxString &widget)
{
    CtrlBase *root = GetScreen(window);
    wxWindow *container = root ? root->GetContainer() : nullptr;
    if (!container)
        return;
    // Looks below container only; falls back to the label like the toolkit.
    if (wxWindow *target = wxWindow::FindWindowByName(widget, container))
        target->SetFocus();
}

void BaseWindow::StageValue(const wxString &fullName, const ZVTerm::ControlData &data)
{
    if (m_session && !m_closing)
        m_session->StageValue(fullName, data);
}

bool BaseWindow::SendEvent(const wxString &window, const wxString &widget, const wxString &event)
{
    if (m_closing)
        return false;
    // The screen stays disabled until the server's reply arrives.
    if (CtrlBase *root = GetScreen(window))
        root->Enable(false);
    m_busy = true;
    return m_session->SendEvent(window, widget, event);
}

bool BaseWindow::SendWindowData(const wxString &window)
{
    if (m_closing)
        return false;
    return m_session->SendWindowData(window);
}

bool BaseWindow::IsCurrentWindowEnabled() const
{
    return m_currentTop && m_currentTop->IsEnabled();
}

void BaseWindow::AddFocusEntry(const wxString &window, const wxPoint &position, CtrlBase *control)
{
    m_focusLists[window].push_back(FocusEntry{position.x, position.y, control});
}

void BaseWindow::FocusNext() { FocusStep(true); }
void BaseWindow::FocusPrevious() { FocusStep(false); }

void BaseWindow::FocusStep(bool forward)
{
    std::map<wxString, FocusList>::iterator it = m_focusLists.find(m_currentWindowName);
    if (it == m_focusLists.end() || it->second.empty())
        return;
    const FocusList &list = it->second;
    const int count = static_cast<int>(list.size());
    CtrlBase *first = nullptr;
    CtrlBase *target = nullptr;
    bool passed = false;
    // The walk goes forward or backward and picks the first active control after m_focused,
    // falling back to the first active one. For example, with A, B, C, B focused and C inactive, a
    // forward step wraps to A.
    for (int i = 0; i < count && !target; ++i) {
        CtrlBase *c = list[forward ? i : count - 1 - i].control;
        const bool active = c->IsActive();
        if (passed && active)
            target = c;
        else if (!first && active)
            first = c;
        if (c == m_focused)
            passed = true;
    }
    if (!target)
        target = first;
    if (!target)
        return;
    // A target without a container gets no focus, and m_focused stays as it was.
    if (wxWindow *w = target->GetContainer()) {
        w->SetFocus();
        // Recorded here too: without a window manager (or before the frame
        // is active) no focus event may come back.
        m_focused = target;
    }
}

void BaseWindow::RegisterAccelerator(CtrlBase *control, int modifiers, int keyCode)
{
    // A second registration of the same key during one build replaces the first.
    m_pendingAccels[wxString::Format("%d:%d", modifiers, keyCode)] = control;
}

void BaseWindow::AddToRadioGroup(const wxString &group, CtrlBase *control)
{
    // Groups are keyed only by group name, across all screens.
    m_radioGroups[group].push_back(control);
}

void BaseWindow::ClearRadioGroup(const wxString &group)
{
    std::map<wxString, std::vector<CtrlBase *>>::iterator it = m_radioGroups.find(group);
    if (it == m_radioGroups.end())
        return;
    for (CtrlBase *c : it->second)
        c->SetChecked(false);
}

void BaseWindow::CloseConnection()
{
    if (m_destroyScheduled)
        return;
    m_destroyScheduled = true;
    // Called from a control's own handler: disconnect now, free later.
    Shutdown();
    if (!m_frameCreated) {
        // This call can come from a control's own handler, so deletion is left to the
        // application's idle processing when an application exists.
        if (wxTheApp)
            wxTheApp->ScheduleForDestruction(this);
        else
            delete this;
        return;
    }
    // Dialog screens are top-level children, so they are hidden along with the frame before
    // Destroy deletes them later.
    for (wxWindow *child : GetChildren())
        if (child->IsTopLevel())
            child->Hide();
    Hide();
    Destroy();
}

CtrlBase *BaseWindow::GetScreen(const wxString &name) const
{
    std::map<wxString, CtrlBase *>::const_iterator it = m_screens.find(name);
    return it == m_screens.end() ? nullptr : it->second;
}

std::vector<wxString> BaseWindow::GetScreenNames() const
{
    std::vector<wxString> names;
    for (const auto &screen : m_screens)
        names.push_back(screen.first);
    return names;
}

bool BaseWindow::HasOwnWindow(const wxString &name) const
{
    std::map<wxString, bool>::const_iterator it = m_hasOwnWindow.find(name);
    return it != m_hasOwnWindow.end() && it->second;
}

wxString BaseWindow::GetKeyString(int commandId) const
{
    std::map<int, wxString>::const_iterator it = m_accelKeys.find(commandId);
    // Ids that are not accelerator commands give an empty string.
    return it == m_accelKeys.end() ? wxString() : it->second;
}

CtrlBase *BaseWindow::GetAccelerator(const wxString &window, const wxString &key) const
{
    std::map<wxString, AccelMap>::const_iterator w = m_accelMaps.find(window);
    if (w == m_accelMaps.end())
        return nullptr;
    AccelMap::const_iterator k = w->second.find(key);
    return k == w->second.end() ? nullptr : k->second;
}

std::vector<CtrlBase *> BaseWindow::GetFocusOrder(const wxString &window) const
{
    std::vector<CtrlBase *> order;
    std::map<wxString, FocusList>::const_iterator it = m_focusLists.find(window);
    if (it != m_focusLists.end())
        for (const FocusEntry &e : it->second)
            order.push_back(e.control);
    return order;
}

void BaseWindow::Rezoom()
{
    for (auto &screen : m_screens)
        screen.second->Rezoom();
}

void BaseWindow::OnClose(wxCloseEvent &event)
{
    // The toolkit's default handling destroys the frame later; the
    // connection ends now so nothing more is sent or received meanwhile.
    Shutdown();
    event.Skip();
}

void BaseWindow::OnSocketData(wxCommandEvent &)
{
    if (m_closing || !m_session)
        return;
    m_session->ProcessPackets();
    // Processing packets can end the connection, so the closing check is repeated before the
    // deferred control is called.
    if (m_closing)
        return;
    // The deferred control runs only once the session reports that focus has been received.
    if (m_pendingAfterPackets && m_session->IsFocusReceived())
        m_pendingAfterPackets->OnPacketsDone();
}

void BaseWindow::OnZoomIn(wxCommandEvent &)
{
    if (!m_config || m_closing)
        return;
    const int zoom = m_config->GetZoom();
    // With steps of 10, zoom in refuses above 200 and zoom out refuses below 50, so from multiples
    // of 10 the range is 40 to 210.
    if (zoom > 200)
        return;
    m_config->SetZoom(zoom + 10);
    Rezoom();
}

void BaseWindow::OnZoomOut(wxCommandEvent &)
{
    if (!m_config || m_closing)
        return;
    const int zoom = m_config->GetZoom();
    if (zoom < 50)
        return;
    m_config->SetZoom(zoom - 10);
    Rezoom();
}

void BaseWindow::OnIdle(wxIdleEvent &event)
{
    // Skipping first lets other idle handlers run as well.
    event.Skip();
    if (m_closing || !m_session)
        return;
    if (m_pendingIdle && m_session->IsFocusReceived())
        m_pendingIdle->OnIdleDeferred();
}

void BaseWindow::OnMenuCommand(wxCommandEvent &event)
{
    const int id = event.GetId();
    // Ids below ZV_ACCEL_BASE, a busy window and a closing connection all leave the command
    // unhandled.
    if (id < ZV_ACCEL_BASE || m_busy || m_closing)
        return;
    const wxString key = GetKeyString(id);
    if (key.empty())
        return;
    // Only the current screen's accelerator map is searched.
    if (CtrlBase *control = GetAccelerator(m_currentWindowName, key)) {
        ZV_TRACE("accel: %s, %s", m_currentWindowName, control->GetName());
        control->OnAccelerator();
    }
}

} // namespace ZVCtrl
