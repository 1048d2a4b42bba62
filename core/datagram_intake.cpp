#include "core/datagram_intake.h"

Verdict TakeDatagram(CameraRegistry& registry, CameraList& list, ReceptionRecorder& reception,
                     const void* bytes, std::size_t length, std::uint32_t sender)
{
    const Verdict verdict = registry.OnResponse(bytes, length, list);
    reception.Note(verdict, sender);
    return verdict;
}
