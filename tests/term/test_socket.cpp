// The transport and the primitive encodings, against a scripted server.
#include <climits>

#include <gtest/gtest.h>

#include "support/scripted_peer.h"
#include "term/session.h"

using namespace ZVTest;

namespace {

std::string Bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// A session connected to the peer without a login, for the primitives.
class PrimitiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Connect("127.0.0.1", peer.Port())) << session.GetErrorMessage();
    }

    ScriptedPeer peer; // before the session: the session closes first
    ZVTerm::Session session;
};

TEST(SocketTest, RecvCollectsPiecesAndFailsWhenThePeerClosesEarly)
{
    ScriptedPeer peer;
    peer.Send("abc").Pause(milliseconds(20)).Send("defg").Pause(milliseconds(20)).Send("hij");
    peer.Send("klmnop").Close();
    ZVTerm::Socket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    char buf[10];
    ASSERT_EQ(socket.Recv(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), "abcdefghij");
    // Six bytes, then the peer is gone: not a short read, a failure.
    EXPECT_EQ(socket.Recv(buf, 10), -1);
    EXPECT_EQ(socket.Recv(buf, 0), 0);
    EXPECT_TRUE(peer.Done());
}

// Bytes numbered so any chunk shows where in the stream it came from.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Reads of every size against a stream that arrives in uneven pieces: reads
// that straddle what one refill brought, reads bigger than the receive
// buffer (partly buffered, partly straight from the socket), single bytes.
TEST(SocketTest, ReadsOfAnySizeSeeTheStreamInOrderAcrossRefills)
{
    const int big = ZVTerm::Socket::kRecvBufferSize;
    const int reads[] = {1, 3, 4, 4096, 2, big - 1, big, 1, big + 5, 3 * big, 7, big / 2, 4, 1};
    size_t total = 0;
    for (int n : reads)
        total += size_t(n);
    const std::string stream = Pattern(total);
    // Cuts inside the small reads and at odd points of the large ones.
    const size_t cuts[] = {0, 2, 6, 5000, size_t(big) + 17, size_t(2 * big) + 3, total - 5, total};
    ScriptedPeer peer;
    for (size_t i = 0; i + 1 < sizeof cuts / sizeof cuts[0]; ++i)
        peer.Send(stream.substr(cuts[i], cuts[i + 1] - cuts[i])).Pause(milliseconds(10));
    ZVTerm::Socket socket;
    socket.SetIoTimeout(5000);
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    std::string buf;
    size_t at = 0;
    for (int n : reads) {
        SCOPED_TRACE("read of " + std::to_string(n) + " at offset " + std::to_string(at));
        buf.assign(size_t(n), '\0');
        ASSERT_EQ(socket.Recv(&buf[0], n), n);
        ASSERT_TRUE(buf == stream.substr(at, size_t(n))) << Hex(buf, 16);
        at += size_t(n);
    }
    EXPECT_EQ(socket.GetBufferedBytes(), 0);
    EXPECT_TRUE(peer.Done());
}

// The server answers only after the client has spoken: a read must return
// with the bytes it needs, never wait to fill the receive buffer.
TEST(SocketTest, ReadReturnsWithWhatItNeedsWhileThePeerWaitsForAnAnswer)
{
    // A client stuck in a read cannot answer: the peer gives up first and
    // closes, the stuck read then fails or returns late, and the test fails
    // either way, without hanging.
    ScriptedPeer peer(milliseconds(2000));
    peer.Send("abc").Expect("?", "the client's answer").Send("defgh").Expect("!");
    ZVTerm::Socket socket;
    socket.SetIoTimeout(10000);
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    char buf[5];
    ASSERT_EQ(socket.Recv(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    ASSERT_EQ(socket.Send("?", 1), 1);
    ASSERT_EQ(socket.Recv(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "de");
    ASSERT_EQ(socket.Send("!", 1), 1);
    ASSERT_EQ(socket.Recv(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "fgh");
    EXPECT_TRUE(peer.Done());
}

// What the peer sent before closing is read in full, then reads fail. A
// closed socket keeps nothing: the next connection starts clean.
TEST(SocketTest, BufferedBytesOutliveThePeerButNotTheConnection)
{
    ScriptedPeer first;
    first.Send("abcdef").Close();
    ZVTerm::Socket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", first.Port()));
    ASSERT_TRUE(first.Done());
    char buf[8];
    ASSERT_EQ(socket.Recv(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
    ASSERT_EQ(socket.Recv(buf, 1), 1);
    EXPECT_EQ(buf[0], 'c');
    ASSERT_EQ(socket.Recv(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "def");
    EXPECT_EQ(socket.Recv(buf, 1), -1);

    ScriptedPeer second;
    second.Send("uvwxyz");
    ASSERT_TRUE(socket.Connect("127.0.0.1", second.Port()));
    ASSERT_TRUE(second.Done());
    ASSERT_EQ(socket.Recv(buf, 1), 1);
    EXPECT_EQ(buf[0], 'u');
    EXPECT_GT(socket.GetBufferedBytes(), 0);
    socket.Close();
    EXPECT_EQ(socket.GetBufferedBytes(), 0);
    EXPECT_EQ(socket.Recv(buf, 1), -1);

    ScriptedPeer third;
    third.Send("123");
    ASSERT_TRUE(socket.Connect("127.0.0.1", third.Port()));
    ASSERT_EQ(socket.Recv(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "123");
    EXPECT_TRUE(third.Done());
}

TEST(SocketTest, NotConnectedSendAndRecvFailAndCloseIsHarmless)
{
    ZVTerm::Socket socket;
    char c = 0;
    EXPECT_EQ(socket.Send(&c, 1), -1);
    EXPECT_EQ(socket.Recv(&c, 1), -1);
    socket.Close();
    socket.Close();
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_TRUE(socket.GetErrorMessage().empty());
}

TEST(SocketTest, SendToAPeerThatWentAwayFailsWithoutKillingTheProcess)
{
    ScriptedPeer peer;
    peer.Close();
    ZVTerm::Socket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.WaitIdle());
    // The first send may still be buffered; a later one meets the reset
    // (and would raise SIGPIPE if it were not suppressed).
    std::string block(64 * 1024, 'x');
    int last = 0;
    for (int i = 0; i < 50 && last >= 0; ++i)
        last = socket.Send(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(last, -1);
}

TEST(SocketTest, CloseShutsTheConnectionDown)
{
    ScriptedPeer peer;
    peer.ExpectClosed();
    ZVTerm::Socket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    socket.Close();
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_TRUE(peer.Done());
}

// A server that stalls in the middle of a packet must not hold the reader
// forever.
TEST(SocketTest, ReceiveThatMakesNoProgressTimesOut)
{
    ScriptedPeer peer;
    peer.Send("ab");
    ZVTerm::Socket socket;
    socket.SetIoTimeout(100);
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    char buf[4];
    EXPECT_EQ(socket.Recv(buf, 4), -1);
    EXPECT_TRUE(peer.Done());
}

TEST_F(PrimitiveTest, IntsAreFourBytesBigEndianTwosComplement)
{
    const struct {
        int value;
        std::string wire;
    } cases[] = {
        {1, Bytes({0, 0, 0, 1})},
        {-1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {0x12345678, Bytes({0x12, 0x34, 0x56, 0x78})},
        {INT_MIN, Bytes({0x80, 0, 0, 0})},
        {INT_MAX, Bytes({0x7F, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        peer.Expect(c.wire, "int").Send(c.wire);
        EXPECT_TRUE(session.SendInt(c.value));
        int back = 0;
        ASSERT_TRUE(session.RecvInt(back));
        EXPECT_EQ(back, c.value);
    }
    peer.Send(Bytes({0xFF, 0xFF, 0xFF, 0xFE}));
    unsigned length = 0;
    ASSERT_TRUE(session.RecvLength(length));
    EXPECT_EQ(length, 0xFFFFFFFEu);
    EXPECT_TRUE(peer.Done());
}

TEST_F(PrimitiveTest, FailedReadsLeaveTheTargetUntouched)
{
    peer.Send(Bytes({0, 0, 1})).Close();
    int value = 42;
    EXPECT_FALSE(session.RecvInt(value));
    EXPECT_EQ(value, 42);
    wxString text = "kept";
    EXPECT_FALSE(session.RecvString(text));
    EXPECT_EQ(text, "kept");
    unsigned char b = 7;
    EXPECT_FALSE(session.RecvByte(b));
    EXPECT_EQ(b, 7);
}

TEST_F(PrimitiveTest, StringsRoundTripInTheServerEncoding)
{
    const wxString nihon = wxString::FromUTF8("\xE6\x97\xA5\xE6\x9C\xAC"); // two kanji
    const struct {
        const char *encoding;
        wxString text;
        std::string wire;
    } cases[] = {
        {"UTF-8", "", Bytes({0, 0, 0, 0})},
        {"UTF-8", "app", Bytes({0, 0, 0, 3}) + "app"},
        {"UTF-8", nihon, Bytes({0, 0, 0, 6, 0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC})},
        {"EUC-JP", nihon, Bytes({0, 0, 0, 4, 0xC6, 0xFC, 0xCB, 0xDC})},
        {"EUC-JP", "", Bytes({0, 0, 0, 0})},
        {"ISO-8859-1", wxString::FromUTF8("\xC3\xA9"), Bytes({0, 0, 0, 1, 0xE9})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " \"" + std::string(c.text.utf8_str()) + "\"");
        session.SetServerEncoding(c.encoding);
        EXPECT_EQ(session.GetServerEncoding(), c.encoding);
        peer.Expect(c.wire, "string").Send(c.wire);
        EXPECT_TRUE(session.SendString(c.text));
        wxString back = "not empty";
        ASSERT_TRUE(session.RecvString(back));
        EXPECT_EQ(back, c.text);
    }
    EXPECT_TRUE(peer.Done());
}

// Bytes below 0x80 are not ASCII in every encoding: in some they shift
// into another character set or spell out other characters.
TEST_F(PrimitiveTest, SevenBitBytesAreReadAsTheServerEncodingSaysNotAsAscii)
{
    const struct {
        const char *encoding;
        std::string bytes;
        wxString text;
    } cases[] = {
        {"UTF-8", "Customer list ~{}\\ 42", "Customer list ~{}\\ 42"},
        {"UTF-8", "caf\xC3\xA9 au lait", wxString::FromUTF8("caf\xC3\xA9 au lait")},
        {"EUC-JP", "row 1 + ~{x}", "row 1 + ~{x}"},
        {"ISO-8859-1", "tab\tand\r\nnewline", "tab\tand\r\nnewline"},
        {"ISO-2022-JP", "\x1B$BF|K\\\x1B(B", wxString::FromUTF8("\xE6\x97\xA5\xE6\x9C\xAC")},
        {"UTF-7", "+AKk- 2024", wxString::FromUTF8("\xC2\xA9 2024")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + Hex(c.bytes));
        session.SetServerEncoding(c.encoding);
        peer.Send(Wire().RawStr(c.bytes));
        wxString text;
        ASSERT_TRUE(session.RecvString(text));
        EXPECT_EQ(text, c.text);
    }
    EXPECT_TRUE(peer.Done());
}

TEST_F(PrimitiveTest, ReceivedTextEndsAtTheFirstZeroByte)
{
    peer.Send(Wire().RawStr(std::string("ab\0cd", 5)).RawStr(std::string("\0x", 2)))
        .Send(Wire().Byte(0x5A));
    wxString text;
    ASSERT_TRUE(session.RecvString(text));
    EXPECT_EQ(text, "ab");
    ASSERT_TRUE(session.RecvString(text));
    EXPECT_EQ(text, "");
    // All the announced bytes were consumed: the stream is still in step.
    unsigned char next = 0;
    ASSERT_TRUE(session.RecvByte(next));
    EXPECT_EQ(next, 0x5A);
}

// Lengths a hostile or broken server may announce: refused before any byte
// of the text is read (and before anything of that size is allocated).
TEST_F(PrimitiveTest, BadStringLengthsFailWithoutConsumingTheText)
{
    const int lengths[] = {-1, INT_MIN, 0x7FFFFFFF, ZVTerm::Session::kMaxStringBytes + 1};
    for (int n : lengths) {
        SCOPED_TRACE(n);
        peer.Send(Wire().Int(n).Byte(0x5A));
        wxString text = "kept";
        EXPECT_FALSE(session.RecvString(text));
        EXPECT_EQ(text, "kept");
        unsigned char next = 0;
        ASSERT_TRUE(session.RecvByte(next));
        EXPECT_EQ(next, 0x5A);
    }
    EXPECT_TRUE(peer.Done());
}

TEST_F(PrimitiveTest, LongestAllowedStringIsReceived)
{
    std::string big(ZVTerm::Session::kMaxStringBytes, 'a');
    big.back() = 'z';
    // Short texts before and after: the longest does not disturb them.
    peer.Send(Wire().Str("before").RawStr(big).Str("after").Str(wxString::FromUTF8("\xC3\xA9")));
    wxString text;
    ASSERT_TRUE(session.RecvString(text));
    EXPECT_EQ(text, "before");
    ASSERT_TRUE(session.RecvString(text));
    EXPECT_EQ(text.length(), big.size());
    EXPECT_EQ(text.Last(), 'z');
    ASSERT_TRUE(session.RecvString(text));
    EXPECT_EQ(text, "after");
    ASSERT_TRUE(session.RecvString(text));
    EXPECT_EQ(text, wxString::FromUTF8("\xC3\xA9"));
}

// Texts of every kind cut at awkward points on the way: in a length, in a
// two-byte character, in the zero byte's text, around a long text.
TEST_F(PrimitiveTest, TextsArrivingInPiecesAreReadWhole)
{
    const wxString nihon = wxString::FromUTF8("\xE6\x97\xA5\xE6\x9C\xAC");
    std::string longText(3 * ZVTerm::Socket::kRecvBufferSize / 2, 'x');
    longText += "\xC3\xA9";
    const std::string stream = Wire().Str("abc").Str(nihon).RawStr(std::string("ab\0cd", 5))
                                   .RawStr(longText).Str("end").Bytes();
    const size_t cuts[] = {0, 2, 9, 13, 22, 40, 40 + ZVTerm::Socket::kRecvBufferSize,
                           stream.size() - 3, stream.size()};
    for (size_t i = 0; i + 1 < sizeof cuts / sizeof cuts[0]; ++i)
        peer.Send(stream.substr(cuts[i], cuts[i + 1] - cuts[i])).Pause(milliseconds(10));
    const wxString expected[] = {"abc", nihon, "ab",
                                 wxString::FromUTF8(longText.data(), longText.size()), "end"};
    for (const wxString &e : expected) {
        wxString text;
        ASSERT_TRUE(session.RecvString(text));
        EXPECT_TRUE(text == e) << text.length() << " characters, expected " << e.length();
    }
    EXPECT_TRUE(peer.Done());
}

TEST_F(PrimitiveTest, TruncatedOrUndecodableStringsFail)
{
    session.SetServerEncoding("UTF-8");
    peer.Send(Wire().RawStr("\xFF\xFE")).Send(Wire().Byte(0x5A));
    wxString text = "kept";
    EXPECT_FALSE(session.RecvString(text)) << "invalid UTF-8 taken as text";
    EXPECT_EQ(text, "kept");
    unsigned char next = 0;
    ASSERT_TRUE(session.RecvByte(next));
    EXPECT_EQ(next, 0x5A);

    peer.Send(Wire().Int(5).Raw("abc")).Close();
    EXPECT_FALSE(session.RecvString(text));
    EXPECT_EQ(text, "kept");
}

// Text the server encoding cannot carry is refused as a whole: nothing of it
// reaches the wire, so the next thing sent is the next thing the server sees.
TEST_F(PrimitiveTest, UnrepresentableTextIsNotSentAtAll)
{
    session.SetServerEncoding("EUC-JP");
    const wxString smiley = wxString::FromUTF8("ok \xF0\x9F\x98\x80");
    EXPECT_FALSE(session.CanEncode(smiley));
    EXPECT_TRUE(session.CanEncode("ok"));
    EXPECT_FALSE(session.SendString(smiley));
    peer.Expect(Bytes({0, 0, 0, 7}), "the int sent after the refused text");
    EXPECT_TRUE(session.SendInt(7));
    EXPECT_TRUE(peer.Done());
}

TEST_F(PrimitiveTest, UnknownServerEncodingFailsConversionsInsteadOfGuessing)
{
    session.SetServerEncoding("no-such-charset");
    EXPECT_FALSE(session.SendString("abc"));
    peer.Send(Wire().RawStr("abc"));
    wxString text;
    EXPECT_FALSE(session.RecvString(text));
    // The empty text needs no conversion.
    peer.Expect(Bytes({0, 0, 0, 0}));
    EXPECT_TRUE(session.SendString(""));
    EXPECT_TRUE(peer.Done());
}

} // namespace
