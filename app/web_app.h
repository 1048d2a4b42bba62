/*
 * Declares the wxWidgets application object, whose OnInit opens the main window.
 */
#pragma once

#include <wx/app.h>

class WebApp : public wxApp {
public:
    bool OnInit() override;
};

wxDECLARE_APP(WebApp);
