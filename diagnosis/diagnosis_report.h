#pragma once

#include "diagnosis/reception_recorder.h"
#include "diagnosis/send_recorder.h"
#include "net/network_cards.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A typed entry's requests, with the card whose subnet holds it, where one
// does; otherwise the system's routes choose and the card is not known.
struct TypedReport {
    std::string entry;
    std::string card;
    RequestResult result;
};

// Whose report it is: each program's hints name its own way of asking a
// camera by its address (the window's Detect Camera, kovil-find's -a).
enum class ReportReader { Window, Find };

// Everything a user needs to see why a camera does not show: what was
// sent and how it went, where the answers must come back, what came back.
struct DiagnosisReport {
    std::uint16_t port = 0; // the socket's own; 0 until the system gave it one
    RequestResult limited;
    std::vector<CardRequest> interfaces;
    // Cards up with a /31 or /32: no subnet broadcast, so none was sent.
    std::vector<NetworkCard> narrowCards;
    std::vector<TypedReport> typed;
    ReceptionCounts received;
    std::uint64_t cameras = 0;
    std::vector<std::string> hints;
    ReportReader reader = ReportReader::Window;
};

// Texts are kept as the system and the network gave them; the printers
// make them safe.
DiagnosisReport ComposeReport(const SendRecord& sends, const ReceptionCounts& received,
                              std::uint16_t port, std::size_t cameras,
                              ReportReader reader = ReportReader::Window,
                              std::vector<NetworkCard> narrowCards = {});
