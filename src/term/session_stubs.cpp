// Temporary stand-ins so the wire code links before the screen cache and the
// value decoding are in; the real definitions replace these. Both handlers
// fail, which ends the dispatch run without reading any further.
#include "term/session.h"

namespace ZVTerm {

__attribute__((weak)) bool Session::RecvScreenList()
{
    return false;
}

__attribute__((weak)) bool Session::RecvWindowData()
{
    return false;
}

__attribute__((weak)) wxString CacheDir(const wxString &, int, const wxString &, bool)
{
    return wxString();
}

} // namespace ZVTerm
