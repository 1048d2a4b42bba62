#pragma once

#include "diagnosis/reception_recorder.h"
#include "discovery/camera_response.h"
#include "registry/camera_registry.h"

#include <cstddef>
#include <cstdint>

class CameraList;

// The receive path of every program: files one datagram with the registry
// and notes its verdict in reception, under its sender; arrival, the card
// it came in on, goes with its address (null: unknown). Receive thread.
Verdict TakeDatagram(CameraRegistry& registry, CameraList& list, ReceptionRecorder& reception,
                     const void* bytes, std::size_t length, std::uint32_t sender,
                     const NetworkCard* arrival = nullptr);
