#pragma once

#include "diagnosis/camera_problems.h"
#include "registry/camera_registry.h"

#include <wx/string.h>

#include <string>
#include <vector>

// The local page shown in place of a camera page that cannot be reached:
// who the camera is, the card it answered on, what is wrong, the commands
// that give that card an address in the camera's network (Linux and
// Windows, with the card's own name) and how to undo them, and an "Open
// Anyway" link to pageUrl. Built from escaped text only: names, serials
// and card names come from the network and the system.
// taken: every address the listed cameras hold, so the spare one is free.
wxString UnreachablePage(const CameraSnapshot& camera, const CameraProblems& problems,
                         const std::vector<std::string>& taken, const wxString& pageUrl);

// Text made safe inside HTML, as element content or a quoted attribute.
wxString HtmlEscaped(const wxString& text);
