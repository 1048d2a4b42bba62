#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>

// A cJSON tree that deletes itself, and its printed text. Header only: the
// libraries that use it link cJSON themselves.

struct JsonTreeDeleter {
    void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};
using JsonTree = std::unique_ptr<cJSON, JsonTreeDeleter>;

// The tree as text, indented with tabs when formatted; empty when cJSON
// runs out of memory.
inline std::string PrintedJson(const cJSON* tree, bool formatted)
{
    struct TextDeleter {
        void operator()(char* text) const { cJSON_free(text); }
    };
    const std::unique_ptr<char, TextDeleter> text(formatted ? cJSON_Print(tree)
                                                            : cJSON_PrintUnformatted(tree));
    return text ? std::string(text.get()) : std::string();
}
