#pragma once

#include "config/remembered_entries.h"
#include "core/request_cycle.h"
#include "core/typed_requests.h"
#include "diagnosis/diagnosis_report.h"
#include "diagnosis/reception_recorder.h"
#include "diagnosis/send_recorder.h"
#include "discovery/camera_response.h"
#include "registry/camera_registry.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class CameraList;

// What every program of the tool owns to find cameras, without a display:
// the registry with the window's bounds (told on standard error), the send
// and reception records, the intake of datagrams, the request cycle that
// the program's thread drives, the typed entries and the report. The
// program keeps the endpoint and the camera list the registry feeds.
class DiscoveryCore {
public:
    // typedFile keeps the typed entries between runs; empty keeps none.
    explicit DiscoveryCore(CyclePace pace, wxString typedFile = wxString());
    DiscoveryCore(const DiscoveryCore&) = delete;
    DiscoveryCore& operator=(const DiscoveryCore&) = delete;

    // Receive thread: files the datagram and notes its verdict. arrival is
    // the interface index of the card it came in on, 0 when unknown.
    Verdict Take(CameraList& list, const void* bytes, std::size_t length, std::uint32_t sender,
                 std::uint32_t arrival);
    void TakeEmpty(std::uint32_t sender);
    // Once a second, on the thread that reads the list.
    void Sweep(CameraList& list);
    // Any thread: as of now; port is the socket's own, reader the program
    // whose hints it gives.
    DiagnosisReport Report(std::uint16_t port, ReportReader reader) const;

    const CameraRegistry& Registry() const { return registry; }
    RequestCycle& Cycle() { return cycle; }
    TypedRequests& Typed() { return typed; }

private:
    CameraRegistry registry;
    SendRecorder sends;
    ReceptionRecorder reception;
    RequestCycle cycle;
    RememberedEntries remembered;
    TypedRequests typed;
};
