/*
 * Reaches GTK and ATK directly for two widget settings, doing nothing when the native widget is
 * null.
 */
#include "ui/native_access.h"

#include <wx/dataview.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

void SetAccessibleName(wxWindow* window, const wxString& name)
{
#ifdef __WXGTK__
    // The toolkit has no call for it on GTK; ATK has.
    if (GtkWidget* widget = window->GetHandle())
        atk_object_set_name(gtk_widget_get_accessible(widget), name.utf8_str());
#else
    // This is the window's wxWidgets name too, so FindWindowByName finds it under this text.
    window->SetName(name);
#endif
}

void TurnOffNativeSearch(wxDataViewCtrl* table)
{
#ifdef __WXGTK__
    if (GtkWidget* tree = table->GtkGetTreeView())
        gtk_tree_view_set_enable_search(GTK_TREE_VIEW(tree), FALSE);
#else
    (void)table;
#endif
}
