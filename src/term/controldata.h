#pragma once
#include <map>

#include <wx/string.h>
#include <wx/variant.h>

namespace ZVTerm {

// One entry of a value table: an is-set flag and a variant whose type name
// is "long", "bool", "string", "Fixed", "list" or "void*".
class ControlData {
public:
    ControlData() = default;
    virtual ~ControlData() = default;

    void SetValue(const wxVariant &value) { m_value = value; }
    void GetValue(wxVariant &value) const { value = m_value; }
    const wxVariant &GetValue() const { return m_value; }
    bool IsSet() const { return m_isSet; }
    void SetIsSet(bool set) { m_isSet = set; }

private:
    bool m_isSet = false;
    wxVariant m_value;
};

// Full data key -> entry, ordered by the keys' character codes.
typedef std::map<wxString, ControlData> ValueTable;

} // namespace ZVTerm

namespace ZVTerm {
// The entry under key, or an entry whose is-set flag is false when the table
// has none (tables that controls read are never modified by the look-up).
inline const ControlData &LookupValue(const ValueTable &table, const wxString &key)
{
    static const ControlData unset;
    ValueTable::const_iterator it = table.find(key);
    return it == table.end() ? unset : it->second;
}
} // namespace ZVTerm
