// Settings files, the stored password and the screen cache's re-encoding:
//   BM_PasswordLookupWithoutBus  what a remembered login costs when there is
//                                no session bus (must stay far below a second)
//   BM_LoadGlobals               globals.xml read (no bus, so no keyring call)
//   BM_SaveGlobals               globals.xml written through a temporary file
//   BM_ReadHostList/N            hosts.xml with N records read
//   BM_WriteHostList/N           hosts.xml with N records written
//   BM_ConvertFile               a 64 KiB EUC-JP definition re-encoded as UTF-8
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include "settings/configuration.h"
#include "settings/hostconfig.h"
#include "settings/passwordstore.h"
#include "support/scripted_peer.h"
#include "support/temphome.h"
#include "term/screencache.h"

namespace {

void NoBus()
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
}

void BM_PasswordLookupWithoutBus(benchmark::State &state)
{
    NoBus();
    wxString password;
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordStore::Lookup("user", password));
}
BENCHMARK(BM_PasswordLookupWithoutBus);

void BM_LoadGlobals(benchmark::State &state)
{
    NoBus();
    TempHome home;
    {
        Configuration c;
        c.SetRememberLoginInfo(true);
        c.SetUserName("user");
        c.SaveGlobals();
    }
    for (auto _ : state) {
        Configuration c;
        benchmark::DoNotOptimize(c.LoadGlobals());
    }
}
BENCHMARK(BM_LoadGlobals);

void BM_SaveGlobals(benchmark::State &state)
{
    NoBus();
    TempHome home;
    Configuration c;
    for (auto _ : state)
        c.SaveGlobals();
}
BENCHMARK(BM_SaveGlobals);

HostList MakeHosts(int n)
{
    HostList list(n);
    for (int i = 0; i < n; ++i) {
        list[i].SetConfigName(wxString::Format("server %d & co", i));
        list[i].SetHostName(wxString::Format("srv%d.example.com", i));
        list[i].SetPort(8000 + i);
        list[i].SetApplication("app");
    }
    return list;
}

void BM_ReadHostList(benchmark::State &state)
{
    TempHome home;
    WriteHostList(MakeHosts(static_cast<int>(state.range(0))));
    HostList list;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadHostList(list, HostListMode::CarryOver));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadHostList)->Arg(10)->Arg(1000);

void BM_WriteHostList(benchmark::State &state)
{
    TempHome home;
    HostList list = MakeHosts(static_cast<int>(state.range(0)));
    for (auto _ : state)
        WriteHostList(list);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteHostList)->Arg(10)->Arg(1000);

void BM_ConvertFile(benchmark::State &state)
{
    TempHome home;
    wxString line = wxString::FromUTF8("<label>\xe7\x94\xbb\xe9\x9d\xa2\xe4\xb8\x80 abc</label>\n");
    std::string euc;
    while (euc.size() < 64 * 1024)
        euc += ZVTest::Encode(line, "EUC-JP");
    std::string src = home.Path() + "/src", dst = home.Path() + "/dst";
    WriteFileBytes(src, euc);
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertFile(src, "EUC-JP", dst, "UTF-8"));
    state.SetBytesProcessed(state.iterations() * euc.size());
}
BENCHMARK(BM_ConvertFile);

} // namespace

int main(int argc, char **argv)
{
    wxInitializer init;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
