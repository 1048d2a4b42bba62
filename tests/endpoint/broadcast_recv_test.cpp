/*
 * Checks through the BroadcastRecv interface where requests sent with a wxString or numeric
 * address end up. The fixture opens a fresh endpoint on the port of a loopback-reachable listener,
 * and each test sends, then reads the destination or bytes that listener saw.
 */
#include "net/broadcast_recv_native.h"
#include "test_sockets.h"

#include <clocale>
#include <memory>

namespace {

constexpr Milliseconds Patience(2000);

class BroadcastRecvTest : public PrivateNetworkTest {
protected:
    void SetUp() override
    {
        PrivateNetworkTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before opening.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(endpoint->Open(peer.Port(), Recorder::Record, &recorder), 0);
    }
    void TearDown() override { endpoint->Close(); }

    Recorder recorder;
    Listener peer{"0.0.0.0"};
    // Declared after recorder so that it is destroyed first: the endpoint holds a pointer to
    // recorder from Open on.
    std::unique_ptr<BroadcastRecv> endpoint = std::make_unique<NativeBroadcastRecv>(&PrintReceiveTrace);
};

TEST_F(BroadcastRecvTest, EmptyTextBroadcastsAndDottedTextIsUnicast)
{
    struct Case {
        wxString address;
        const char* destination;
    };
    const Case cases[] = {
        {wxString(), "255.255.255.255"},
        {wxString("127.0.0.2"), "127.0.0.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(endpoint->Send("ask", 3, c.address), 0);
        const std::optional<Listener::Datagram> got = peer.Receive(Patience);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->destination, c.destination);
    }
}

TEST_F(BroadcastRecvTest, SendToGoesToTheNumericAddress)
{
    // The address is in host byte order: 0x7F is 127 and the last byte 3, giving 127.0.0.3.
    EXPECT_EQ(endpoint->SendTo("ask", 3, 0x7F000003u), 0);
    const std::optional<Listener::Datagram> got = peer.Receive(Patience);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->destination, "127.0.0.3");
    EXPECT_EQ(got->bytes, (Bytes{'a', 's', 'k'}));
    EXPECT_EQ(endpoint->LocalPort(), ntohs(got->source.sin_port));
}

// Such text is parsed as an empty narrow string, which is no address: not
// a broadcast, and not the address that a lossy conversion could make of it.
TEST_F(BroadcastRecvTest, TextWithoutANarrowFormIsNoAddress)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const wxString cases[] = {
        wxString(L"\u0661\u0662\u0667.\u0660.\u0660.\u0661"), // 127.0.0.1 in Arabic-Indic digits
        wxString(L"127.0.0.1\u00a0"),
    };
    for (const wxString& address : cases)
        EXPECT_EQ(endpoint->Send("ask", 3, address), -1) << address.utf8_str().data();

    // Had a refused text gone out, its "ask" would be queued ahead of "last" and fail the
    // comparison.
    ASSERT_EQ(endpoint->Send("last", 4, wxString("127.0.0.1")), 0);
    const std::optional<Listener::Datagram> first = peer.Receive(Patience);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes, (Bytes{'l', 'a', 's', 't'}));
}

} // namespace
