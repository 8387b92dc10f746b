#pragma once
#include <wx/string.h>

// The remembered login password, kept in the desktop's Secret Service
// keyring (service "zorvane-wx", account: the user name), never in a file.
//
// A keyring that cannot be reached behaves like an empty one: nothing is
// stored, nothing is found, nothing is reported. Without a session bus the
// calls return at once; with one, a call gives up after two seconds instead
// of waiting for the bus's own time-out, and the keyring is left alone for
// the rest of the run.
// ZORVANE_WX_KEYRING_SERVICE, when set, replaces the service name (tests
// that share one keyring keep out of each other's way with it).
namespace PasswordStore {

// True when a session bus is known, so the keyring is worth asking; false
// from the moment a keyring call had to be given up.
bool IsReachable();

// Replaces every item of this client with one for account.
bool Store(const wxString &account, const wxString &password);

// The secret stored for account; false when there is none.
bool Lookup(const wxString &account, wxString &password);

// Removes every item of this client.
bool RemoveAll();

} // namespace PasswordStore
