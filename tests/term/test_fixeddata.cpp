// FixedData: normalisation, the string form, and its life inside wxVariant.
#include <climits>
#include <memory>

#include <gtest/gtest.h>
#include <wx/variant.h>

#include "term/fixeddata.h"

using ZVTerm::FixedData;

namespace {

std::string Form(const wxVariantData &data)
{
    wxString out;
    EXPECT_TRUE(data.Write(out));
    return out.ToStdString();
}

struct NormCase {
    int flen, slen;
    const char *input;
    const char *form;
};

class FixedNormalise : public ::testing::TestWithParam<NormCase> {};

TEST_P(FixedNormalise, GivesStringForm)
{
    const NormCase &c = GetParam();
    FixedData value(c.flen, c.slen, wxString::FromUTF8(c.input));
    EXPECT_EQ(Form(value), c.form) << "input " << c.input;

    int flen = -1, slen = -1;
    wxString text;
    value.GetData(flen, slen, text);
    EXPECT_EQ(flen, c.flen);
    EXPECT_EQ(slen, c.slen);
    EXPECT_EQ(wxString::Format("%d:%d:%s", flen, slen, text).ToStdString(), c.form);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, FixedNormalise,
    ::testing::Values(
        NormCase{5, 0, "42", "5:0:00042"},
        NormCase{5, 2, "1.25", "5:2:001.25"},
        NormCase{5, 2, "7", "5:2:007.00"},
        NormCase{3, 0, "12345", "3:0:12345"},   // a width is a minimum
        NormCase{4, 0, "-7", "4:0:-007"},        // the sign takes a place
        // Integers: the leading integer of the input, as strtol reads it.
        NormCase{3, 0, "1.99", "3:0:001"},
        NormCase{3, 0, " +8x", "3:0:008"},
        NormCase{3, 0, "abc", "3:0:000"},
        NormCase{0, 0, "", "0:0:0"},
        NormCase{3, -1, "5", "3:-1:005"},
        // Fractions keep their written digits, cut or filled on the right.
        NormCase{5, 2, "1.5", "5:2:001.50"},
        NormCase{5, 2, "1.256", "5:2:001.25"},
        NormCase{5, 2, "1.05", "5:2:001.05"},
        NormCase{5, 2, ".5", "5:2:000.50"},
        NormCase{5, 2, "-1.25", "5:2:-01.25"},
        NormCase{5, 2, "-0.5", "5:2:-00.50"},   // the sign survives a zero integer part
        NormCase{5, 2, "-0.00", "5:2:000.00"},
        NormCase{2, 2, "0.5", "2:2:0.50"},
        NormCase{1, 3, "3.1", "1:3:3.100"},
        // Beyond int, as long as strtoll can read it.
        NormCase{12, 0, "12345678901", "12:0:012345678901"}));

TEST(FixedData, HostileWidthsAreBounded)
{
    // The widths come from the server: a huge one must not build a huge text.
    for (auto [flen, slen] : {std::pair{INT_MAX, 0}, {INT_MAX, 2}, {5, INT_MAX},
                              {INT_MIN, 0}, {INT_MIN, INT_MAX}, {-5, 2}}) {
        FixedData value(flen, slen, "12.5");
        int f, s;
        wxString text;
        value.GetData(f, s, text);
        EXPECT_EQ(f, flen);
        EXPECT_EQ(s, slen);
        EXPECT_LE(text.length(), size_t(2 * FixedData::MaxWidth + 2)) << flen << "," << slen;
    }
}

TEST(FixedData, EqualityComparesTheWholeStringForm)
{
    FixedData a(5, 2, "1.25"), b(6, 2, "1.25"), c(5, 2, "1.250"), d(5, 3, "1.25");
    EXPECT_FALSE(a.Eq(b));
    EXPECT_FALSE(b.Eq(a));
    EXPECT_TRUE(a.Eq(c));
    EXPECT_FALSE(a.Eq(d));

    wxVariant va(new FixedData(5, 2, "1.25")), vb(new FixedData(6, 2, "1.25"));
    EXPECT_NE(va, vb);
    EXPECT_EQ(va, wxVariant(new FixedData(5, 2, "1.25")));
    // Another type is never equal, whatever its text.
    EXPECT_FALSE(a.Eq(*wxVariant("5:2:001.25").GetData()));
}

TEST(FixedData, ReadTakesTheStringFormAsItIs)
{
    struct Case {
        const char *in;
        int flen, slen;
        const char *text;
    } cases[] = {
        {"5:2:001.25", 5, 2, "001.25"},
        {"5:2:1.2", 5, 2, "1.2"},          // not normalised
        {"7:0:a:b", 7, 0, "a:b"},         // the text is the rest
        {"x:y:z", 0, 0, "z"},             // not numbers read as 0
        {"9", 9, 0, ""},
        {"", 0, 0, ""},
        {"99999999999:-99999999999:t", INT_MAX, INT_MIN, "t"},
    };
    for (const Case &c : cases) {
        FixedData value(1, 1, "1");
        wxString in = c.in;
        EXPECT_TRUE(value.Read(in));
        int flen, slen;
        wxString text;
        value.GetData(flen, slen, text);
        EXPECT_EQ(flen, c.flen) << c.in;
        EXPECT_EQ(slen, c.slen) << c.in;
        EXPECT_EQ(text, c.text) << c.in;
    }
}

TEST(FixedData, TravelsThroughVariantsWithAllFields)
{
    wxVariant original(new FixedData(5, 2, "1.25"));
    EXPECT_EQ(original.GetType(), "Fixed");

    // Assignment shares, Unshare clones: both must carry the three fields.
    wxVariant copy;
    copy = original;
    wxVariant separate(original);
    ASSERT_TRUE(separate.Unshare());
    ASSERT_NE(separate.GetData(), original.GetData());
    for (const wxVariant *v : {&copy, &separate}) {
        const FixedData *data = ZVTerm::GetFixed(*v);
        ASSERT_NE(data, nullptr);
        int flen, slen;
        wxString text;
        data->GetData(flen, slen, text);
        EXPECT_EQ(flen, 5);
        EXPECT_EQ(slen, 2);
        EXPECT_EQ(text, "001.25");
    }

    // Copy into another type does nothing; into a Fixed it copies the form.
    wxVariant text("untouched");
    FixedData(3, 0, "4").Copy(*text.GetData());
    EXPECT_EQ(text.GetString(), "untouched");
    FixedData target;
    FixedData(3, 1, "4.5").Copy(target);
    EXPECT_EQ(Form(target), "3:1:04.5");

    EXPECT_EQ(ZVTerm::GetFixed(wxVariant(42L)), nullptr);
    EXPECT_EQ(ZVTerm::GetFixed(wxVariant()), nullptr);
}

TEST(FixedData, KnownToTheTypeSystem)
{
    EXPECT_EQ(wxClassInfo::FindClass("FixedData"), &FixedData::ms_classInfo);
    wxVariant fresh(FixedData::Create());
    EXPECT_EQ(Form(*fresh.GetData()), "0:0:");
    EXPECT_EQ(fresh.GetType(), "Fixed");
}

} // namespace
