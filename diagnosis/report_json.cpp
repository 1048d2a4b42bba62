/*
 * Turns a finished report into a cJSON tree and prints it. The small helpers each build a detached
 * object, which ReportJson hangs under the root, so that freeing the root frees them too. cJSON
 * keeps members in the order they are added, so the order of the calls is the order of the keys in
 * the output. Nothing here changes the report.
 */
#include "diagnosis/report_json.h"

#include "diagnosis/diagnosis_report.h"
#include "net/ipv4_address.h"
#include "base/json_tree.h"
#include "base/untrusted_text.h"

#include <cjson/cJSON.h>


namespace {

// Texts from the system, the network or the user, as valid UTF-8; cJSON
// escapes the control characters.
void AddText(cJSON* object, const char* name, const std::string& text)
{
    cJSON_AddStringToObject(object, name, RepairUtf8(text).c_str());
}

// Writes two members into an object the caller already has. "sent" false with a null "error" means
// the request was not tried yet; "sent" false with a text means it failed.
void AddResult(cJSON* object, const RequestResult& result)
{
    cJSON_AddBoolToObject(object, "sent", result.sent);
    if (result.tried && !result.sent)
        AddText(object, "error", result.error);
    else
        cJSON_AddNullToObject(object, "error");
}

void AddCount(cJSON* object, const char* name, std::uint64_t count)
{
    // cJSON holds numbers as doubles, which are exact for whole numbers up to 2^53.
    cJSON_AddNumberToObject(object, name, static_cast<double>(count));
}

// The returned object belongs to nobody until the caller adds it to an array; the same holds for
// the other builders below.
cJSON* Interface(const CardRequest& card)
{
    cJSON* object = cJSON_CreateObject();
    AddText(object, "name", card.name);
    cJSON_AddStringToObject(object, "address", Ipv4Text(card.address).c_str());
    cJSON_AddNumberToObject(object, "prefix", card.prefix);
    cJSON_AddStringToObject(object, "broadcast", Ipv4Text(card.broadcast).c_str());
    AddResult(object, card.result);
    return object;
}

// No broadcast address and no result, because no request goes out by such a card.
cJSON* NarrowInterface(const NetworkCard& card)
{
    cJSON* object = cJSON_CreateObject();
    AddText(object, "name", card.name);
    cJSON_AddStringToObject(object, "address", Ipv4Text(card.address).c_str());
    cJSON_AddNumberToObject(object, "prefix", card.prefix);
    return object;
}

// The card found for the entry is not written; the text report does show it.
cJSON* Typed(const TypedReport& typed)
{
    cJSON* object = cJSON_CreateObject();
    AddText(object, "entry", typed.entry);
    AddResult(object, typed.result);
    return object;
}

// Sources are bare addresses, latest first, without their own counts. The loop stops at kept,
// since the places after it hold no sender; with none kept the array is empty.
cJSON* Rejected(const RejectionCounts& counts)
{
    cJSON* object = cJSON_CreateObject();
    AddCount(object, "count", counts.count);
    cJSON* sources = cJSON_AddArrayToObject(object, "sources");
    for (std::size_t i = 0; i < counts.kept; ++i)
        cJSON_AddItemToArray(sources,
                             cJSON_CreateString(Ipv4Text(counts.sources[i].address).c_str()));
    return object;
}

// The answers without an address, this computer's own answers and the full spells are not written
// here.
cJSON* Received(const ReceptionCounts& received)
{
    cJSON* object = cJSON_CreateObject();
    AddCount(object, "datagrams", received.Datagrams());
    AddCount(object, "answers", received.answers);
    cJSON* rejected = cJSON_AddObjectToObject(object, "rejected");
    // The index is the verdict's value, which ties each count to its name. The names serve as
    // keys, so rewording one in RejectionName changes the output for whoever parses it.
    for (std::size_t i = 0; i < RejectionCount; ++i)
        cJSON_AddItemToObject(rejected, RejectionName(static_cast<Verdict>(i)),
                              Rejected(received.rejected[i]));
    return object;
}

} // namespace

std::string ReportJson(const DiagnosisReport& report)
{
    // The root has one owner; the pointers taken from it below are borrowed and good only while it
    // lives.
    JsonTree root(cJSON_CreateObject());
    // 0 stands for a port not known yet.
    cJSON_AddNumberToObject(root.get(), "port", report.port);

    cJSON* limited = cJSON_AddObjectToObject(root.get(), "limited_broadcast");
    AddResult(limited, report.limited);

    cJSON* interfaces = cJSON_AddArrayToObject(root.get(), "interfaces");
    for (const CardRequest& card : report.interfaces)
        cJSON_AddItemToArray(interfaces, Interface(card));

    cJSON* narrow = cJSON_AddArrayToObject(root.get(), "no_broadcast_interfaces");
    for (const NetworkCard& card : report.narrowCards)
        cJSON_AddItemToArray(narrow, NarrowInterface(card));

    cJSON* typed = cJSON_AddArrayToObject(root.get(), "typed");
    for (const TypedReport& entry : report.typed)
        cJSON_AddItemToArray(typed, Typed(entry));

    cJSON_AddItemToObject(root.get(), "received", Received(report.received));
    AddCount(root.get(), "cameras", report.cameras);

    cJSON* hints = cJSON_AddArrayToObject(root.get(), "hints");
    for (const std::string& hint : report.hints)
        cJSON_AddItemToArray(hints, cJSON_CreateString(RepairUtf8(hint).c_str()));

    return PrintedJson(root.get(), false);
}
