#pragma once

#include <wx/app.h>

class WebApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

wxDECLARE_APP(WebApp);
