/*
 * Turns cameras into the JSON target groups that Prometheus reads, and such text back into
 * cameras. Writing builds a cJSON tree and prints it; the one-shot listing takes the same path
 * with each camera marked present. Reading walks the parsed tree and copies the texts out, so no
 * returned camera points into it. The state label is written but not read back: what a restored
 * camera counts as is left to the caller.
 */
#include "find/prometheus_targets.h"

#include "base/json_tree.h"
#include "base/untrusted_text.h"

namespace {

void AddLabel(cJSON* labels, const char* name, const std::string& value)
{
    cJSON_AddStringToObject(labels, name, RepairUtf8(value).c_str());
}

std::string LabelOf(const cJSON* labels, const char* name)
{
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(labels, name);
    return cJSON_IsString(value) ? RepairUtf8(value->valuestring) : std::string();
}

} // namespace

std::string FormatPrometheusTargets(const std::vector<MonitoredCamera>& cameras)
{
    JsonTree groups(cJSON_CreateArray());
    for (const MonitoredCamera& monitored : cameras) {
        const ListedCamera& camera = monitored.camera;
        // A group without a target is one that nothing can probe.
        if (camera.addresses.empty())
            continue;
        // The group is filled while it stands alone; cJSON_AddItemToArray at the end hands it to
        // the list, which then owns it with its children.
        cJSON* group = cJSON_CreateObject();
        cJSON* targets = cJSON_AddArrayToObject(group, "targets");
        for (const std::string& address : camera.addresses)
            cJSON_AddItemToArray(targets, cJSON_CreateString(RepairUtf8(address).c_str()));
        cJSON* labels = cJSON_AddObjectToObject(group, "labels");
        AddLabel(labels, "kovil_serial", camera.serial);
        AddLabel(labels, "kovil_name", camera.name);
        AddLabel(labels, "kovil_location", camera.location);
        AddLabel(labels, "kovil_state",
                 monitored.state == TargetState::Present ? "present" : "lost");
        // Empty when the system could not say, which Prometheus reads as no label.
        AddLabel(labels, "kovil_card", camera.card.value_or(std::string()));
        cJSON_AddItemToArray(groups.get(), group);
    }
    const std::string text = PrintedJson(groups.get(), true);
    // An empty text passes on without the line feed, so a caller can tell it from the empty list,
    // which has its brackets.
    return text.empty() ? text : text + "\n";
}

std::string FormatPrometheusListing(const std::vector<ListedCamera>& cameras)
{
    std::vector<MonitoredCamera> present;
    present.reserve(cameras.size());
    for (const ListedCamera& camera : cameras)
        present.push_back({camera, TargetState::Present});
    return FormatPrometheusTargets(present);
}

std::optional<std::vector<ListedCamera>> ParsePrometheusTargets(std::string_view text)
{
    // The length goes along because a string_view need not end in a zero byte. Text that does not
    // parse leaves no tree, which cJSON_IsArray answers with false.
    const JsonTree groups(cJSON_ParseWithLength(text.data(), text.size()));
    if (!cJSON_IsArray(groups.get()))
        return std::nullopt;
    std::vector<ListedCamera> cameras;
    const cJSON* group = nullptr;
    cJSON_ArrayForEach(group, groups.get())
    {
        // One element that is no object rejects the whole text, with the cameras already
        // collected; an object without the labels is only skipped.
        if (!cJSON_IsObject(group))
            return std::nullopt;
        const cJSON* labels = cJSON_GetObjectItemCaseSensitive(group, "labels");
        // cJSON answers a lookup in null with null, so labels can be checked after this line.
        const cJSON* serial = cJSON_GetObjectItemCaseSensitive(labels, "kovil_serial");
        if (!cJSON_IsObject(labels) || !cJSON_IsString(serial))
            continue;
        ListedCamera camera;
        camera.serial = RepairUtf8(serial->valuestring);
        camera.name = LabelOf(labels, "kovil_name");
        camera.location = LabelOf(labels, "kovil_location");
        // The writer leaves an empty label for a card it does not know, so empty is read back as
        // no card.
        if (std::string card = LabelOf(labels, "kovil_card"); !card.empty())
            camera.card = std::move(card);
        const cJSON* targets = cJSON_GetObjectItemCaseSensitive(group, "targets");
        const cJSON* target = nullptr;
        cJSON_ArrayForEach(target, (cJSON_IsArray(targets) ? targets : nullptr))
        {
            // Two addresses at most, and an empty string takes no place: of "a", "", "b", "c" the
            // camera gets a and b.
            if (cJSON_IsString(target) && target->valuestring[0] != '\0'
                && camera.addresses.size() < 2)
                camera.addresses.push_back(RepairUtf8(target->valuestring));
        }
        if (!camera.addresses.empty())
            cameras.push_back(std::move(camera));
    }
    return cameras;
}
