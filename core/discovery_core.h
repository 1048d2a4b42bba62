#pragma once

#include "config/remembered_entries.h"
#include "core/arrival_cards.h"
#include "core/request_cycle.h"
#include "core/typed_requests.h"
#include "diagnosis/camera_problems.h"
#include "diagnosis/diagnosis_report.h"
#include "diagnosis/reception_recorder.h"
#include "diagnosis/send_recorder.h"
#include "discovery/camera_response.h"
#include "registry/camera_registry.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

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
    // whose hints it gives. Besides the report's own hints, one for each
    // problem camera and one for each card whose reverse-path filter is on.
    DiagnosisReport Report(std::uint16_t port, ReportReader reader) const;
    // Any thread: the cameras that answer but cannot be reached, in serial
    // order; worked out again only when the registry's places, the cards
    // or the typed entries changed since the last call.
    std::vector<CameraProblems> Problems() const;
    // The cards as the cycle last read them.
    std::vector<NetworkCard> Cards() const { return arrivals.Cards(); }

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
    ArrivalCards arrivals;

    struct ProblemsSeen {
        std::uint64_t places = ~std::uint64_t{0};
        std::uint64_t cards = 0;
        std::uint64_t typed = 0;
        std::uint64_t answers = 0;
        bool shared = false; // some address held by two serials
        std::vector<CameraProblems> problems;
    };
    mutable std::mutex problemsLock; // guards seen
    mutable ProblemsSeen seen;
};
