#include "term/fixeddata.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ZVTerm {

wxClassInfo FixedData::ms_classInfo(wxT("FixedData"), nullptr, nullptr,
                                    int(sizeof(FixedData)), nullptr);

namespace {

// The leading decimal integer of s as the C library reads it (leading
// blanks, a sign, digits); 0 when there is none, clamped on overflow.
long long LeadingInteger(const std::string &s)
{
    return std::strtoll(s.c_str(), nullptr, 10);
}

int ToInt(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

int Width(long long w)
{
    if (w < 0)
        return 0;
    return w > FixedData::MaxWidth ? FixedData::MaxWidth : static_cast<int>(w);
}

// True when s, after leading blanks, starts with a minus sign.
bool HasMinus(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return i < s.size() && s[i] == '-';
}

// "%0*lld": v zero-padded on the left to width characters, sign included.
// Plain snprintf: wxString::Format costs more than the rest of a decode.
std::string Padded(long long v, int width)
{
    char buf[FixedData::MaxWidth + 32];
    const int n = std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    return std::string(buf, n > 0 ? size_t(n) : 0);
}

} // namespace

void FixedData::Init(int flen, int slen, const wxString &input)
{
    m_flen = flen;
    m_slen = slen;
    const std::string in(input.utf8_str().data());

    if (slen <= 0) {
        m_text = wxString::FromAscii(Padded(LeadingInteger(in), Width(flen)).c_str());
        return;
    }

    const size_t point = in.find('.');
    const std::string intPart = point == std::string::npos ? in : in.substr(0, point);
    const long long whole = LeadingInteger(intPart);

    // The fraction keeps its digits as written, cut or filled with zeros on
    // the right to slen places, so 1.5 at two places is 1.50 (not 1.05).
    const int fracWidth = Width(slen);
    std::string frac;
    if (point != std::string::npos) {
        for (size_t i = point + 1; i < in.size() && frac.size() < size_t(fracWidth); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(in[i])))
                break;
            frac += in[i];
        }
    }
    frac.append(fracWidth - frac.size(), '0');

    const int intWidth = Width(static_cast<long long>(flen) - slen);
    std::string text;
    if (whole == 0 && HasMinus(intPart) && frac.find_first_not_of('0') != std::string::npos) {
        // -0.5: the integer part alone has lost the sign.
        text = "-" + std::string(intWidth > 2 ? intWidth - 1 : 1, '0');
    } else {
        text = Padded(whole, intWidth);
    }
    text += '.';
    text += frac;
    m_text = wxString::FromAscii(text.c_str());
}

void FixedData::GetData(int &flen, int &slen, wxString &text) const
{
    flen = m_flen;
    slen = m_slen;
    text = m_text;
}

void FixedData::Copy(wxVariantData &target) const
{
    if (target.GetType() != "Fixed")
        return;
    wxString form;
    Write(form);
    target.Read(form);
}

bool FixedData::Eq(wxVariantData &other) const
{
    if (other.GetType() != "Fixed")
        return false;
    wxString mine, theirs;
    Write(mine);
    other.Write(theirs);
    return mine == theirs;
}

bool FixedData::Write(wxString &out) const
{
    out = wxString::Format("%d:%d:%s", m_flen, m_slen, m_text);
    return true;
}

bool FixedData::Read(wxString &in)
{
    // flen ":" slen ":" text; the text is everything after the second colon.
    const size_t first = in.find(':');
    const wxString flen = in.substr(0, first);
    wxString slen, text;
    if (first != wxString::npos) {
        const size_t second = in.find(':', first + 1);
        slen = in.substr(first + 1, second == wxString::npos ? wxString::npos : second - first - 1);
        if (second != wxString::npos)
            text = in.substr(second + 1);
    }
    m_flen = ToInt(LeadingInteger(std::string(flen.utf8_str().data())));
    m_slen = ToInt(LeadingInteger(std::string(slen.utf8_str().data())));
    m_text = text;
    return true;
}

wxVariantData *FixedData::Clone() const
{
    FixedData *copy = Create();
    Copy(*copy);
    return copy;
}

} // namespace ZVTerm
