/*
 * Hands a datagram to the registry and notes the outcome in the reception record, as a rejection
 * with its sender or as an answer.
 */
#include "diagnosis/recorded_intake.h"

// No default case, so a compiler can warn when an outcome is added; one not listed would come back
// as none and be noted as an answer.
std::optional<Rejection> RejectionOf(IntakeOutcome outcome)
{
    switch (outcome) {
    case IntakeOutcome::Taken:
        break;
    case IntakeOutcome::NotJson:
        return Rejection::NotJson;
    case IntakeOutcome::NotAnObject:
        return Rejection::NotAnObject;
    case IntakeOutcome::NoIp:
        return Rejection::NoIp;
    case IntakeOutcome::Full:
        return Rejection::RegistryFull;
    }
    return std::nullopt;
}

IntakeOutcome TakeDatagram(CameraRegistry& registry, CameraList& list,
                           ReceptionRecorder& reception, const void* bytes, std::size_t length,
                           std::uint32_t sender)
{
    // The registry decides first, since the note depends on its outcome.
    const IntakeOutcome outcome = registry.OnResponse(bytes, length, list);
    if (const std::optional<Rejection> reason = RejectionOf(outcome))
        reception.Reject(*reason, sender);
    else
        reception.Answer();
    return outcome;
}
