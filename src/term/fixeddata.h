#pragma once
#include <wx/object.h>
#include <wx/string.h>
#include <wx/variant.h>

namespace ZVTerm {

// A fixed-point decimal as the server exchanges it: total digits (flen),
// fraction digits (slen, 0 or less for an integer) and the value as
// normalised text. Travels in a wxVariant under the type name "Fixed".
class FixedData : public wxVariantData {
public:
    FixedData() = default;
    FixedData(int flen, int slen, const wxString &input) { Init(flen, slen, input); }

    // Sets flen and slen and the text of input normalised to them.
    void Init(int flen, int slen, const wxString &input);
    void GetData(int &flen, int &slen, wxString &text) const;

    // Writes the string form into target and lets it read it; does nothing
    // unless target is "Fixed" too.
    void Copy(wxVariantData &target) const;

    // wxVariantData
    bool Eq(wxVariantData &other) const override;
    // "flen:slen:text"
    bool Write(wxString &out) const override;
    // The inverse of Write; the text is taken as it is, not normalised.
    bool Read(wxString &in) override;
    wxString GetType() const override { return "Fixed"; }
    wxVariantData *Clone() const override;

    // The normalised text, with no width larger than this (the widths come
    // from the server).
    static const int MaxWidth = 64;

    // A new empty value; Clone makes its copies this way.
    static FixedData *Create() { return new FixedData; }
    // Run-time type record under the name "FixedData". wxVariantData is no
    // wxObject in wx 3, so the record has no base record and no wxObject
    // creation function (Create stands in); it lets code that walks the
    // class table find the type by name.
    static wxClassInfo ms_classInfo;

private:
    int m_flen = 0;
    int m_slen = 0;
    wxString m_text;
};

// The FixedData inside a "Fixed" variant, or null.
inline const FixedData *GetFixed(const wxVariant &value)
{
    if (value.IsNull() || value.GetType() != "Fixed")
        return nullptr;
    return static_cast<const FixedData *>(value.GetData());
}

} // namespace ZVTerm
