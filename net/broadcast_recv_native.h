#pragma once

#include "net/broadcast_recv.h"
#include "net/udp_endpoint.h"
#include "base/network_text.h"

#include <string>

// The toolkit-facing endpoint over the socket endpoint, which knows nothing
// of the toolkit: only the address text is converted here.
class NativeBroadcastRecv final : public BroadcastRecv {
public:
    explicit NativeBroadcastRecv(ReceiveTrace trace = nullptr) : endpoint(trace) {}

    std::int32_t Open(std::int32_t port, ReceiveHandler handler, void* context,
                      EmptyDatagramNotice empty = nullptr) override
    {
        return endpoint.Open(port, handler, context, empty);
    }

    void Close() override { endpoint.Close(); }

    std::int32_t Send(const void* data, std::uint64_t length, wxString address) override
    {
        // Decided on the toolkit string: text that does not survive the
        // narrow conversion is no address, and certainly no broadcast.
        if (address.empty())
            return endpoint.Send(data, length, nullptr);
        const std::string narrow = ToNarrowText(address);
        return endpoint.Send(data, length, narrow.c_str());
    }

    std::int32_t SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                        std::uint32_t via) override
    {
        return endpoint.SendTo(data, length, address, via);
    }

    std::uint16_t LocalPort() const override { return endpoint.LocalPort(); }

private:
    UdpEndpoint endpoint;
};
