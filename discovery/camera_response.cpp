#include "discovery/camera_response.h"

#include "base/json_tree.h"
#include "discovery/flat_answer.h"

namespace {

// cJSON_GetObjectItem stops at the first key that matches without regard to
// case, so a later member with the same key never counts, usable or not.
std::optional<std::string_view> StringMember(const cJSON* object, const char* key)
{
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (!cJSON_IsString(item) || item->valuestring == nullptr)
        return std::nullopt;
    return std::string_view(item->valuestring);
}

std::optional<CameraResponse> Answer(const AnswerMembers& members, Verdict& verdict)
{
    if (!members.ip) {
        verdict = Verdict::NoIp;
        return std::nullopt;
    }
    verdict = Verdict::Taken;
    CameraResponse response;
    response.ip = *members.ip;
    response.name = members.name.value_or("kv200");
    response.location = members.location.value_or("");
    response.serial = members.serial.value_or(response.ip);
    return response;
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
    // A flood is read datagram by datagram on the receive thread: the
    // common answer costs no tree.
    AnswerMembers members;
    if (ReadFlatAnswer(static_cast<const char*>(bytes), length, members))
        return Answer(members, verdict);
    return ReadCameraResponseByParser(bytes, length, verdict);
}

std::optional<CameraResponse> ReadCameraResponseByParser(const void* bytes, std::size_t length,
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
    AnswerMembers members;
    members.ip = StringMember(tree.get(), "ip");
    members.name = StringMember(tree.get(), "Name");
    members.location = StringMember(tree.get(), "Location");
    members.serial = StringMember(tree.get(), "serial");
    return Answer(members, verdict);
}
