#pragma once
// The demo application: a small sales program (customers and their orders)
// that decides what each screen shows and what each user action does. It
// knows nothing of sockets: it turns uploads and events into a list of
// actions that the server writes out.
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "demo_wire.h"

namespace ZVDemo {

struct Order {
    wxString number;   // "J26-0001"
    wxString date;     // "2026-11-05"
    wxString item;
    int64_t amount = 0; // yen
};

struct Customer {
    int code = 0;
    wxString name, kana, phone, pref, memo;
    int64_t credit = 0; // credit limit, yen
    int rank = 0;       // 0 A, 1 B, 2 C
    bool active = true;
    bool mail = false;
    int visitYear = 0, visitMonth = 0, visitDay = 0;
    std::vector<Order> orders;
};

// Shared by every connection of one server.
class Database {
public:
    Database();
    std::vector<Customer> Customers() const;
    bool Get(int code, Customer &out) const;
    // Stores c (a new customer when c.code is 0); returns its code.
    int Put(Customer c);
    // One simulated incoming order while the monthly target is not reached;
    // returns false once it is.
    bool SimulateOrder();
    int64_t SalesTotal() const;
    int OrderCount() const;
    int64_t Target() const { return m_target; }

    void Connected() { std::lock_guard<std::mutex> l(m_mutex); ++m_clients; }
    void Disconnected() { std::lock_guard<std::mutex> l(m_mutex); --m_clients; }
    int Clients() const { std::lock_guard<std::mutex> l(m_mutex); return m_clients; }

private:
    mutable std::mutex m_mutex;
    std::vector<Customer> m_customers;
    int m_nextCode = 1;
    int m_nextOrder = 1;
    int m_ticks = 0;
    int m_clients = 0;
    int64_t m_target = 0;
};

// Something for the server to send.
struct Action {
    enum Type { kAnnounce, kControl, kData, kFocus } type = kControl;
    std::string window;
    int command = 0;                  // kControl
    Value data;                       // kData: the window's record
    std::string widget;               // kFocus
    std::vector<std::string> screens; // kAnnounce
};

// The screens of the demo, menu first: the first screen announced after a
// login is the one the client shows at once.
extern const char *const kScreenOrder[6];

class DemoApp {
public:
    // dataDir holds invoice/page-N.png.
    DemoApp(Database &db, const std::string &dataDir, const wxString &user);

    // After a login: announce every screen, show the menu with its data.
    std::vector<Action> Start();
    // A data upload: the values the user changed in window.
    void ApplyUpload(const std::string &window, const std::vector<UploadItem> &items);
    // An event; its upload has already been applied.
    std::vector<Action> HandleEvent(const std::string &window, const std::string &widget,
                                    const std::string &event);
    // The full data of a window as it would be sent now.
    Value Render(const std::string &window);

private:
    std::vector<Action> Go(const std::string &screen);
    std::vector<Action> OpenEditor(int code, const std::string &returnTo);
    std::vector<Action> CloseEditor(bool saved);
    std::vector<Action> Redisplay(const std::string &window, const std::string &focus = "");
    void AddShow(std::vector<Action> &out, const std::string &window, const std::string &focus);

    Value RenderMenu();
    Value RenderList();
    Value RenderEditor();
    Value RenderInvoice();
    Value RenderStatus();
    Value RenderHelp();

    std::vector<Customer> Filtered() const;
    std::string InvoicePage(int page) const;
    wxString Today() const;
    void Absorb(const std::string &key, const Value &v);
    bool SaveEditor();

    Database &m_db;
    std::string m_dataDir;
    wxString m_user;
    std::string m_shown = "menu";     // the screen shown in the main frame
    std::string m_invoiceReturn = "menu";
    std::string m_helpReturn = "menu";
    wxString m_menuMessage;

    // customer list
    wxString m_search;
    std::vector<int> m_rows;          // codes in the rows as last sent
    std::set<int> m_selected;
    wxString m_listMessage;

    // editor (a dialog over the screen it was opened from)
    bool m_editing = false;
    std::string m_editReturn = "custlist";
    Customer m_edit;
    int m_editRank = 0;
    int m_page = 0;
    bool m_turnPage = false;          // send the page: the client focuses the notebook on it
    wxString m_editMessage;
    wxString m_creditText;
    bool m_creditBad = false;

    // invoice preview
    int m_invoicePage = 1;
    int m_invoiceCustomer = 0;

    // status screen
    bool m_autoRefresh = true;
};

} // namespace ZVDemo
