#pragma once

#include "diagnosis/reception_recorder.h"
#include "registry/camera_registry.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class CameraList;

// The receive path of every program: files one datagram with the registry
// and notes in reception what became of it. Receive thread.
IntakeOutcome TakeDatagram(CameraRegistry& registry, CameraList& list,
                           ReceptionRecorder& reception, const void* bytes, std::size_t length,
                           std::uint32_t sender);

// The reason a reception record gives for an outcome; none for Taken.
std::optional<Rejection> RejectionOf(IntakeOutcome outcome);
