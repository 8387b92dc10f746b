/*
 * Runs a sales-management demo for one client session over a shared in-memory customer Database.
 * Client uploads go through ApplyUpload and Absorb into session fields such as the search text,
 * selection, editor draft and auto-refresh flag. HandleEvent then picks the next screen and
 * returns Actions, and every reply ends with AddShow, which sends a show, a freshly rendered data
 * record and an optional focus. Each Render* function rebuilds its whole record from the session
 * state and the Database. RenderList fills m_rows, which ApplyUpload later uses to map uploaded
 * row indexes to customer codes.
 */
#include "demo_app.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>


#include "demo_store.h"

namespace ZVDemo {

namespace {

// Converts a UTF-8 literal into a wxString, so the Japanese literals below are not read in the
// locale's narrow encoding.
wxString U(const char *utf8)
{
    return wxString::FromUTF8(utf8);
}

// Number of preview pages. It also sets the upper bound for m_invoicePage and the size of
// kPageCodes.
const int kInvoicePages = 3;
// Each page goes out under another binary type code, so a session with the
// preview meets every binary code the client decodes.
const unsigned char kPageCodes[kInvoicePages] = {kBinary31, kBinary32, kBinary40};
// Sent as the status timer's value while auto-refresh is on. A value of 0 stops the timer.
const int kRefreshSeconds = 5;

// Choices offered in the editor's prefecture combo. The list is only a suggestion list; Absorb
// takes whatever text the entry holds.
const char *const kPrefectures[] = {
    "北海道", "宮城県", "東京都", "神奈川県", "埼玉県", "千葉県", "愛知県",
    "京都府", "大阪府", "兵庫県", "広島県", "福岡県", "沖縄県",
};

// Widget names of the three rank radio buttons. The index into this array is the value stored in
// Customer::rank.
const char *const kRanks[] = {"rank_a", "rank_b", "rank_c"};

// Customer codes are shown zero-padded to four digits, e.g. 12 -> "C0012". The search in Filtered
// also matches against this text.
wxString CodeText(int code)
{
    return wxString::Format("C%04d", code);
}

// 1234567 -> "1,234,567"
wxString Yen(int64_t v)
{
    // Formats the magnitude and then inserts commas. For 1234567 the digits have size 7, so commas
    // go before index 1 and index 4 (7-1=6 and 7-4=3 are multiples of 3).
    wxString digits = wxString::Format("%lld", (long long)(v < 0 ? -v : v));
    wxString out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    // The sign is put back in front of the grouped digits, so -1500 becomes "-1,500".
    return (v < 0 ? "-" : "") + out;
}

// Local time without mktime(): several sessions format dates at once, and
// mktime() re-reads the time zone on every call.
struct tm LocalTime(time_t offsetSeconds = 0)
{
    // A positive offset gives a future date; OpenEditor passes one week to set the default visit
    // date.
    time_t t = time(nullptr) + offsetSeconds;
    struct tm out;
    // localtime_r fills a caller-owned struct, so concurrent sessions do not share the static
    // buffer that localtime uses.
    localtime_r(&t, &out);
    return out;
}

wxString DateText(const struct tm &t, bool withTime, bool withSeconds = false)
{
    // struct tm counts years from 1900 and months from 0, so both are corrected here.
    wxString s = wxString::Format("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    if (withTime)
        s += wxString::Format(" %02d:%02d", t.tm_hour, t.tm_min);
    if (withSeconds)
        s += wxString::Format(":%02d", t.tm_sec);
    return s;
}

bool StartsWith(const std::string &s, const std::string &prefix)
{
    // compare clamps its length to s, so a shorter s simply fails to match and nothing is thrown.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The leading integer of a decimal's digits, blanks and group separators
// skipped ("  1,200" -> 1200); false when there are no digits.
bool ParseAmount(const wxString &text, int64_t &out)
{
    int64_t v = 0;
    bool any = false, negative = false;
    for (wxUniChar c : text) {
        if (c == ' ' || c == ',')
            continue;
        // A minus sign counts only before the first digit; a minus after digits falls through to
        // the non-digit check and fails the parse.
        if (c == '-' && !any) {
            negative = true;
            continue;
        }
        // The fraction is ignored, not rounded: "1,200.99" gives 1200.
        if (c == '.')
            break;
        if (c < '0' || c > '9')
            return false;
        any = true;
        v = v * 10 + (c.GetValue() - '0');
        // The cap keeps the value inside the 9-digit credit field and stops overflow. "1000000000"
        // fails here.
        if (v > 999999999)
            return false;
    }
    // out is written even when no digit was seen (it becomes 0), so callers must look at the
    // return value.
    out = negative ? -v : v;
    return any;
}

Customer MakeCustomer(const char *name, const char *kana, const char *phone, const char *pref,
                      int64_t credit, int rank, const char *memo)
{
    Customer c;
    c.name = U(name);
    c.kana = U(kana);
    c.phone = U(phone);
    c.pref = U(pref);
    c.credit = credit;
    c.rank = rank;
    c.memo = U(memo);
    return c;
}

} // namespace

// Screen names announced to the client by Start, in this order.
const char *const kScreenOrder[6] = {"menu", "custlist", "custedit", "invoice", "status", "help"};

// ---------------------------------------------------------------------------
// Database

Database::Database()
{
    // Ten fixed sample customers. Their codes, orders and visit dates are filled in by the loop
    // below.
    m_customers = {
        MakeCustomer("株式会社山田商事", "ヤマダショウジ", "03-1234-5678", "東京都", 5000000, 0,
                     "毎月末締め、翌月20日払い。\n担当: 営業一課 田村"),
        MakeCustomer("有限会社佐藤製作所", "サトウセイサクショ", "06-2345-6789", "大阪府", 3000000, 1,
                     "納品は午前中を希望。"),
        MakeCustomer("鈴木物産株式会社", "スズキブッサン", "052-345-6789", "愛知県", 8000000, 0, ""),
        MakeCustomer("高橋電機株式会社", "タカハシデンキ", "045-456-7890", "神奈川県", 2000000, 1,
                     "見積は FAX で送付すること。"),
        MakeCustomer("田中工業", "タナカコウギョウ", "092-567-8901", "福岡県", 1500000, 2, ""),
        MakeCustomer("株式会社伊藤食品", "イトウショクヒン", "011-678-9012", "北海道", 2500000, 1,
                     "冷凍便での発送。"),
        MakeCustomer("渡辺運輸株式会社", "ワタナベウンユ", "022-789-0123", "宮城県", 4000000, 0, ""),
        MakeCustomer("中村印刷", "ナカムラインサツ", "075-890-1234", "京都府", 1000000, 2, ""),
        MakeCustomer("小林建設株式会社", "コバヤシケンセツ", "082-901-2345", "広島県", 10000000, 0,
                     "支払条件: 手形 90 日。"),
        MakeCustomer("Green Leaf Trading Co.", "グリーンリーフトレーディング", "03-9876-5432", "東京都",
                     2000000, 1, "Contact: Ms. Clark (English)."),
    };
    static const char *const items[] = {"事務用品一式", "コピー用紙 A4 (50箱)", "プリンタトナー",
                                        "オフィスチェア", "LED 照明器具", "梱包資材"};
    // A fixed seed with a linear congruential step makes the generated orders the same on every
    // start.
    unsigned seed = 7;
    for (auto &c : m_customers) {
        c.code = m_nextCode++;
        // Every third code is marked as accepting mail.
        c.mail = c.code % 3 == 0;
        c.visitYear = 2026;
        c.visitMonth = 12;
        // Visit days are spread by code, e.g. code 3 gets day 7.
        c.visitDay = 1 + c.code * 2;
        // Each customer gets 2 to 4 orders, depending on code % 3.
        int n = 2 + c.code % 3;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            Order o;
            o.number = wxString::Format("J26-%04d", m_nextOrder++);
            // Months run 10, 11, 12 by order index, and days 1..28 come from the seed, so every
            // generated date is valid.
            o.date = wxString::Format("2026-%02d-%02d", 10 + i % 3, 1 + (seed >> 8) % 28);
            o.item = U(items[(seed >> 4) % 6]);
            // Amounts run from 50,000 to 449,000 in steps of 1,000.
            o.amount = 50000 + int64_t((seed >> 10) % 400) * 1000;
            c.orders.push_back(o);
        }
    }
    int64_t total = 0;
    for (const auto &c : m_customers)
        for (const auto &o : c.orders)
            total += o.amount;
    // The monthly target sits a little above what is already booked, so the
    // status screen's progress moves as simulated orders arrive.
    m_target = (total / 1000000 + 2) * 1000000;
}

// Returns a copy made under the lock, so callers can iterate without holding the mutex.
std::vector<Customer> Database::Customers() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_customers;
}

bool Database::Get(int code, Customer &out) const
{
    std::lock_guard<std::mutex> l(m_mutex);
    for (const auto &c : m_customers)
        if (c.code == code) {
            out = c;
            return true;
        }
    return false;
}

// Updates the customer with the same nonzero code. Otherwise it appends the customer under a newly
// issued code with no orders. A nonzero code that is not found is also treated as new.
int Database::Put(Customer c)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (c.code != 0)
        for (auto &old : m_customers)
            if (old.code == c.code) {
                // The editor never changes orders, so the stored ones are carried over instead of
                // the draft's copy.
                c.orders = old.orders; // orders are not edited here
                old = c;
                return c.code;
            }
    c.code = m_nextCode++;
    c.orders.clear();
    m_customers.push_back(c);
    return c.code;
}

// Adds one order per call until booked sales reach m_target. It returns false once the target is
// met or there are no customers.
bool Database::SimulateOrder()
{
    std::lock_guard<std::mutex> l(m_mutex);
    int64_t total = 0;
    for (const auto &c : m_customers)
        for (const auto &o : c.orders)
            total += o.amount;
    if (total >= m_target || m_customers.empty())
        return false;
    ++m_ticks;
    // m_ticks moves round the customers in turn, so successive orders go to successive customers.
    Customer &c = m_customers[size_t(m_ticks) % m_customers.size()];
    Order o;
    o.number = wxString::Format("J26-%04d", m_nextOrder++);
    o.date = DateText(LocalTime(), false);
    o.item = U("追加注文");
    // The precedence is ((m_ticks % 60) * 7919) % 60 * 1000. For tick 1 that is 7919 % 60 = 59,
    // giving 20,000 + 59,000 = 79,000, so amounts stay between 20,000 and 79,000.
    o.amount = 20000 + (m_ticks % 60) * 7919 % 60 * 1000;
    c.orders.push_back(o);
    return true;
}

int64_t Database::SalesTotal() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    int64_t total = 0;
    for (const auto &c : m_customers)
        for (const auto &o : c.orders)
            total += o.amount;
    return total;
}

int Database::OrderCount() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    int n = 0;
    for (const auto &c : m_customers)
        n += int(c.orders.size());
    return n;
}

// ---------------------------------------------------------------------------
// DemoApp

DemoApp::DemoApp(Database &db, const std::string &dataDir, const wxString &user)
    : m_db(db), m_dataDir(dataDir), m_user(user)
{
}

wxString DemoApp::Today() const
{
    return DateText(LocalTime(), true);
}

// First reply of a session: the screen list announcement, then the menu with focus on its customer
// button.
std::vector<Action> DemoApp::Start()
{
    std::vector<Action> out;
    Action announce;
    announce.type = Action::kAnnounce;
    for (const char *s : kScreenOrder)
        announce.screens.push_back(s);
    out.push_back(announce);
    m_shown = "menu";
    m_menuMessage = U("ようこそ。ファンクションキーで業務を選んでください。");
    AddShow(out, "menu", "b_cust");
    return out;
}

// Appends show, data and, when focus is non-empty, focus actions in that order. Render runs here,
// so the data reflects state after the event was handled.
void DemoApp::AddShow(std::vector<Action> &out, const std::string &window, const std::string &focus)
{
    Action show;
    show.type = Action::kControl;
    show.window = window;
    show.command = kShow;
    out.push_back(show);
    Action data;
    data.type = Action::kData;
    data.window = window;
    data.data = Render(window);
    out.push_back(std::move(data));
    if (!focus.empty()) {
        Action f;
        f.type = Action::kFocus;
        f.window = window;
        f.widget = focus;
        out.push_back(f);
    }
}

// Every event disables its screen on the client until the screen is shown
// again, so each answer ends with a show of the screen the user is on.
std::vector<Action> DemoApp::Redisplay(const std::string &window, const std::string &focus)
{
    std::vector<Action> out;
    AddShow(out, window, focus);
    return out;
}

// Switching screens hides the previous one first. Calling it with the current screen only re-sends
// the show.
std::vector<Action> DemoApp::Go(const std::string &screen)
{
    std::vector<Action> out;
    if (m_shown != screen) {
        Action hide;
        hide.type = Action::kControl;
        hide.window = m_shown;
        hide.command = kHide;
        out.push_back(hide);
        if (m_shown == "status") {
            // Stop its timer while it is not on screen.
            Action data;
            data.type = Action::kData;
            data.window = "status";
            // A timer value of 0 stops the status refresh, so timer1 events do not arrive while
            // another screen is up.
            data.data.Set("fixed1.timer1.value", Value::Int(0));
            out.push_back(std::move(data));
        }
        m_shown = screen;
    }
    // Default focus per screen. Screens missing from this table, such as custedit, get no focus
    // action.
    static const std::pair<const char *, const char *> focus[] = {
        {"menu", "b_cust"}, {"custlist", "search"}, {"invoice", "next"},
        {"status", "back"}, {"help", "back"},
    };
    std::string f;
    for (const auto &p : focus)
        if (screen == p.first)
            f = p.second;
    AddShow(out, screen, f);
    return out;
}

// Resets the whole editor draft. Code 0, or a code the Database does not have, opens a blank new
// customer.
std::vector<Action> DemoApp::OpenEditor(int code, const std::string &returnTo)
{
    m_editing = true;
    m_editReturn = returnTo;
    m_page = 0;
    // Forces the next RenderEditor to send page 0, so the notebook opens on its first page.
    m_turnPage = true;
    m_editMessage.clear();
    m_creditBad = false;
    Customer c;
    if (code == 0 || !m_db.Get(code, c)) {
        c = Customer();
        c.pref = U("東京都");
        c.rank = 1;
        struct tm next = LocalTime(7 * 24 * 3600);
        c.visitYear = next.tm_year + 1900;
        c.visitMonth = next.tm_mon + 1;
        c.visitDay = next.tm_mday;
        m_editMessage = U("新規の顧客を登録します。");
    }
    m_edit = c;
    m_editRank = c.rank;
    // Kept as text so that an invalid credit entry can be held apart from m_edit.credit.
    m_creditText = wxString::Format("%lld", (long long)c.credit);
    // The screen the editor was opened from stays disabled under it until
    // the editor closes.
    return Redisplay("custedit", "name");
}

// Hides the editor and shows the screen recorded in m_editReturn. A save message goes to that
// screen's message field.
std::vector<Action> DemoApp::CloseEditor(bool saved)
{
    m_editing = false;
    std::vector<Action> out;
    Action hide;
    hide.type = Action::kControl;
    hide.window = "custedit";
    hide.command = kHide;
    out.push_back(hide);
    if (saved && m_editReturn == "custlist")
        m_listMessage = m_edit.name + U(" を登録しました。");
    else if (saved)
        m_menuMessage = m_edit.name + U(" を登録しました。");
    AddShow(out, m_editReturn, m_editReturn == "custlist" ? "search" : "b_cust");
    return out;
}

// The name is checked before the credit, and each failure sends the notebook back to page 0, where
// both fields live.
bool DemoApp::SaveEditor()
{
    if (m_edit.name.Strip(wxString::both).empty()) {
        m_editMessage = U("顧客名を入力してください。");
        m_page = 0;
        m_turnPage = true;
        return false;
    }
    if (m_creditBad) {
        m_editMessage = U("与信限度額は 0 から 999,999,999 円の数字で入力してください。");
        m_page = 0;
        m_turnPage = true;
        return false;
    }
    // A rank of -1 means no radio button is set, and then the customer's previous rank is kept.
    if (m_editRank >= 0 && m_editRank <= 2)
        m_edit.rank = m_editRank;
    // Put returns the code actually stored, so a new customer's draft picks up its code for
    // CloseEditor's message.
    m_edit.code = m_db.Put(m_edit);
    return true;
}

void DemoApp::Absorb(const std::string &key, const Value &v)
{
    // Non-text values read as an empty string, so a wrongly typed field clears rather than keeps
    // old text.
    auto text = [&]() { return v.IsText() ? v.text : wxString(); };
    if (key == "custlist.fixed1.search.value") {
        m_search = text();
        return;
    }
    if (key == "status.fixed1.auto.value" && v.code == kBool) {
        m_autoRefresh = v.flag;
        return;
    }
    // Editor fields are ignored while no editor is open, so late uploads cannot change a closed
    // draft.
    if (!m_editing || !StartsWith(key, "custedit.fixed1.note1."))
        return;
    const std::string k = key.substr(std::string("custedit.fixed1.note1.").size());
    if (k == "pageno" && v.code == kInt) {
        // The page number is clamped to the three notebook pages 0..2.
        m_page = std::max(0, std::min(2, int(v.number)));
    } else if (k == "page1.name.value") {
        m_edit.name = text();
    } else if (k == "page1.kana.value") {
        m_edit.kana = text();
    } else if (k == "page1.phone.value") {
        m_edit.phone = text();
    } else if (k == "page1.pref.pref_entry.value") {
        m_edit.pref = text();
    } else if (k == "page1.credit.value") {
        int64_t amount = 0;
        // The credit may arrive as a decimal or as text. Either way it is kept raw in m_creditText
        // and parsed here.
        m_creditText = v.code == kDecimal ? v.text : text();
        // Negative amounts are rejected too, and m_edit.credit keeps its last good value while the
        // flag is set.
        m_creditBad = !(ParseAmount(m_creditText, amount) && amount >= 0);
        if (!m_creditBad)
            m_edit.credit = amount;
    } else if (k == "page1.active.value" && v.code == kBool) {
        m_edit.active = v.flag;
    } else if (k == "page1.mail.value" && v.code == kBool) {
        m_edit.mail = v.flag;
    } else if (k == "page2.scroll2.memo.value") {
        m_edit.memo = text();
    } else if (k == "page2.visit.year" && v.code == kInt) {
        m_edit.visitYear = v.number;
    } else if (k == "page2.visit.month" && v.code == kInt) {
        m_edit.visitMonth = v.number;
    } else if (k == "page2.visit.day" && v.code == kInt) {
        m_edit.visitDay = v.number;
    } else {
        for (int i = 0; i < 3; ++i)
            if (k == std::string("page1.") + kRanks[i] + ".value" && v.code == kBool) {
                // Picking another rank first reports the old one as cleared.
                if (v.flag)
                    m_editRank = i;
                else if (m_editRank == i)
                    m_editRank = -1;
            }
    }
}

// Applies one client upload. Keys of the form select[N] are row indexes into the list as last
// rendered (m_rows); all other keys go to Absorb.
void DemoApp::ApplyUpload(const std::string &, const std::vector<UploadItem> &items)
{
    static const std::string selectKey = "custlist.fixed1.scroll1.clist1.select[";
    bool selection = false;
    std::set<int> selected;
    for (const auto &item : items) {
        if (StartsWith(item.key, selectKey)) {
            selection = true;
            // atoi reads the index digits and stops at the closing bracket.
            size_t row = size_t(atoi(item.key.c_str() + selectKey.size()));
            // Indexes beyond the rendered rows are dropped, so a stale upload cannot select a
            // missing customer.
            if (item.value.code == kBool && item.value.flag && row < m_rows.size())
                selected.insert(m_rows[row]);
            continue;
        }
        Absorb(item.key, item.value);
    }
    // The selection is replaced only when the upload carried any select key, so uploads from other
    // screens leave it as it is.
    if (selection)
        m_selected = selected;
}

// Dispatches one widget event by window and widget name. Every branch returns actions that end
// with a show of some screen.
std::vector<Action> DemoApp::HandleEvent(const std::string &window, const std::string &widget,
                                         const std::string &event)
{
    if (window == "menu") {
        if (widget == "b_cust")
            return Go("custlist");
        if (widget == "b_new")
            return OpenEditor(0, "menu");
        if (widget == "b_invoice") {
            m_invoicePage = 1;
            m_invoiceCustomer = 0;
            m_invoiceReturn = "menu";
            return Go("invoice");
        }
        if (widget == "b_status")
            return Go("status");
        if (widget == "b_help") {
            m_helpReturn = "menu";
            return Go("help");
        }
        return Redisplay("menu");
    }
    if (window == "custlist") {
        // A list warning lasts for one reply only: any later list event clears it.
        m_listMessage.clear();
        if (widget == "back") {
            m_menuMessage.clear();
            return Go("menu");
        }
        if (widget == "search" || widget == "find") {
            // A new search drops the selection; RenderList would prune rows that are no longer
            // shown anyway.
            m_selected.clear();
            return Redisplay("custlist", "search");
        }
        if (widget == "clist1" && event == "SELECT")
            return Redisplay("custlist");
        if (widget == "new")
            return OpenEditor(0, "custlist");
        if (widget == "edit" || widget == "invoice") {
            // Edit and invoice need exactly one selected row. RenderList also disables both
            // buttons otherwise, and this guard covers events that still arrive.
            if (m_selected.size() != 1) {
                m_listMessage = U("顧客を 1 件選択してください。");
                return Redisplay("custlist");
            }
            if (widget == "edit")
                return OpenEditor(*m_selected.begin(), "custlist");
            m_invoicePage = 1;
            m_invoiceCustomer = *m_selected.begin();
            m_invoiceReturn = "custlist";
            return Go("invoice");
        }
        return Redisplay("custlist");
    }
    if (window == "custedit") {
        // An editor event after the editor has closed just re-shows whatever screen is current.
        if (!m_editing)
            return Redisplay(m_shown);
        if (widget == "cancel")
            return CloseEditor(false);
        if (widget == "save") {
            if (SaveEditor())
                return CloseEditor(true);
            // Focus goes to credit only when the name is non-empty, because a blank name is
            // reported first. The check uses empty(), while SaveEditor tests the stripped name.
            return Redisplay("custedit", m_creditBad && !m_edit.name.empty() ? "credit" : "name");
        }
        m_editMessage.clear();
        // Return in a field moves on to the next one, as on a terminal.
        static const char *const order[] = {"name", "kana", "phone", "pref_entry", "credit"};
        // credit is the last field in the chain, so Return there falls through to a plain
        // redisplay.
        for (size_t i = 0; i + 1 < sizeof order / sizeof order[0]; ++i)
            if (widget == order[i] && event == "ACTIVATE")
                return Redisplay("custedit", order[i + 1]);
        return Redisplay("custedit");
    }
    if (window == "invoice") {
        if (widget == "back")
            return Go(m_invoiceReturn);
        // Page moves are bounded to 1..kInvoicePages, so the buttons do nothing at the ends.
        if (widget == "prev" && m_invoicePage > 1)
            --m_invoicePage;
        if (widget == "next" && m_invoicePage < kInvoicePages)
            ++m_invoicePage;
        return Redisplay("invoice");
    }
    if (window == "status") {
        if (widget == "back")
            return Go("menu");
        // Each timer tick adds at most one simulated order before the status is redrawn.
        if (widget == "timer1")
            m_db.SimulateOrder();
        return Redisplay("status");
    }
    if (window == "help") {
        if (widget == "back")
            return Go(m_helpReturn);
        return Redisplay("help");
    }
    // An event for a screen this application does not have: show the
    // current one again so the client does not stay disabled.
    return Redisplay(m_shown);
}

// ---------------------------------------------------------------------------
// Rendering

Value DemoApp::Render(const std::string &window)
{
    if (window == "menu")
        return RenderMenu();
    if (window == "custlist")
        return RenderList();
    if (window == "custedit")
        return RenderEditor();
    if (window == "invoice")
        return RenderInvoice();
    if (window == "status")
        return RenderStatus();
    if (window == "help")
        return RenderHelp();
    // An unknown window gets an empty record.
    return Value::Record();
}

Value DemoApp::RenderMenu()
{
    Value r = Value::Record();
    // A label takes a style only together with its text.
    r.Set("fixed1.title.value", Value::Text(U("販売管理システム"), kText21));
    r.Set("fixed1.title.style", Value::Text("title", kText21));
    r.Set("fixed1.user.value", Value::Text(U("利用者: ") + m_user, kText21));
    r.Set("fixed1.today.value", Value::Text(Today(), kText21));
    r.Set("fixed1.frame1.b_cust.label",
          Value::Text(wxString::Format(U("顧客一覧 (F1)  %d 件"), int(m_db.Customers().size())), kText22));
    r.Set("fixed1.message.value", Value::Text(m_menuMessage, kText21));
    r.Set("fixed1.message.style", Value::Text("blue", kText21));
    r.Set("fixed1.quit.style", Value::Text("red", kText22));
    return r;
}

// Case-insensitive substring search over code text, name, kana, prefecture and phone. An empty or
// all-blank search returns every customer.
std::vector<Customer> DemoApp::Filtered() const
{
    std::vector<Customer> all = m_db.Customers();
    wxString needle = m_search.Strip(wxString::both).Lower();
    if (needle.empty())
        return all;
    std::vector<Customer> out;
    for (const auto &c : all) {
        // Newlines between fields mean a needle without a newline cannot match across two adjacent
        // fields.
        wxString hay = CodeText(c.code) + "\n" + c.name + "\n" + c.kana + "\n" + c.pref + "\n" + c.phone;
        if (hay.Lower().Find(needle) != wxNOT_FOUND)
            out.push_back(c);
    }
    return out;
}

Value DemoApp::RenderList()
{
    static const char *const rankNames[] = {"A", "B", "C"};
    std::vector<Customer> rows = Filtered();
    // m_rows is rebuilt here in display order; ApplyUpload relies on it to turn row indexes into
    // codes.
    m_rows.clear();
    Value items = Value::Array();
    Value select = Value::Array();
    for (const auto &c : rows) {
        m_rows.push_back(c.code);
        Value row = Value::Record();
        row.Field("code") = Value::Text(CodeText(c.code), kText21);
        row.Field("name") = Value::Text(c.name + (c.active ? "" : U(" (取引停止)")));
        row.Field("pref") = Value::Text(c.pref);
        // Rank is shown as a letter; % 3 keeps the index inside rankNames.
        row.Field("contact") = Value::Text(c.phone + "  " + rankNames[c.rank % 3]);
        row.Field("credit") = Value::Text(Yen(c.credit), kText22);
        items.items.push_back(std::move(row));
        // The select array runs parallel to the item rows.
        select.items.push_back(Value::Bool(m_selected.count(c.code) > 0));
    }
    // Selections of rows that the search no longer shows are dropped.
    std::set<int> still;
    for (int code : m_rows)
        if (m_selected.count(code))
            still.insert(code);
    m_selected = still;

    Value r = Value::Record();
    r.Set("fixed1.search.value", Value::Text(m_search, kText22));
    r.Set("fixed1.scroll1.clist1.count", Value::Int(int32_t(rows.size())));
    r.Set("fixed1.scroll1.clist1.item", std::move(items));
    r.Set("fixed1.scroll1.clist1.select", std::move(select));
    r.Set("fixed1.count.value", Value::Text(wxString::Format(U("%d 件"), int(rows.size())), kText21));
    wxString sel;
    if (m_selected.size() == 1) {
        Customer c;
        if (m_db.Get(*m_selected.begin(), c))
            sel = U("選択中: ") + CodeText(c.code) + " " + c.name;
    } else if (m_selected.size() > 1) {
        sel = wxString::Format(U("選択中: %d 件"), int(m_selected.size()));
    }
    bool warn = !m_listMessage.empty();
    r.Set("fixed1.selected.value", Value::Text(warn ? m_listMessage : sel, kText21));
    r.Set("fixed1.selected.style", Value::Text(warn ? "red" : "normal", kText21));
    // Edit and invoice get state 0 only with exactly one selection, and 4 otherwise.
    int state = m_selected.size() == 1 ? 0 : 4;
    r.Set("fixed1.edit.state", Value::Int(state));
    r.Set("fixed1.invoice.state", Value::Int(state));
    return r;
}

Value DemoApp::RenderEditor()
{
    // The editor renders the session draft, not the stored customer, so unsaved input survives
    // redisplays.
    const Customer &c = m_edit;
    Value r = Value::Record();
    r.Set("fixed1.code.value", Value::Text(c.code ? CodeText(c.code) : U("(新規)"), kText22));
    // The page goes out only when the server turns it: the client gives the
    // notebook the focus whenever it receives one.
    if (m_turnPage)
        r.Set("fixed1.note1.pageno", Value::Int(m_page));
    // Cleared after each render, so later redisplays leave the client's current page alone.
    m_turnPage = false;
    // A new customer has no orders yet: its order tab cannot be chosen.
    r.Set("fixed1.note1.tab3.state", Value::Int(c.code ? 0 : 4));
    r.Set("fixed1.note1.page1.name.value", Value::Text(c.name, kText22));
    r.Set("fixed1.note1.page1.kana.value", Value::Text(c.kana, kText22));
    r.Set("fixed1.note1.page1.phone.value", Value::Text(c.phone, kText22));
    Value prefs = Value::Array();
    for (const char *p : kPrefectures)
        prefs.items.push_back(Value::Text(U(p)));
    r.Set("fixed1.note1.page1.pref.count", Value::Int(int32_t(prefs.items.size())));
    r.Set("fixed1.note1.page1.pref.item", std::move(prefs));
    r.Set("fixed1.note1.page1.pref.pref_entry.value", Value::Text(c.pref, kText22));
    // An invalid credit entry goes back as zero rather than as the rejected text.
    if (m_creditBad)
        r.Set("fixed1.note1.page1.credit.value", Value::Decimal(9, 0, "000000000"));
    else
        r.Set("fixed1.note1.page1.credit.value",
              Value::Decimal(9, 0, wxString::Format("%09lld", (long long)c.credit)));
    for (int i = 0; i < 3; ++i)
        r.Set(std::string("fixed1.note1.page1.") + kRanks[i] + ".value", Value::Bool(m_editRank == i));
    r.Set("fixed1.note1.page1.active.value", Value::Bool(c.active));
    r.Set("fixed1.note1.page1.mail.value", Value::Bool(c.mail));
    r.Set("fixed1.note1.page1.mail.label", Value::Text(U("DM 送付可 (") + c.pref + ")", kText21));
    r.Set("fixed1.note1.page2.scroll2.memo.value", Value::Text(c.memo, kText24));
    r.Set("fixed1.note1.page2.visit.year", Value::Int(c.visitYear));
    r.Set("fixed1.note1.page2.visit.month", Value::Int(c.visitMonth));
    r.Set("fixed1.note1.page2.visit.day", Value::Int(c.visitDay));
    r.Set("fixed1.note1.page2.visitdate.value",
          Value::Text(wxString::Format(U("次回訪問予定日: %04d年%02d月%02d日"), c.visitYear, c.visitMonth,
                                       c.visitDay),
                      kText21));
    Value orders = Value::Array();
    Value none = Value::Array();
    int64_t total = 0;
    for (const auto &o : c.orders) {
        Value row = Value::Record();
        row.Field("number") = Value::Text(o.number, kText21);
        row.Field("date") = Value::Text(o.date, kText21);
        row.Field("item") = Value::Text(o.item);
        row.Field("amount") = Value::Text(Yen(o.amount), kText22);
        orders.items.push_back(std::move(row));
        // Order rows are listed for reading only, and every select flag is false.
        none.items.push_back(Value::Bool(false));
        total += o.amount;
    }
    r.Set("fixed1.note1.page3.orders.count", Value::Int(int32_t(c.orders.size())));
    r.Set("fixed1.note1.page3.orders.item", std::move(orders));
    r.Set("fixed1.note1.page3.orders.select", std::move(none));
    // Amounts including 10% tax, with sen as the fraction.
    int64_t taxed = total * 11;
    r.Set("fixed1.note1.page3.total.value",
          Value::Decimal(12, 2, wxString::Format("%010lld.%02lld", (long long)(taxed / 10),
                                                 (long long)(taxed % 10 * 10))));
    r.Set("fixed1.message.value", Value::Text(m_editMessage, kText21));
    // Blue only for the new-customer notice set by OpenEditor; validation messages show in red.
    r.Set("fixed1.message.style", Value::Text(m_editMessage.StartsWith(U("新規")) ? "blue" : "red", kText21));
    return r;
}

std::string DemoApp::InvoicePage(int page) const
{
    std::string bytes;
    // Page files are looked up as <dataDir>/invoice/page-<n>.png. The result of ReadWholeFile is
    // not checked, and whatever it left in bytes is sent.
    ReadWholeFile(m_dataDir + "/invoice/page-" + std::to_string(page) + ".png", bytes);
    return bytes;
}

Value DemoApp::RenderInvoice()
{
    Value r = Value::Record();
    Customer c;
    wxString heading = U("請求書 No. 2026-0123（見本）");
    // The addressee appears only when the preview was opened from the list with a customer that
    // still exists.
    if (m_invoiceCustomer && m_db.Get(m_invoiceCustomer, c))
        heading += U("  宛先: ") + c.name;
    r.Set("fixed1.heading.value", Value::Text(heading, kText21));
    r.Set("fixed1.page.value", Value::Text(wxString::Format(U("%d / %d ページ"), m_invoicePage, kInvoicePages), kText21));
    r.Set("fixed1.prev.state", Value::Int(m_invoicePage > 1 ? 0 : 4));
    r.Set("fixed1.next.state", Value::Int(m_invoicePage < kInvoicePages ? 0 : 4));
    r.Set("fixed1.scroll1.view1.preview.objectdata",
          Value::Binary(InvoicePage(m_invoicePage), kPageCodes[(m_invoicePage - 1) % kInvoicePages]));
    return r;
}

Value DemoApp::RenderStatus()
{
    int64_t total = m_db.SalesTotal();
    int64_t target = m_db.Target();
    // Capped at 100 and guarded against a zero target. E.g. 7,500,000 of 14,000,000 gives 53.
    int percent = target > 0 ? int(std::min<int64_t>(100, total * 100 / target)) : 0;
    Value r = Value::Record();
    r.Set("fixed1.frame1.clock.value", Value::Text(DateText(LocalTime(), true, true), kText21));
    r.Set("fixed1.frame1.clients.value",
          Value::Text(wxString::Format(U("接続中の端末: %d"), m_db.Clients()), kText21));
    r.Set("fixed1.frame1.orders.value",
          Value::Text(wxString::Format(U("受注件数: %d 件"), m_db.OrderCount()), kText21));
    r.Set("fixed1.progress.value", Value::Int(percent));
    r.Set("fixed1.percent.value",
          Value::Text(wxString::Format(U("月間目標 %s 円に対して %d%%"), Yen(target), percent), kText21));
    r.Set("fixed1.percent.style", Value::Text(percent >= 100 ? "green" : "normal", kText21));
    // The raw total goes out as an 11-digit decimal with no fraction, next to the grouped text
    // above.
    r.Set("fixed1.total.value", Value::Decimal(11, 0, wxString::Format("%011lld", (long long)total)));
    r.Set("fixed1.auto.value", Value::Bool(m_autoRefresh));
    r.Set("fixed1.auto.label", Value::Text(m_autoRefresh ? U("自動更新: 入") : U("自動更新: 切"), kText22));
    // Re-sending the timer on every render keeps it running or stopped to match the auto-refresh
    // flag.
    r.Set("fixed1.timer1.value", Value::Int(m_autoRefresh ? kRefreshSeconds : 0));
    return r;
}

Value DemoApp::RenderHelp()
{
    Value r = Value::Record();
    // The help screen carries only this hint; its other content is not set from here.
    r.Set("fixed1.hint.value", Value::Text(U("リンクをクリックすると各画面の説明を表示します。"), kText21));
    return r;
}

} // namespace ZVDemo
