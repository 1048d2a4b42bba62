#pragma once

#include "config/config_file.h"

// Which view of the cameras the left pane shows; kept in the
// configuration file as [View] List=Tiles or List=Table, and used at the
// next start. Tiles unless the file says otherwise.
enum class ListView { Tiles, Table };

ListView KeptListView(const ConfigFile& file);
// The problem in a few words, empty when the choice is in the file.
std::string KeepListView(const ConfigFile& file, ListView view);
