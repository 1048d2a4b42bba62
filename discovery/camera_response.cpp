#include "discovery/camera_response.h"

#include "base/json_tree.h"

namespace {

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
    Verdict verdict = Verdict::Taken;
    return ReadCameraResponse(bytes, length, verdict);
}

std::optional<CameraResponse> ReadCameraResponse(const void* bytes, std::size_t length,
                                                 Verdict& verdict)
{
    JsonTree tree(
        cJSON_ParseWithLengthOpts(static_cast<const char*>(bytes), length, nullptr, false));
    if (!tree) {
        verdict = Verdict::NotJson;
        return std::nullopt;
    }
    // Told apart only now: any other value has no member "ip" either.
    if (!cJSON_IsObject(tree.get())) {
        verdict = Verdict::NotAnObject;
        return std::nullopt;
    }

    const char* ip = StringMember(tree.get(), "ip");
    if (ip == nullptr) {
        verdict = Verdict::NoIp;
        return std::nullopt;
    }
    verdict = Verdict::Taken;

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
