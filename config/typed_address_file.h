#pragma once

#include "config/config_file.h"
#include "discovery/typed_entry.h"

#include <cstddef>
#include <string>
#include <vector>

// The group of the configuration file that keeps the addresses and ranges
// typed into Detect Camera between runs, numbered in the order typed:
//     [TypedAddresses]
//     1=10.1.5.20
//     2=10.1.6.0/24
inline constexpr char TypedAddressGroup[] = "TypedAddresses";

struct TypedAddressValues {
    std::vector<std::string> values; // of the numbered entries, by number
    std::size_t unnumbered = 0;      // entries of the group without a number
};
TypedAddressValues ReadTypedAddressValues(const std::vector<ConfigText::Entry>& group);

// Adds text under the next number, unless the group holds the same hosts
// already (another window may have added them).
void AddTypedAddress(ConfigGroup& group, const std::string& text);
// Takes out every numbered entry of the same hosts as entry, and nothing
// else: entries the program did not take stay as they were.
void RemoveTypedAddress(ConfigGroup& group, const TypedEntry& entry);
