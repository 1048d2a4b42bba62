/*
 * The registry files the datagram first, since its verdict is what the reception record notes
 * under the sender.
 */
#include "core/datagram_intake.h"

Verdict TakeDatagram(CameraRegistry& registry, CameraList& list, ReceptionRecorder& reception,
                     const void* bytes, std::size_t length, std::uint32_t sender,
                     const NetworkCard* arrival)
{
    const Verdict verdict = registry.OnResponse(bytes, length, list, arrival);
    reception.Note(verdict, sender);
    return verdict;
}
