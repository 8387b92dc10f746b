#pragma once
// Adds the demo's entry to a client host list (hosts.xml), or replaces the
// entry of the same configuration name, leaving every other entry as it is.
#include <string>

namespace ZVDemo {

struct HostEntry {
    std::string configname = "demo";
    std::string hostname = "127.0.0.1";
    int port = 8000;
    std::string application = "demo";
    std::string serverencoding = "EUC-JP";
};

enum class HostListChange { kAdded, kReplaced, kUnchanged, kFailed };

// A missing file is created. A file that exists but cannot be parsed is
// left alone (kFailed with error set), so a user's hand-edited list is never
// lost. The new file replaces the old one by rename.
HostListChange UpdateHostList(const std::string &path, const HostEntry &entry, std::string &error);

} // namespace ZVDemo
