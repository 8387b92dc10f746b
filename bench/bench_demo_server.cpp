// The demo server: encoding a large window data packet, and one user action
// (event + upload -> show + data + focus) over a real loopback socket.
#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "demo/raw_client.h"
#include "demo_wire.h"

namespace {

// A column list of n rows of five texts, as the customer list sends it.
ZVDemo::Value ListData(int n)
{
    // Items and select are parallel arrays: entry i of select belongs to row i of items, and the
    // count field carries n.
    ZVDemo::Value items = ZVDemo::Value::Array();
    ZVDemo::Value select = ZVDemo::Value::Array();
    for (int i = 0; i < n; ++i) {
        ZVDemo::Value row = ZVDemo::Value::Record();
        row.Field("code") = ZVDemo::Value::Text(wxString::Format("C%04d", i));
        row.Field("name") = ZVDemo::Value::Text(DemoTest::U("株式会社山田商事"));
        row.Field("pref") = ZVDemo::Value::Text(DemoTest::U("東京都"));
        row.Field("contact") = ZVDemo::Value::Text("03-1234-5678  A");
        row.Field("credit") = ZVDemo::Value::Text("5,000,000");
        items.items.push_back(row);
        // Every seventh row is marked selected; for n = 10 that is rows 0 and 7.
        select.items.push_back(ZVDemo::Value::Bool(i % 7 == 0));
    }
    ZVDemo::Value r = ZVDemo::Value::Record();
    r.Set("fixed1.scroll1.clist1.count", ZVDemo::Value::Int(n));
    r.Set("fixed1.scroll1.clist1.item", items);
    r.Set("fixed1.scroll1.clist1.select", select);
    return r;
}

// The list data is built once, outside the timed loop, so each iteration measures only a fresh
// Writer encoding the leading byte and the value.
void BM_EncodeListData(benchmark::State &state)
{
    // Keeps the toolkit initialized for the whole function, covering the wxString work in ListData
    // and in the codec.
    wxInitializer init;
    ZVDemo::Value data = ListData(int(state.range(0)));
    ZVDemo::Codec euc;
    size_t bytes = 0;
    for (auto _ : state) {
        ZVDemo::Writer w(euc);
        w.Byte(0x06).Put(data);
        bytes = w.Bytes().size();
        benchmark::DoNotOptimize(bytes);
    }
    // Bytes holds the size from the last iteration. Every iteration encodes the same data, so that
    // size times the iteration count gives the throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["packet_bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeListData)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_EventRoundTrip(benchmark::State &state)
{
    wxInitializer init;
    DemoTest::ServerFixture f;
    DemoTest::RawClient c(f.Port());
    // The client is constructed before this check. A server that did not start or a failed login
    // skips the benchmark rather than timing a dead connection.
    if (!f.started || !DemoTest::LoginAndSettle(c)) {
        state.SkipWithError("no demo server");
        return;
    }
    // Open the customer list, then search again and again.
    c.Send(DemoTest::Event("menu", "b_cust", "CLICKED") +
           DemoTest::Bytes().Byte(0x08).Str("menu").Byte(0x81).Byte(0x81).b);
    // Reads the four replies to the menu click before timing starts, so they cannot be taken for
    // replies to the first timed search.
    DemoTest::ReadPackets(c, 4);
    const std::string action = DemoTest::Event("custlist", "search", "ACTIVATE") +
                               DemoTest::Bytes()
                                   .Byte(0x08)
                                   .Str("custlist")
                                   .Byte(0x06)
                                   .Str("custlist.fixed1.search.value")
                                   .Byte(0x23)
                                   .Str(DemoTest::U("株式"))
                                   .Byte(0x81)
                                   .Byte(0x81)
                                   .b;
    for (auto _ : state) {
        c.Send(action);
        // One timed iteration is one search: the event and its upload go out in one send, then the
        // loop waits for three reply packets.
        DemoTest::Reply r = DemoTest::ReadPackets(c, 3);
        // An incomplete reply ends the loop, because further sends would read replies out of step.
        if (!r.ok) {
            state.SkipWithError("reply incomplete");
            break;
        }
    }
}
BENCHMARK(BM_EventRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
