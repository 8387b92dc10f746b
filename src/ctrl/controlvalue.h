#pragma once
#include <wx/string.h>

#include "ctrl/ctrlbase.h"
#include "term/controldata.h"

namespace ZVCtrl {

// A received value as text (empty for an unset entry).
inline wxString ValueText(const ZVTerm::ControlData &data)
{
    if (!data.IsSet() || data.GetValue().IsNull())
        return wxString();
    wxVariant v = data.GetValue();
    if (v.GetType() == "string")
        return v.GetString();
    return v.MakeString();
}

// A received value as an integer: numbers as they are, text like atol,
// anything else 0.
inline long ValueLong(const ZVTerm::ControlData &data)
{
    const wxVariant &v = data.GetValue();
    if (v.GetType() == "long")
        return v.GetLong();
    if (v.GetType() == "bool")
        return v.GetBool() ? 1 : 0;
    if (v.GetType() == "string")
        return CtrlBase::ToLong(v.GetString());
    return 0;
}

// A received value as a boolean: booleans as they are, numbers not zero,
// text "true"/"TRUE"/... or a non-zero number.
inline bool ValueBool(const ZVTerm::ControlData &data)
{
    const wxVariant &v = data.GetValue();
    if (v.GetType() == "bool")
        return v.GetBool();
    if (v.GetType() == "long")
        return v.GetLong() != 0;
    if (v.GetType() == "string") {
        const wxString s = v.GetString();
        return s.IsSameAs("true", false) || CtrlBase::ToLong(s) != 0;
    }
    return false;
}

} // namespace ZVCtrl
