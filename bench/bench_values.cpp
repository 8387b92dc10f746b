// Value exchange throughput over a real socket on 127.0.0.1:
//   BM_ReadWindowDataBytes  the bytes of a big window data packet, read whole
//                           (the floor: what the socket alone costs)
//   BM_DecodeWindowData     the same packet decoded into a value table and
//                           delivered (10,000 rows x 10 columns)
//   BM_EncodeUpload         1,000 staged values sent as one data upload
// Compare bytes_per_second of the first two for the decode/read ratio.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include "support/scripted_peer.h"
#include "support/temphome.h"
#include "term/fixeddata.h"
#include "term/session.h"

namespace {

const int kRows = 10000;
const int kColumns = 10;
const int kStaged = 1000;

// The value of a window data packet (after the class byte): a record with
// a title and a column list's rows, each row a record of ten fields.
std::string BigWindowData()
{
    ZVTest::Wire w;
    w.Byte(0x82).Int(2);
    w.Str("title").Byte(0x23).Str("Customer list");
    w.Str("clist1").Byte(0x82).Int(1).Str("item").Byte(0x81).Int(kRows);
    for (int r = 0; r < kRows; ++r) {
        w.Byte(0x82).Int(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            w.Str(wxString::Format("column%d", c));
            if (c == 0)
                w.Byte(0x11).Int(r);
            else if (c == 9)
                w.Byte(0x14).Int(9).Int(2).Str(wxString::Format("%06d.%02d", r, c));
            else
                w.Byte(0x23).Str(wxString::Format("row %d text %d", r, c));
        }
    }
    return w;
}

// A bare server on 127.0.0.1: accepts the login, sends "show w", then after
// the client's go byte either writes the same bytes over and over or reads
// and discards everything, until the client closes.
class BenchServer {
public:
    enum Mode { Feed, Drain };

    BenchServer(Mode mode, std::string feed) : m_mode(mode), m_feed(std::move(feed))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
            listen(m_listen, 1) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            abort();
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~BenchServer()
    {
        m_thread.join();
        close(m_listen);
    }
    int Port() const { return m_port; }

private:
    static bool ReadExact(int fd, size_t n)
    {
        char buf[4096];
        while (n > 0) {
            ssize_t r = recv(fd, buf, n < sizeof buf ? n : sizeof buf, 0);
            if (r <= 0)
                return false;
            n -= size_t(r);
        }
        return true;
    }
    static bool WriteAll(int fd, const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t r = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            done += size_t(r);
        }
        return true;
    }
    void Run()
    {
        int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        const std::string show = ZVTest::Wire().Byte(0x08).Str("w").Int(1);
        if (ReadExact(fd, ZVTest::LoginRequest("u", "p", "app").size()) &&
            WriteAll(fd, std::string(1, '\x80')) && WriteAll(fd, show) && ReadExact(fd, 1)) {
            if (m_mode == Feed) {
                while (WriteAll(fd, m_feed)) {
                }
            } else {
                char buf[65536];
                while (recv(fd, buf, sizeof buf, 0) > 0) {
                }
            }
        }
        close(fd);
    }

    Mode m_mode;
    std::string m_feed;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

class CountingOwner : public ZVTerm::SessionOwner {
public:
    bool LoadScreen(const wxString &, const wxString &) override { return true; }
    bool ShowWindow(const wxString &, bool) override { return true; }
    void DeliverData(const wxString &, ZVTerm::ValueTable &values) override
    {
        rows += values["w.clist1.item"].GetValue().GetCount();
    }
    void SetFocusTo(const wxString &, const wxString &) override {}
    wxEvtHandler *GetNotifyTarget() override { return nullptr; }
    size_t rows = 0;
};

// A session logged in to server, its data window "w", server started.
bool Start(ZVTerm::Session &session, BenchServer &server, CountingOwner &owner)
{
    session.SetOwner(&owner);
    if (!session.Login("127.0.0.1", server.Port(), "app", "u", "p"))
        return false;
    // The login reply may have brought "show w" along into the receive buffer.
    pollfd p{session.GetDescriptor(), POLLIN, 0};
    if ((session.GetBufferedBytes() == 0 && poll(&p, 1, 5000) != 1) || !session.ProcessPackets())
        return false;
    return session.GetCurrentDataWindow() == "w" && session.SendByte(0x01);
}

// Bytes and values per second for one big packet handled per iteration,
// so the plain read and the decode are reported alike.
void ReportPacketRate(benchmark::State &state, size_t packetBytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(packetBytes));
    state.counters["values/s"] = benchmark::Counter(
        double(state.iterations()) * kRows * kColumns, benchmark::Counter::kIsRate);
}

void BM_ReadWindowDataBytes(benchmark::State &state)
{
    TempHome home;
    const std::string packet = BigWindowData();
    BenchServer server(BenchServer::Feed, packet);
    CountingOwner owner;
    ZVTerm::Session session;
    if (!Start(session, server, owner)) {
        state.SkipWithError("no session");
        return;
    }
    std::string buffer(packet.size(), '\0');
    for (auto _ : state) {
        if (session.Recv(&buffer[0], int(buffer.size())) != int(buffer.size())) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    ReportPacketRate(state, packet.size());
    session.Disconnect();
}
BENCHMARK(BM_ReadWindowDataBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeWindowData(benchmark::State &state)
{
    TempHome home;
    const std::string packet = BigWindowData();
    BenchServer server(BenchServer::Feed, packet);
    CountingOwner owner;
    ZVTerm::Session session;
    if (!Start(session, server, owner)) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state) {
        if (!session.RecvWindowData()) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    if (owner.rows != size_t(state.iterations()) * kRows)
        state.SkipWithError("rows lost");
    ReportPacketRate(state, packet.size());
    state.counters["packet_bytes"] = double(packet.size());
    session.Disconnect();
}
BENCHMARK(BM_DecodeWindowData)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_EncodeUpload(benchmark::State &state)
{
    TempHome home;
    BenchServer server(BenchServer::Drain, std::string());
    CountingOwner owner;
    ZVTerm::Session session;
    if (!Start(session, server, owner)) {
        state.SkipWithError("no session");
        return;
    }
    // What a busy screen stages: mostly texts, some numbers, flags, decimals.
    std::vector<std::pair<wxString, ZVTerm::ControlData>> staged;
    for (int i = 0; i < kStaged; ++i) {
        ZVTerm::ControlData data;
        switch (i % 4) {
        case 0:
        case 1:
            data.SetValue(wxString::Format("entry text %d", i));
            break;
        case 2:
            data.SetValue(wxVariant(long(i)));
            break;
        default:
            data.SetValue(i % 8 == 3 ? wxVariant(true)
                                     : wxVariant(new ZVTerm::FixedData(9, 2, "1234.5")));
        }
        staged.emplace_back(wxString::Format("w.fixed1.entry%04d.value", i), data);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto &s : staged)
            session.StageValue(s.first, s.second);
        if (!session.SendWindowData("w")) {
            state.SkipWithError("send failed");
            break;
        }
    }
    // The upload's size: class, window, items, end.
    bytes = 1 + 4 + 1 + 2;
    for (const auto &s : staged) {
        bytes += 1 + 4 + s.first.length() + 1;
        const wxString type = s.second.GetValue().GetType();
        bytes += type == "string" ? 4 + s.second.GetValue().GetString().length()
                 : type == "long" ? 4
                 : type == "bool" ? 1
                                  : 4 + 4 + 4 + 10;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["values/s"] =
        benchmark::Counter(double(state.iterations()) * kStaged, benchmark::Counter::kIsRate);
    session.Disconnect();
}
BENCHMARK(BM_EncodeUpload)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    // As in a normal run: debug traces are not printed (--verbose turns them on).
    wxLog::SetLogLevel(wxLOG_Info);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
