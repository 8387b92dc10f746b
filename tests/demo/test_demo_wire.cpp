// The demo server's encoder, byte for byte, and its text conversion.
#include <gtest/gtest.h>

#include "demo_wire.h"
#include "raw_client.h"

using ZVDemo::Value;

namespace {

std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(DemoWire, EncodesEveryKindExactly)
{
    ZVDemo::Codec euc;
    struct Case {
        const char *what;
        Value value;
        const char *hex;
    } cases[] = {
        {"integer -1", Value::Int(-1), "11 FF FF FF FF"},
        {"true", Value::Bool(true), "12 54"},
        {"false", Value::Bool(false), "12 46"},
        {"decimal", Value::Decimal(5, 2, "001.25"), "14 00 00 00 05 00 00 00 02 00 00 00 06 30 30 31 2E 32 35"},
        {"empty text", Value::Text("", ZVDemo::kText21), "21 00 00 00 00"},
        {"Japanese text in EUC-JP", Value::Text(DemoTest::U("日本"), ZVDemo::kText24),
         "24 00 00 00 04 C6 FC CB DC"},
        {"binary", Value::Binary(std::string("\x89PN\0", 4), ZVDemo::kBinary32), "32 00 00 00 04 89 50 4E 00"},
        {"empty binary", Value::Binary("", ZVDemo::kBinary31), "31 00 00 00 00"},
        {"array", Value::Array({Value::Int(5), Value::Bool(true)}), "81 00 00 00 02 11 00 00 00 05 12 54"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ZVDemo::Writer w(euc);
        w.Put(c.value);
        EXPECT_EQ(Hex(w.Bytes()), c.hex);
    }

    // Set() builds nested records in order; an array of records keeps its
    // fields' names on the wire.
    Value r = Value::Record();
    r.Set("a.b", Value::Int(1));
    r.Set("a.c", Value::Array({Value::Record()}));
    r.Set("d", Value::Bool(false));
    r.Field("a").Field("c").items[0].Field("x") = Value::Text("y");
    ZVDemo::Writer w(euc);
    w.Put(r);
    EXPECT_EQ(Hex(w.Bytes()),
              "82 00 00 00 02 "                                  // {a, d}
              "00 00 00 01 61 82 00 00 00 02 "                   // a: {b, c}
              "00 00 00 01 62 11 00 00 00 01 "                   // b: 1
              "00 00 00 01 63 81 00 00 00 01 82 00 00 00 01 "    // c: [{x}]
              "00 00 00 01 78 23 00 00 00 01 79 "                // x: "y"
              "00 00 00 01 64 12 46");                           // d: false
    ASSERT_NE(r.Get("a.c"), nullptr);
    EXPECT_EQ(r.Get("a.b.zz"), nullptr);
    auto flat = ZVDemo::Flatten(r);
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_EQ(flat[0].first, "a.b");
    EXPECT_EQ(flat[1].first, "a.c");
    EXPECT_EQ(flat[2].first, "d");
}

TEST(DemoWire, TextConversionEdges)
{
    ZVDemo::Codec euc;
    // A character EUC-JP cannot hold goes out as '?', the rest unchanged.
    EXPECT_EQ(euc.Encode(DemoTest::U("a\xE2\x82\xAC" "b")), "a?b");
    EXPECT_EQ(euc.Encode(DemoTest::U("名")), "\xCC\xBE");
    // The client stops reading a text at a zero byte: never send one.
    ZVDemo::Writer w(euc);
    w.Str(wxString("ab\0cd", 5));
    EXPECT_EQ(Hex(w.Bytes()), "00 00 00 02 61 62");
    // Bytes that are not EUC-JP come back readable, not lost.
    EXPECT_EQ(DemoTest::Utf8(euc.Decode(std::string("A\xFF\x01", 3))), "A\\xFF\\x01");
    EXPECT_EQ(DemoTest::Utf8(euc.Decode("\xCC\xBE")), "名");
}
