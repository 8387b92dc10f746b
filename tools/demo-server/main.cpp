// zorvane-demo-server: the demo application server for the zorvane/wx client.
#include <cerrno>
#include <climits>
#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <wx/init.h>

#include "demo_hosts.h"
#include "demo_server.h"

namespace {

// Help text printed by --help and appended after the error for an unknown option.
const char *const kUsage =
    "Usage: zorvane-demo-server [options]\n"
    "\n"
    "The demo application server (customers and orders) for the zorvane/wx\n"
    "client. Listens on 127.0.0.1 only.\n"
    "\n"
    "  --port N            TCP port (default 8000; 0 picks a free one)\n"
    "  --data-dir DIR      screens/, invoice/, help/ and accounts.conf\n"
    "                      (default: <prefix>/share/zorvane-wx/demo next to this program)\n"
    "  --accounts FILE     account file, one \"user password application\" per line\n"
    "                      (default: accounts.conf in the data directory, which\n"
    "                      ships the demo account: user demo, password demo,\n"
    "                      application demo)\n"
    "  --account U:P:A     accept this account (repeatable); when given without\n"
    "                      --accounts, the default account file is not read\n"
    "  --log               print one line per packet received and sent\n"
    "  --read-timeout S    seconds a client may take to finish a packet or answer (10)\n"
    "  --idle-timeout S    seconds a logged-in client may stay silent (3600)\n"
    "  --max-clients N     clients served at once (32)\n"
    "  --write-host FILE   add (or update) the host entry for this server in the\n"
    "                      client host list FILE (hosts.xml) and exit; other\n"
    "                      entries are kept\n"
    "  --config-name NAME  configuration name of that entry (default \"demo\")\n"
    "  --help, --version\n";

// The directory of the running executable, found through the /proc/self/exe link; "." when the
// link cannot be read or holds no slash.
std::string ProgramDir()
{
    char buf[PATH_MAX];
    // One byte is kept free because readlink does not write a terminating NUL, which is added just
    // below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    std::string p(buf);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

// Parses a whole decimal string into out only if it lies within [min, max]; out is left untouched
// on failure.
bool ParseInt(const char *text, int min, int max, int &out)
{
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    // Fails on overflow (errno), trailing characters ("12x"), no digits at all ("" or "x"), or a
    // value outside the range.
    if (errno || !end || *end || end == text || v < min || v > max)
        return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    ZVDemo::ServerOptions options;
    // The default data directory is share/zorvane-wx/demo under the parent of the program's
    // directory; --data-dir replaces it.
    std::string dataDir = ProgramDir() + "/../share/zorvane-wx/demo";
    std::string accountFile;
    bool log = false;
    std::string hostFile;
    ZVDemo::HostEntry hostEntry;
    ZVDemo::AccountList extra;
    std::string error;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the current option, advancing i so the loop skips it; a missing
        // value ends the program with status 2.
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                fprintf(stderr, "zorvane-demo-server: %s needs a value\n", name);
                exit(2);
            }
            return argv[++i];
        };
        // Like value, but the argument must be an integer in [min, max], otherwise the program
        // exits with status 2.
        auto number = [&](const char *name, int min, int max) {
            int v = 0;
            const char *t = value(name);
            if (!ParseInt(t, min, max, v)) {
                fprintf(stderr, "zorvane-demo-server: %s: not a number from %d to %d: %s\n", name, min, max, t);
                exit(2);
            }
            return v;
        };
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            puts("zorvane-demo-server 0.5.0");
            return 0;
        } else if (a == "--port") {
            options.port = number("--port", 0, 65535);
        } else if (a == "--data-dir") {
            dataDir = value("--data-dir");
        } else if (a == "--accounts") {
            accountFile = value("--accounts");
        } else if (a == "--account") {
            if (!extra.AddFromText(value("--account"), error)) {
                fprintf(stderr, "zorvane-demo-server: %s\n", error.c_str());
                return 2;
            }
        } else if (a == "--write-host") {
            hostFile = value("--write-host");
        } else if (a == "--config-name") {
            hostEntry.configname = value("--config-name");
        } else if (a == "--log") {
            log = true;
        } else if (a == "--read-timeout") {
            // Options are given in seconds and stored in milliseconds: --read-timeout 10 gives
            // 10000. The largest idle value, 604800 seconds, gives 604800000, which still fits in
            // an int.
            options.readTimeoutMs = number("--read-timeout", 1, 3600) * 1000;
        } else if (a == "--idle-timeout") {
            options.idleTimeoutMs = number("--idle-timeout", 1, 86400 * 7) * 1000;
        } else if (a == "--max-clients") {
            options.maxClients = number("--max-clients", 1, 1000);
        } else {
            fprintf(stderr, "zorvane-demo-server: unknown option %s\n\n%s", a.c_str(), kUsage);
            return 2;
        }
    }

    wxInitializer init;
    if (!init.IsOk()) {
        fprintf(stderr, "zorvane-demo-server: cannot initialise wxWidgets\n");
        return 1;
    }

    // With --write-host the program only updates the host list and exits without starting the
    // server. The entry's port is whatever --port set by this point.
    if (!hostFile.empty()) {
        hostEntry.port = options.port;
        switch (ZVDemo::UpdateHostList(hostFile, hostEntry, error)) {
        case ZVDemo::HostListChange::kAdded:
            printf("added the host entry \"%s\" to %s\n", hostEntry.configname.c_str(), hostFile.c_str());
            return 0;
        case ZVDemo::HostListChange::kReplaced:
            printf("updated the host entry \"%s\" in %s\n", hostEntry.configname.c_str(), hostFile.c_str());
            return 0;
        case ZVDemo::HostListChange::kUnchanged:
            printf("the host entry \"%s\" in %s is up to date\n", hostEntry.configname.c_str(), hostFile.c_str());
            return 0;
        case ZVDemo::HostListChange::kFailed:
            fprintf(stderr, "zorvane-demo-server: %s\n", error.c_str());
            return 1;
        }
    }

    char resolved[PATH_MAX];
    // When the directory cannot be resolved, the path is kept as given.
    options.dataDir = realpath(dataDir.c_str(), resolved) ? std::string(resolved) : dataDir;
    // The default account file is read only when neither --accounts nor any --account was given.
    // With only --account, just those accounts are accepted.
    if (accountFile.empty() && extra.Empty())
        accountFile = options.dataDir + "/accounts.conf";
    if (!accountFile.empty() && !options.accounts.LoadFile(accountFile, error)) {
        fprintf(stderr, "zorvane-demo-server: %s\n", error.c_str());
        return 1;
    }
    // Command-line accounts are added after those from the file.
    for (const auto &acc : extra.All())
        options.accounts.Add(acc);

    // Line buffering makes each log line appear at once even when stdout is a pipe or file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    options.logSink = [log](const std::string &line) {
        // Without --log only connections and problems are reported.
        if (log || line.find(" -- ") != std::string::npos || line.compare(0, 10, "listening ") == 0)
            printf("%s\n", line.c_str());
    };

    // The client threads must not take the stop signals: block them before
    // any thread starts and wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask, so it must be set before server.Start creates any. SIGINT and
    // SIGTERM then stay pending until the sigwait below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ZVDemo::DemoServer server;
    if (!server.Start(options, error)) {
        fprintf(stderr, "zorvane-demo-server: %s\n", error.c_str());
        return 1;
    }
    int sig = 0;
    // Blocks the main thread until SIGINT or SIGTERM arrives; sig reports which one.
    sigwait(&stopSignals, &sig);
    printf("stopping (%s)\n", sig == SIGINT ? "interrupt" : "terminate");
    // Shuts the server down before main returns and the wxInitializer is destroyed.
    server.Stop();
    return 0;
}
