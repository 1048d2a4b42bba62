#pragma once

#include "net/broadcast_recv.h"
#include "base/network_text.h"

#ifdef _WIN32
#include "net/udp_endpoint_win32.h"
#else
#include "net/udp_endpoint_posix.h"
#endif

#include <string>

// The toolkit-facing endpoint over a platform socket that knows nothing of
// the toolkit: only the address text is converted here.
template <class Endpoint>
class NarrowAddressBroadcastRecv : public BroadcastRecv {
public:
    explicit NarrowAddressBroadcastRecv(ReceiveTrace trace) : endpoint(trace) {}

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
    Endpoint endpoint;
};

#ifdef _WIN32
class BroadcastRecvWin32 final : public NarrowAddressBroadcastRecv<UdpEndpointWin32> {
public:
    explicit BroadcastRecvWin32(ReceiveTrace trace = nullptr) : NarrowAddressBroadcastRecv(trace) {}
};
using NativeBroadcastRecv = BroadcastRecvWin32;
#else
class BroadcastRecvPosix final : public NarrowAddressBroadcastRecv<UdpEndpointPosix> {
public:
    explicit BroadcastRecvPosix(ReceiveTrace trace = nullptr) : NarrowAddressBroadcastRecv(trace) {}
};
using NativeBroadcastRecv = BroadcastRecvPosix;
#endif
