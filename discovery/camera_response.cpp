#include "discovery/camera_response.h"

#include <cjson/cJSON.h>

#include <memory>

namespace {

struct TreeDeleter {
    void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};

// cJSON_GetObjectItem stops at the first key that matches without regard to
// case, so a later member with the same key never counts, usable or not.
const char* StringMember(const cJSON* object, const char* key)
{
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (!cJSON_IsString(item) || item->valuestring == nullptr)
        return nullptr;
    return item->valuestring;
}

} // namespace

std::optional<CameraResponse> ReadCameraResponse(const void* bytes, std::size_t length)
{
    ResponseFault fault = ResponseFault::None;
    return ReadCameraResponse(bytes, length, fault);
}

std::optional<CameraResponse> ReadCameraResponse(const void* bytes, std::size_t length,
                                                 ResponseFault& fault)
{
    std::unique_ptr<cJSON, TreeDeleter> tree(
        cJSON_ParseWithLengthOpts(static_cast<const char*>(bytes), length, nullptr, false));
    if (!tree) {
        fault = ResponseFault::NotJson;
        return std::nullopt;
    }
    // Told apart only now: any other value has no member "ip" either.
    if (!cJSON_IsObject(tree.get())) {
        fault = ResponseFault::NotAnObject;
        return std::nullopt;
    }

    const char* ip = StringMember(tree.get(), "ip");
    if (ip == nullptr) {
        fault = ResponseFault::NoIp;
        return std::nullopt;
    }
    fault = ResponseFault::None;

    const char* name = StringMember(tree.get(), "Name");
    const char* location = StringMember(tree.get(), "Location");
    const char* serial = StringMember(tree.get(), "serial");

    CameraResponse response;
    response.ip = ip;
    response.name = name ? name : "kv200";
    response.location = location ? location : "";
    response.serial = serial ? serial : response.ip;
    return response;
}
